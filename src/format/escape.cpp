/*
 * Escapes text for HTML, JavaScript and URL queries. The operand overloads go through
 * escapeOperands, which reduces the operands to one text and hands it to the string_view overload
 * of the same name. That overload walks the text once and appends to out, leaving what out already
 * holds untouched. HTML and URL escaping work byte by byte, while JavaScript escaping decodes
 * UTF-8 from byte 0x80 on.
 */
#include "format/escape.hpp"

#include "format/formatter.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::format {
namespace {

using value::Value;
using value::ValueKind;

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr std::string_view kNoValue = "<no value>";

// The unsigned parameter keeps both table indexes within 0 to 15; a negative char would index
// before the table.
void appendHexByte(std::string& out, unsigned char byte) {
  out += kUpperHex[byte >> 4];
  out += kUpperHex[byte & 0xF];
}

// Escapes the joined operands; a lone String is escaped without a copy.
template <typename Escape>
void escapeOperands(std::string& out, std::span<const Value> operands, Escape escape) {
  if (operands.size() == 1 && operands[0].kind() == ValueKind::String) {
    escape(out, operands[0].asString());
    return;
  }
  std::string joined;
  appendEscapeInput(joined, operands);
  escape(out, joined);
}

// An empty result means the character stays as it is, so a replacement must never be empty text.
std::string_view htmlReplacement(char c) {
  switch (c) {
    case '\0':
      return "\uFFFD";
    case '"':
      return "&#34;";
    case '\'':
      return "&#39;";
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    default:
      return {};
  }
}

// Control characters without a case here also give an empty result; appendJsEscaped handles them
// afterwards.
std::string_view jsReplacement(char c) {
  switch (c) {
    case '\\':
      return "\\\\";
    case '\'':
      return "\\'";
    case '"':
      return "\\\"";
    case '<':
      return "\\u003C";
    case '>':
      return "\\u003E";
    case '&':
      return "\\u0026";
    case '=':
      return "\\u003D";
    default:
      return {};
  }
}

// A character from U+0080 on: copied when printable, else \uXXXX (at least
// four digits); an invalid byte is copied alone.
std::size_t appendJsNonAscii(std::string& out, std::string_view text, std::size_t pos) {
  const unicode::Decoded next = unicode::decodeUtf8(text, pos);
  // A U+FFFD really present in the text is three bytes wide, so width 1 tells a failed decode from
  // it.
  if (unicode::isPrintable(next.rune) ||
      (next.rune == unicode::kReplacementChar && next.width == 1)) {
    out.append(text.substr(pos, next.width));
    return next.width;
  }
  out += "\\u";
  int digits = 4;
  while ((next.rune >> (digits * 4)) != 0)
    ++digits;
  // Digits go out from the highest down: for U+0085 the shifts 12, 8, 4 and 0 give 0, 0, 8 and 5.
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out += kUpperHex[(next.rune >> shift) & 0xF];
  return next.width;
}

bool isUrlUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

}  // namespace

void appendEscapeInput(std::string& out, std::span<const Value> operands) {
  if (operands.size() == 1 && operands[0].kind() == ValueKind::String) {
    out += operands[0].asString();
    return;
  }
  // A nil operand reads as the String "<no value>", so it also counts as a
  // String when deciding where spaces go.
  bool previousIsText = false;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const Value& operand = operands[i];
    const bool isNil = operand.isNothing();
    const bool isText = isNil || operand.kind() == ValueKind::String;
    // A space needs a non-text operand on both sides: 1, 2, "a", 3 becomes "1 2a3".
    if (i > 0 && !isText && !previousIsText) out += ' ';
    if (isNil) {
      out += kNoValue;
    } else {
      formatPrint(out, std::span<const Value>(&operand, 1));
    }
    previousIsText = isText;
  }
}

// Bytes of a multi-byte UTF-8 character match no replacement, so such characters pass through
// whole.
void appendHtmlEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    const std::string_view replacement = htmlReplacement(c);
    if (replacement.empty()) {
      out += c;
    } else {
      out += replacement;
    }
  }
}

void appendJsEscaped(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char c = text[pos];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      pos += appendJsNonAscii(out, text, pos);
      continue;
    }
    ++pos;
    const std::string_view replacement = jsReplacement(c);
    if (!replacement.empty()) {
      out += replacement;
    } else if (byte < 0x20) {
      out += "\\u00";
      appendHexByte(out, byte);
    } else {
      out += c;
    }
  }
}

// A character beyond ASCII gives one escape per byte, so U+00E9 becomes "%C3%A9". A literal plus
// becomes "%2B", which keeps it distinct from an escaped space.
void appendUrlQueryEscaped(std::string& out, std::string_view text) {
  for (const char c : text) {
    if (isUrlUnreserved(c)) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      appendHexByte(out, static_cast<unsigned char>(c));
    }
  }
}

void appendHtmlEscaped(std::string& out, std::span<const Value> operands) {
  // The lambda selects the string_view overload; the overloaded name alone would not let the
  // compiler deduce Escape.
  escapeOperands(out, operands,
                 [](std::string& o, std::string_view t) { appendHtmlEscaped(o, t); });
}

void appendJsEscaped(std::string& out, std::span<const Value> operands) {
  escapeOperands(out, operands, [](std::string& o, std::string_view t) { appendJsEscaped(o, t); });
}

void appendUrlQueryEscaped(std::string& out, std::span<const Value> operands) {
  escapeOperands(out, operands,
                 [](std::string& o, std::string_view t) { appendUrlQueryEscaped(o, t); });
}

}  // namespace yamlgen::format
