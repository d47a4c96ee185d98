/*
 * Holds the parts of the reader that run too rarely or too long to be inlined into a caller's
 * loop: strings with escapes or non-ASCII bytes, numbers, literals, skipping and error messages.
 * Each scanner starts with pos_ on a byte that next() has already classified, leaves pos_ just
 * past what it took, and sets expect_ so that the following next() knows which bytes may come.
 * Text is only delimited and tested here; string() rewrites it on request from token_, so it must
 * be called before the reader moves on. Failures all pass through fail() or unexpectedEnd(), which
 * stop the reader for good.
 */
#include "frontend/json_reader.hpp"

#include "frontend/json_number.hpp"
#include "frontend/json_scan.hpp"
#include "frontend/json_text.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::frontend {
namespace {

using json_scan::isDigit;
using json_scan::isHexDigit;
using json_scan::isSpace;

constexpr std::string_view kUnexpectedEnd = "unexpected end of JSON input";

// The offending byte as messages show it. Bytes 0x80 to 0xFF stand for the
// code points of the same number, so a stray UTF-8 lead byte shows as Latin-1.
std::string quoteByte(unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  static constexpr std::string_view kControlEscapes[] = {"\\a", "\\b", "\\t", "\\n",
                                                         "\\v", "\\f", "\\r"};
  std::string text = "'";
  if (byte == '\'') {
    text += "\\'";
  } else if (byte == '\\') {
    text += "\\\\";
  } else if (byte >= 0x20 && byte < 0x7F) {
    // Printable ASCII stands as itself; the quote and the backslash were taken above.
    text += static_cast<char>(byte);
  } else if (byte >= 0xA1 && byte != 0xAD) {
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
  } else if (byte >= 0x07 && byte <= 0x0D) {
    text += kControlEscapes[byte - 0x07];
  } else if (byte < 0x80) {
    text += "\\x";
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  } else {
    text += "\\u00";
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  text += '\'';
  return text;
}

}  // namespace

// The rest of a string from its first escape, control or non-ASCII byte.
JsonToken JsonReader::scanSpecialString(std::size_t start, Expect then) {
  bool escaped = false;
  bool nonAscii = false;
  for (;;) {
    // Once the text is known to need a look at its UTF-8, high bytes need no stop.
    pos_ = nonAscii ? json_scan::skipPlainStringBytes<false>(bytes_, pos_)
                    : json_scan::skipPlainStringBytes<true>(bytes_, pos_);
    // An unclosed string counts as an unfinished document, while an escape cut off by the end is
    // reported by scanEscape() as an invalid ' '.
    if (pos_ >= bytes_.size()) return unexpectedEnd();
    const unsigned char c = current();
    if (c == '"') break;
    if (c == '\\') {
      if (!scanEscape()) return JsonToken::Error;
      escaped = true;
    } else if (c >= 0x80) {
      nonAscii = true;
      ++pos_;
    } else {
      // Only control bytes below 0x20 get here, as the scan stops at nothing else.
      return fail(c, "in string literal");
    }
  }
  token_ = bytes_.substr(start, pos_ - start);
  ++pos_;
  // Valid UTF-8 without escapes can be returned as a view of the document. The test covers the
  // whole token, since later high bytes were passed over unseen, and is skipped when an escape
  // already forces a rewrite.
  stringNeedsDecoding_ = escaped || (nonAscii && !unicode::isValidUtf8(token_));
  expect_ = then;
  return JsonToken::String;
}

// Comma, white space, name, white space and colon, from pos_. On a match,
// moves past them to where the member's value must start.
bool JsonReader::matchMember(std::string_view name, bool afterValue) {
  const char* const begin = bytes_.data();
  const char* const end = begin + bytes_.size();
  const char* p = begin + pos_;
  const auto skipSpaceAt = [&] {
    while (p < end && json_scan::isSpace(static_cast<unsigned char>(*p)))
      ++p;
  };
  if (afterValue) {
    skipSpaceAt();
    if (p == end || *p != ',') return false;
    ++p;
  }
  skipSpaceAt();
  const std::size_t size = name.size();
  // The shortest match is the name plus two quotes and a colon, so "id" needs 5 bytes. Testing
  // this first keeps p[size + 1] inside the input.
  if (static_cast<std::size_t>(end - p) < size + 3 || *p != '"' || p[size + 1] != '"' ||
      !sameShortText(std::string_view(p + 1, size), name)) {
    return false;
  }
  p += size + 2;
  skipSpaceAt();
  if (p == end || *p != ':') return false;
  // The only write to pos_: every earlier return leaves the reader where it was, so the caller can
  // go on with next().
  pos_ = static_cast<std::size_t>(p + 1 - begin);
  expect_ = Expect::Value;
  return true;
}

// One escape from its backslash.
bool JsonReader::scanEscape() {
  const unsigned char c = byteAt(pos_ + 1);
  if (c == 'u') {
    // Only the form is tested, four hex digits at offsets 2 to 5 from the backslash.
    for (std::size_t i = 2; i < 6; ++i) {
      const unsigned char digit = byteAt(pos_ + i);
      if (!isHexDigit(digit)) {
        fail(digit, "in \\u hexadecimal character escape");
        return false;
      }
    }
    pos_ += 6;
    return true;
  }
  if (std::string_view("\"\\/bfnrt").find(static_cast<char>(c)) == std::string_view::npos) {
    fail(c, "in string escape code");
    return false;
  }
  pos_ += 2;
  return true;
}

// "-"? ("0" | [1-9][0-9]*) ("." [0-9]+)? ([eE] [+-]? [0-9]+)?
// The digits are gathered on the way, for the exact value of a short number.
JsonToken JsonReader::scanNumber() {
  // A pointer walk: this runs for every number of a document.
  const char* const begin = bytes_.data();
  const char* const end = begin + bytes_.size();
  const char* p = begin + pos_;
  const auto at = [end](const char* q) {
    return q < end ? static_cast<unsigned char>(*q) : static_cast<unsigned char>(' ');
  };
  const auto failAt = [&](const char* q, std::string_view context) {
    pos_ = static_cast<std::size_t>(q - begin);
    return fail(current(), context);
  };
  // The mantissa wraps on long runs of digits; exactSmall also gets the digit count and gives
  // nullopt above its limit.
  const auto readDigits = [&](std::uint64_t& mantissa) {
    for (; p < end && isDigit(static_cast<unsigned char>(*p)); ++p)
      mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  };
  const bool negative = *p == '-';
  if (negative && !isDigit(at(++p))) return failAt(p, "in numeric literal");
  const char* const integerStart = p;
  std::uint64_t mantissa = 0;
  // A leading zero ends the integer part, so in "01" the number is "0" and the following next()
  // rejects the '1'.
  if (*p == '0') {
    ++p;
  } else {
    readDigits(mantissa);
  }
  std::size_t digits = static_cast<std::size_t>(p - integerStart);
  std::size_t fractionDigits = 0;
  if (at(p) == '.') {
    ++p;
    if (!isDigit(at(p))) return failAt(p, "after decimal point in numeric literal");
    const char* const fractionStart = p;
    readDigits(mantissa);
    fractionDigits = static_cast<std::size_t>(p - fractionStart);
    // For -12.50 the mantissa is 1250 with 4 digits, 2 of them in the fraction: 1250 / 100, then
    // negated, gives -12.5.
    digits += fractionDigits;
  }
  const bool hasExponent = at(p) == 'e' || at(p) == 'E';
  if (hasExponent) {
    ++p;
    if (at(p) == '+' || at(p) == '-') ++p;
    if (!isDigit(at(p))) return failAt(p, "in exponent of numeric literal");
    while (p < end && isDigit(static_cast<unsigned char>(*p)))
      ++p;
  }
  // pos_ has stayed on the first byte, sign included, while p walked ahead.
  const std::size_t start = pos_;
  pos_ = static_cast<std::size_t>(p - begin);
  token_ = bytes_.substr(start, pos_ - start);
  smallNumber_ = hasExponent || !support::fast_paths::kJsonShortNumbers
                     ? std::nullopt
                     : json_number::exactSmall(mantissa, digits, fractionDigits, negative);
  expect_ = Expect::AfterValue;
  return JsonToken::Number;
}

JsonToken JsonReader::literal(std::string_view word, JsonToken token) {
  // The whole word at once; byte by byte only to tell where it goes wrong.
  if (bytes_.size() - pos_ >= word.size() &&
      sameShortText(std::string_view(bytes_.data() + pos_, word.size()), word)) {
    pos_ += word.size();
    expect_ = Expect::AfterValue;
    return token;
  }
  // Starts at 1 because beginValue() chose the word by its first byte. Input ending after "nul"
  // reads a ' ' here and fails expecting 'l'.
  for (std::size_t i = 1; i < word.size(); ++i) {
    const unsigned char c = byteAt(pos_ + i);
    if (c != static_cast<unsigned char>(word[i])) {
      std::string context = "in literal ";
      context += word;
      context += " (expecting '";
      context += word[i];
      context += "')";
      return fail(c, context);
    }
  }
  pos_ += word.size();
  expect_ = Expect::AfterValue;
  return token;
}

// Expect::Failed makes every later next() return Error without touching error_, so the first
// message is the one that stays.
JsonToken JsonReader::fail(unsigned char byte, std::string_view context) {
  error_ = "invalid character " + quoteByte(byte) + " ";
  error_ += context;
  expect_ = Expect::Failed;
  return JsonToken::Error;
}

JsonToken JsonReader::unexpectedEnd() {
  error_ = kUnexpectedEnd;
  expect_ = Expect::Failed;
  return JsonToken::Error;
}

// The result views either the document or `scratch`, so it is good only while `scratch` is left
// unchanged.
std::string_view JsonReader::string(std::string& scratch) const {
  if (!stringNeedsDecoding_) return token_;
  scratch.clear();
  appendJsonStringText(token_, scratch);
  return scratch;
}

// A scalar was consumed whole with its token, so only containers need reading. One counter serves
// both kinds because close() is reached only for the bracket that fits the innermost container:
// [1,{"a":2}] goes 1, 2, 1, 0.
void JsonReader::skipValue(JsonToken first) {
  if (first != JsonToken::BeginObject && first != JsonToken::BeginArray) return;
  for (std::size_t depth = 1; depth > 0;) {
    switch (next()) {
      case JsonToken::BeginObject:
      case JsonToken::BeginArray:
        ++depth;
        break;
      case JsonToken::EndObject:
      case JsonToken::EndArray:
        --depth;
        break;
      case JsonToken::Error:
        // Without this return the loop would never end, as next() repeats Error and the depth
        // would stay above zero.
        return;
      default:
        break;
    }
  }
}

// Every failure sets a non-empty message, so an empty result always means well formed; empty input
// gives the unexpected end message.
std::string jsonSyntaxError(std::string_view bytes) {
  JsonReader reader(bytes);
  for (;;) {
    const JsonToken token = reader.next();
    if (token == JsonToken::End) return {};
    if (token == JsonToken::Error) return reader.error();
  }
}

}  // namespace yamlgen::frontend
