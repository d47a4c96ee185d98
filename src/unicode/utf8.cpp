// UTF-8 decoding and encoding, strict in the way Unicode's conformance rules
// ask: each byte that is not part of a well-formed sequence stands alone as
// U+FFFD.

#include <cstdint>
#include <cstring>

#include "support/fast_paths.hpp"
#include "support/word_bytes.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::unicode {
namespace {

// UTF-8 encodes every scalar value in at most four bytes.
constexpr std::size_t kMaxSequenceBytes = 4;

constexpr Decoded kInvalidByte{kReplacementChar, 1};

// What a lead byte promises: the sequence length and the range allowed for
// the second byte. The narrowed ranges after E0, ED, F0 and F4 are what shut
// out overlong forms, surrogates and code points above U+10FFFF.
struct LeadByte {
  std::size_t length;
  unsigned char secondMin;
  unsigned char secondMax;
};

constexpr LeadByte describeLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};  // ASCII is handled earlier; 80..C1 and F5..FF never lead.
}

bool isContinuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

unsigned char byteAt(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]);
}

// The last character of a non-empty `text`, decoded the way a forward walk
// would: a valid sequence ending at the end has its lead at the last
// non-continuation byte, no more than four bytes back.
Decoded decodeLastUtf8(std::string_view text) {
  const std::size_t lowest = text.size() > kMaxSequenceBytes ? text.size() - kMaxSequenceBytes : 0;
  std::size_t start = text.size() - 1;
  while (start > lowest && isContinuation(byteAt(text, start)))
    --start;
  const Decoded last = decodeUtf8(text, start);
  return start + last.width == text.size() ? last : kInvalidByte;
}

}  // namespace

Decoded decodeUtf8(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {kReplacementChar, 0};
  const unsigned char lead = byteAt(text, pos);
  if (lead < 0x80) return {lead, 1};
  const LeadByte shape = describeLead(lead);
  if (shape.length == 0 || text.size() - pos < shape.length) return kInvalidByte;
  const unsigned char second = byteAt(text, pos + 1);
  if (second < shape.secondMin || second > shape.secondMax) return kInvalidByte;
  // The lead keeps 7 - length payload bits; each continuation adds six.
  char32_t rune = lead & (0x7F >> shape.length);
  for (std::size_t i = 1; i < shape.length; ++i) {
    const unsigned char next = byteAt(text, pos + i);
    if (!isContinuation(next)) return kInvalidByte;
    rune = (rune << 6) | (next & 0x3F);
  }
  return {rune, shape.length};
}

bool isValidRune(char32_t r) {
  return r <= kMaxRune && !(r >= 0xD800 && r <= 0xDFFF);
}

void appendUtf8(std::string& out, char32_t r) {
  if (!isValidRune(r)) r = kReplacementChar;
  if (r < 0x80) {
    out.push_back(static_cast<char>(r));
  } else if (r < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (r >> 6)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else if (r < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (r >> 12)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (r >> 18)));
    out.push_back(static_cast<char>(0x80 | ((r >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((r >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (r & 0x3F)));
  }
}

bool isValidUtf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decodeUtf8(text, pos);
    if (d.rune == kReplacementChar && d.width == 1) return false;
    pos += d.width;
  }
  return true;
}

std::string_view firstCharacters(std::string_view text, std::size_t count) {
  if (text.size() <= count) return text;  // never more characters than bytes
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) {
    pos += decodeUtf8(text, pos).width;
  }
  return text.substr(0, pos);
}

char32_t runeOrReplacement(std::int64_t value) {
  if (value < 0 || value > static_cast<std::int64_t>(kMaxRune)) return kReplacementChar;
  const auto r = static_cast<char32_t>(value);
  return isValidRune(r) ? r : kReplacementChar;
}

std::size_t countRunes(std::string_view text) {
  std::size_t count = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // Plain ASCII is counted eight bytes at a time.
    std::uint64_t word;
    if (support::fast_paths::kWordCounts && text.size() - pos >= sizeof word) {
      std::memcpy(&word, text.data() + pos, sizeof word);
      if (support::isAsciiWord(word)) {
        pos += sizeof word;
        count += sizeof word;
        continue;
      }
    }
    pos += byteAt(text, pos) < 0x80 ? 1 : decodeUtf8(text, pos).width;
    ++count;
  }
  return count;
}

// An invalid byte decodes as U+FFFD, which is not a space, so it stops the trim.
std::string_view trimSpace(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const Decoded next = decodeUtf8(text, start);
    if (!isSpace(next.rune)) break;
    start += next.width;
  }
  text.remove_prefix(start);
  while (!text.empty()) {
    const Decoded last = decodeLastUtf8(text);
    if (!isSpace(last.rune)) break;
    text.remove_suffix(last.width);
  }
  return text;
}

}  // namespace yamlgen::unicode
