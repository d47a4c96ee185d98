/*
 * Writes an Int as text under one printf verb. appendIntVerb splits the value into a sign and an
 * unsigned magnitude for the number verbs, and appendInteger works out digits, zeros, prefix, sign
 * and fill before joining them. The verbs c, q and U instead take the value as a code point and
 * pad what they have just appended. Most numbers are built backwards in a fixed stack buffer, so
 * all lengths are settled before anything goes in front of the digits. A verb that does not apply
 * leaves `out` untouched.
 */
#include "format/int_verbs.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "format/padding.hpp"
#include "format/quote.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::format {
namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Enough for 64 binary digits with a sign, a prefix and some zeros or fill
// in front: most integers are laid out whole here and appended in one call.
constexpr std::size_t kLayoutRoom = 128;

// Text written from the end backwards: the digits, then what goes before them.
struct Digits {
  // Left uninitialised: only the bytes from `start` on mean anything, and view() shows just those.
  // Neither prepend checks for room, so the caller must know that everything fits in kLayoutRoom.
  char text[kLayoutRoom];
  std::size_t start = kLayoutRoom;
  std::string_view view() const { return {text + start, kLayoutRoom - start}; }
  void prepend(std::string_view part) {
    if (part.empty()) return;  // the usual case, with no call
    start -= part.size();
    std::memcpy(text + start, part.data(), part.size());
  }
  void prepend(std::size_t count, char c) {
    if (count == 0) return;
    start -= count;
    std::memset(text + start, c, count);
  }
};

// `base` is an unsigned or, where it is known when compiled, a constant: a
// constant divisor divides by multiplying, while dividing by a variable costs
// tens of cycles per digit.
template <typename Base>
void fillDigits(Digits& d, std::uint64_t magnitude, const char* alphabet, Base base) {
  // The body runs once even for zero, which therefore comes out as "0" and not as empty text.
  do {
    d.text[--d.start] = alphabet[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
}

template <unsigned kBase>
using ConstantBase = std::integral_constant<unsigned, kBase>;

// The switch turns a base known at run time into one known when compiled. Base 2 needs at most 64
// digits, so half the buffer is left for what goes in front.
Digits digitsOf(std::uint64_t magnitude, int base, bool upperCase) {
  const char* alphabet = upperCase ? kUpperDigits : kLowerDigits;
  Digits d;
  switch (base) {
    case 2:
      fillDigits(d, magnitude, alphabet, ConstantBase<2>());
      break;
    case 8:
      fillDigits(d, magnitude, alphabet, ConstantBase<8>());
      break;
    case 10:
      fillDigits(d, magnitude, alphabet, ConstantBase<10>());
      break;
    case 16:
      fillDigits(d, magnitude, alphabet, ConstantBase<16>());
      break;
    default:
      fillDigits(d, magnitude, alphabet, static_cast<unsigned>(base));
      break;
  }
  return d;
}

// The plus flag wins over the space flag; 0 stands for no sign.
char signOf(bool negative, const Directive& d) {
  if (negative) return '-';
  if (d.plus) return '+';
  if (d.space) return ' ';
  return 0;
}

// An octal number gets its "0" only if it does not already start with one: 8 becomes "010", but 0
// stays "0".
std::string_view prefixOf(IntegerStyle style, const Directive& d, bool digitsStartWithZero) {
  if (!d.sharp) return {};
  switch (style.base) {
    case 2:
      return "0b";
    case 8:
      return digitsStartWithZero ? std::string_view() : "0";
    case 16:
      return style.upperCase ? "0X" : "0x";
    default:
      return {};
  }
}

// A precision overrides zero fill. Under zero fill the sign uses up one column of the width, but
// the prefix does not: 255 in hex with the sharp flag and width 6 gives "0x0000ff", eight
// characters.
std::size_t minimumDigits(const Directive& d, char sign) {
  if (d.hasPrecision) return static_cast<std::size_t>(d.precision);
  if (!d.zeroFill() || !d.hasWidth) return 0;
  const std::size_t width = static_cast<std::size_t>(d.width);
  return sign != 0 && width > 0 ? width - 1 : width;
}

void appendCharacter(std::string& out, std::int64_t value, const Directive& d) {
  const std::size_t start = out.size();
  // %c reads the value as a code point; anything else is U+FFFD.
  unicode::appendUtf8(out, unicode::runeOrReplacement(value));
  padSince(out, start, d, d.fillChar());
}

void appendQuotedCharacter(std::string& out, std::int64_t value, const Directive& d) {
  const std::size_t start = out.size();
  appendQuotedRune(out, value, d.plus);
  padSince(out, start, d, d.fillChar());
}

// A precision can only raise the four-digit minimum. The fill is a space even under the zero flag.
void appendUnicodeVerb(std::string& out, std::int64_t value, const Directive& d) {
  const std::size_t start = out.size();
  const int minDigits =
      d.hasPrecision && d.precision > kMinUnicodeDigits ? d.precision : kMinUnicodeDigits;
  appendUnicodeForm(out, value, static_cast<std::size_t>(minDigits), d.sharp);
  padSince(out, start, d, ' ');
}

}  // namespace

void appendInteger(std::string& out, std::uint64_t magnitude, bool negative, IntegerStyle style,
                   const Directive& d) {
  // Zero with an explicit precision of 0 has no digits, and no sign or prefix either: only the
  // width is filled.
  if (d.hasPrecision && d.precision == 0 && magnitude == 0) {
    out.append(fillNeeded(0, d), ' ');
    return;
  }
  Digits digits = digitsOf(magnitude, style.base, style.upperCase);
  const std::size_t digitCount = digits.view().size();
  const char sign = signOf(negative, d);
  const std::size_t wanted = minimumDigits(d, sign);
  const std::size_t zeros = wanted > digitCount ? wanted - digitCount : 0;
  const std::string_view prefix = prefixOf(style, d, zeros > 0 || digits.view()[0] == '0');
  const std::string_view octal = style.octalPrefix ? std::string_view("0o") : std::string_view();
  const std::size_t length =
      (sign != 0 ? 1 : 0) + octal.size() + prefix.size() + zeros + digitCount;
  const std::size_t fill = fillNeeded(length, d);
  const std::size_t leftFill = d.minus ? 0 : fill;
  // The prepends below do not check for room, so this test must count all they add. Fill on the
  // right is left out because it never enters the buffer.
  if (length + leftFill > kLayoutRoom) {
    // Only a wide width or precision gets here.
    out.append(leftFill, ' ');
    if (sign != 0) out += sign;
    out += octal;
    out += prefix;
    out.append(zeros, '0');
    out += digits.view();
  } else {
    // Innermost part first, as each piece goes in front of the one before. For 42 with width 8 and
    // the plus and zero flags, five zeros and then "+" give "+0000042".
    digits.prepend(zeros, '0');
    digits.prepend(prefix);
    digits.prepend(octal);
    if (sign != 0) digits.text[--digits.start] = sign;
    digits.prepend(leftFill, ' ');
    out += digits.view();
  }
  if (d.minus) out.append(fill, ' ');
}

bool appendIntVerb(std::string& out, const value::Value& v, const Directive& d) {
  const std::int64_t value = v.asInt();
  const bool negative = value < 0;
  // Negating through unsigned arithmetic keeps the most negative value exact.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  switch (d.verb) {
    case 'v':
      // A byte under the literal v becomes prefixed hex, 10 as "0xa"; the sharp flag is set on a
      // copy because `d` is const.
      if (d.literal && v.isByte()) {
        Directive hex = d;
        hex.sharp = true;
        appendInteger(out, magnitude, false, {16, false, false}, hex);
        return true;
      }
      [[fallthrough]];
    case 'd':
      appendInteger(out, magnitude, negative, {10, false, false}, d);
      return true;
    case 'b':
      appendInteger(out, magnitude, negative, {2, false, false}, d);
      return true;
    case 'o':
      appendInteger(out, magnitude, negative, {8, false, false}, d);
      return true;
    case 'O':
      appendInteger(out, magnitude, negative, {8, false, true}, d);
      return true;
    case 'x':
      appendInteger(out, magnitude, negative, {16, false, false}, d);
      return true;
    case 'X':
      appendInteger(out, magnitude, negative, {16, true, false}, d);
      return true;
    case 'c':
      appendCharacter(out, value, d);
      return true;
    case 'q':
      appendQuotedCharacter(out, value, d);
      return true;
    case 'U':
      appendUnicodeVerb(out, value, d);
      return true;
    default:
      return false;
  }
}

}  // namespace yamlgen::format
