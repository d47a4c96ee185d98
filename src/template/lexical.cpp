/*
 * Finds where one part of a number ends by consuming characters greedily from left to right, then
 * looks at the following character to tell whether the part stopped cleanly.
 */
#include "template/lexical.hpp"

#include "unicode/unicode.hpp"

namespace yamlgen::tmpl {
namespace {

// Underscores pass as digits here, so 1__2 is taken whole; the literal reader judges their
// placement.
constexpr std::string_view kDecimalDigits = "0123456789_";
constexpr std::string_view kHexDigits = "0123456789abcdefABCDEF_";
constexpr std::string_view kOctalDigits = "01234567_";
constexpr std::string_view kBinaryDigits = "01_";

// Cursor over a number part; each helper consumes at most what it names.
struct PartCursor {
  std::string_view text;
  std::size_t pos;

  bool accept(std::string_view set) {
    if (pos < text.size() && set.find(text[pos]) != std::string_view::npos) {
      ++pos;
      return true;
    }
    return false;
  }
  void acceptRun(std::string_view set) {
    while (accept(set)) {
    }
  }
};

}  // namespace

bool isWordRune(char32_t r) {
  return r == '_' || unicode::isLetter(r) || unicode::isDigit(r);
}

WordRuneAt wordRuneAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {false, 0};
  const unicode::Decoded d = unicode::decodeUtf8(text, pos);
  return {isWordRune(d.rune), d.width};
}

NumberPart scanNumberPart(std::string_view text, std::size_t pos) {
  PartCursor cur{text, pos};
  cur.accept("+-");
  std::string_view digits = kDecimalDigits;
  // A 0 with no base letter after it keeps the decimal set, so 089 is one part and 0.5 still gets
  // its fraction.
  if (cur.accept("0")) {
    if (cur.accept("xX")) {
      digits = kHexDigits;
    } else if (cur.accept("oO")) {
      digits = kOctalDigits;
    } else if (cur.accept("bB")) {
      digits = kBinaryDigits;
    }
  }
  cur.acceptRun(digits);
  if (cur.accept(".")) cur.acceptRun(digits);
  // In hexadecimal "e" is a digit, so only decimal numbers have a decimal exponent.
  if (digits == kDecimalDigits && cur.accept("eE")) {
    cur.accept("+-");
    cur.acceptRun(kDecimalDigits);
  }
  // The exponent digits are decimal even here: 0x1p-2 ends at 6.
  if (digits == kHexDigits && cur.accept("pP")) {
    cur.accept("+-");
    cur.acceptRun(kDecimalDigits);
  }
  cur.accept("i");
  const WordRuneAt next = wordRuneAt(text, cur.pos);
  // In 12ab the digits stop at 2 and the a is taken too, giving end 3. At the end of the text
  // nothing follows, so even a lone sign is complete.
  if (next.isWord) return {cur.pos + next.width, false};
  return {cur.pos, true};
}

}  // namespace yamlgen::tmpl
