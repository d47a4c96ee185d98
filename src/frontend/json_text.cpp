/*
 * Turns the raw bytes between a JSON string's quotes into UTF-8 text, in one pass from left to
 * right. Escapes go to appendEscape, which returns how many raw bytes it used; ASCII bytes are
 * copied, and other bytes are decoded and encoded again. Escapes are read without checks of their
 * form, so the input must have been validated before.
 */
#include "frontend/json_text.hpp"

#include <cstddef>

#include "support/ascii.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::frontend {
namespace {

char32_t hexValue(std::string_view four) {
  char32_t value = 0;
  for (const char c : four) {
    value = value << 4 | static_cast<char32_t>(support::hexDigitValue(c));
  }
  return value;
}

bool isHighSurrogate(char32_t r) {
  return r >= 0xD800 && r <= 0xDBFF;
}
bool isLowSurrogate(char32_t r) {
  return r >= 0xDC00 && r <= 0xDFFF;
}

// Length of the escape at raw[pos] (a backslash), appending what it stands for.
std::size_t appendEscape(std::string_view raw, std::size_t pos, std::string& out) {
  constexpr std::size_t kUnicodeEscapeLength = 6;  // \uXXXX
  const char kind = raw[pos + 1];
  if (kind != 'u') {
    switch (kind) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      default:  // '"', '\\' and '/' stand for themselves
        out += kind;
        break;
    }
    return 2;
  }
  const char32_t unit = hexValue(raw.substr(pos + 2, 4));
  if (isHighSurrogate(unit)) {
    const std::size_t next = pos + kUnicodeEscapeLength;
    // When the first escape ends the string, next equals raw.size(), for which substr gives an
    // empty view and does not throw.
    if (raw.substr(next, 2) == "\\u") {
      const char32_t low = hexValue(raw.substr(next + 2, 4));
      if (isLowSurrogate(low)) {
        unicode::appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        return 2 * kUnicodeEscapeLength;
      }
    }
  }
  // appendUtf8 writes U+FFFD for a surrogate that found no partner.
  unicode::appendUtf8(out, unit);
  return kUnicodeEscapeLength;
}

}  // namespace

void appendJsonStringText(std::string_view raw, std::string& out) {
  for (std::size_t pos = 0; pos < raw.size();) {
    const auto c = static_cast<unsigned char>(raw[pos]);
    if (c == '\\') {
      pos += appendEscape(raw, pos, out);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
      ++pos;
    } else {
      const unicode::Decoded d = unicode::decodeUtf8(raw, pos);
      unicode::appendUtf8(out, d.rune);
      pos += d.width;
    }
  }
}

}  // namespace yamlgen::frontend
