/*
 * Writes texts and code points in quoted, escaped or U+ form. Both quoted forms share
 * appendEscapedRune, which takes the delimiter as a parameter, while appendQuoted first copies
 * runs of plain ASCII and decodes only what stops a run. canBackquote makes a separate pass to
 * decide whether a text can do without escapes.
 */
#include "format/quote.hpp"

#include "unicode/unicode.hpp"

namespace yamlgen::format {
namespace {

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char32_t kByteOrderMark = 0xFEFF;
constexpr char32_t kDelete = 0x7F;

// Writes exactly `digits` digits from the highest down, so 7 in two digits is "07". Bits above
// them are dropped.
void appendHex(std::string& out, std::uint64_t value, int digits, const char* alphabet) {
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out += alphabet[(value >> shift) & 0xF];
}

bool isPrintableIn(char32_t r, bool asciiOnly) {
  return asciiOnly ? r < 0x80 && unicode::isPrintable(r) : unicode::isPrintable(r);
}

char controlEscape(char32_t r) {
  switch (r) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\f':
      return 'f';
    case '\n':
      return 'n';
    case '\r':
      return 'r';
    case '\t':
      return 't';
    case '\v':
      return 'v';
    default:
      return 0;
  }
}

// One character of a quoted form whose delimiter is `quote`.
void appendEscapedRune(std::string& out, char32_t r, char quote, bool asciiOnly) {
  // Only the delimiter in use is escaped, so a double quote stays bare between single quotes.
  if (r == static_cast<char32_t>(quote) || r == '\\') {
    out += '\\';
    out += static_cast<char>(r);
  } else if (isPrintableIn(r, asciiOnly)) {
    unicode::appendUtf8(out, r);
  } else if (const char letter = controlEscape(r)) {
    out += '\\';
    out += letter;
  } else if (r < 0x20 || r == kDelete) {
    out += "\\x";
    appendHex(out, r, 2, kLowerHex);
  } else if (r <= 0xFFFF) {
    out += "\\u";
    appendHex(out, r, 4, kLowerHex);
  } else {
    out += "\\U";
    appendHex(out, r, 8, kLowerHex);
  }
}

// Plain ASCII that needs no escape is copied in runs rather than rune by rune.
bool isPlainAscii(unsigned char byte) {
  return byte >= 0x20 && byte < kDelete && byte != '"' && byte != '\\';
}

}  // namespace

void appendQuoted(std::string& out, std::string_view text, bool asciiOnly) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t run = pos;
    while (run < text.size() && isPlainAscii(static_cast<unsigned char>(text[run])))
      ++run;
    out.append(text.substr(pos, run - pos));
    pos = run;
    // The run may have reached the end, where nothing is left to decode.
    if (pos == text.size()) break;
    const unicode::Decoded next = unicode::decodeUtf8(text, pos);
    // Width 1 marks a byte that is not valid UTF-8; a U+FFFD really present in the text takes
    // three bytes and is kept as a character.
    if (next.rune == unicode::kReplacementChar && next.width == 1) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[pos]), 2, kLowerHex);
    } else {
      appendEscapedRune(out, next.rune, '"', asciiOnly);
    }
    pos += next.width;
  }
  out += '"';
}

std::string quoted(std::string_view text) {
  std::string out;
  appendQuoted(out, text);
  return out;
}

void appendQuotedRune(std::string& out, std::int64_t rune, bool asciiOnly) {
  out += '\'';
  appendEscapedRune(out, unicode::runeOrReplacement(rune), '\'', asciiOnly);
  out += '\'';
}

bool canBackquote(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const unicode::Decoded next = unicode::decodeUtf8(text, pos);
    pos += next.width;
    // Comes ahead of the replacement test, so that a genuine three-byte U+FFFD passes while an
    // invalid byte does not.
    if (next.width > 1) {
      if (next.rune == kByteOrderMark) return false;
      continue;
    }
    const char32_t r = next.rune;
    if (r == unicode::kReplacementChar) return false;  // an invalid byte
    if ((r < 0x20 && r != '\t') || r == '`' || r == kDelete) return false;
  }
  return true;
}

void appendUnicodeForm(std::string& out, std::int64_t rune, std::size_t minDigits,
                       bool withCharacter) {
  // A negative value turns into a huge unsigned one: -1 shows as sixteen F digits, and the range
  // test below keeps it from being cast to a character.
  const auto bits = static_cast<std::uint64_t>(rune);
  out += "U+";
  int digits = 1;
  // Stopping at 16 digits avoids a shift by 64, which is undefined.
  while (digits < 16 && (bits >> (digits * 4)) != 0)
    ++digits;
  if (minDigits > static_cast<std::size_t>(digits)) out.append(minDigits - digits, '0');
  appendHex(out, bits, digits, kUpperHex);
  if (withCharacter && bits <= unicode::kMaxRune &&
      unicode::isPrintable(static_cast<char32_t>(bits))) {
    out += " '";
    unicode::appendUtf8(out, static_cast<char32_t>(bits));
    out += '\'';
  }
}

}  // namespace yamlgen::format
