#include "format/int_verbs.hpp"

#include <algorithm>
#include <type_traits>

#include "format/padding.hpp"
#include "format/quote.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::format {
namespace {

constexpr char kLowerDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";

// Enough for 64 binary digits.
constexpr std::size_t kMaxDigits = 64;

struct Digits {
  char text[kMaxDigits];
  std::size_t start = kMaxDigits;
  std::string_view view() const { return {text + start, kMaxDigits - start}; }
};

// `base` is an unsigned or, where it is known when compiled, a constant: a
// constant divisor divides by multiplying, while dividing by a variable costs
// tens of cycles per digit.
template <typename Base>
void fillDigits(Digits& d, std::uint64_t magnitude, const char* alphabet, Base base) {
  do {
    d.text[--d.start] = alphabet[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
}

template <unsigned kBase>
using ConstantBase = std::integral_constant<unsigned, kBase>;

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

char signOf(bool negative, const Directive& d) {
  if (negative) return '-';
  if (d.plus) return '+';
  if (d.space) return ' ';
  return 0;
}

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

std::size_t minimumDigits(const Directive& d, char sign) {
  if (d.hasPrecision) return static_cast<std::size_t>(d.precision);
  if (!d.zeroFill() || !d.hasWidth) return 0;
  const std::size_t width = static_cast<std::size_t>(d.width);
  return sign != 0 && width > 0 ? width - 1 : width;
}

// An integer laid out with its fill, which the minus flag puts on the right.
constexpr std::size_t kShortInteger = 48;

std::size_t layOutInteger(char* start, char sign, std::string_view octal, std::string_view prefix,
                          std::size_t zeros, std::string_view digits, std::size_t fill,
                          const Directive& d) {
  char* to = start;
  if (!d.minus) to = std::fill_n(to, fill, ' ');
  if (sign != 0) *to++ = sign;
  to = std::copy(octal.begin(), octal.end(), to);
  to = std::copy(prefix.begin(), prefix.end(), to);
  to = std::fill_n(to, zeros, '0');
  to = std::copy(digits.begin(), digits.end(), to);
  if (d.minus) to = std::fill_n(to, fill, ' ');
  return static_cast<std::size_t>(to - start);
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
  if (d.hasPrecision && d.precision == 0 && magnitude == 0) {
    out.append(fillNeeded(0, d), ' ');
    return;
  }
  const Digits digits = digitsOf(magnitude, style.base, style.upperCase);
  const std::string_view digitText = digits.view();
  const char sign = signOf(negative, d);
  const std::size_t wanted = minimumDigits(d, sign);
  const std::size_t zeros = wanted > digitText.size() ? wanted - digitText.size() : 0;
  const std::string_view prefix = prefixOf(style, d, zeros > 0 || digitText[0] == '0');
  const std::string_view octal = style.octalPrefix ? std::string_view("0o") : std::string_view();
  const std::size_t length =
      (sign != 0 ? 1 : 0) + octal.size() + prefix.size() + zeros + digitText.size();
  const std::size_t fill = fillNeeded(length, d);
  // Integers are the commonest directive: a short one is laid out on the
  // stack and appended in one call; a long one is written in place.
  if (length + fill <= kShortInteger) {
    char text[kShortInteger];
    const std::size_t size = layOutInteger(text, sign, octal, prefix, zeros, digitText, fill, d);
    out.append(text, size);
    return;
  }
  const std::size_t start = out.size();
  out.resize(start + length + fill);
  layOutInteger(out.data() + start, sign, octal, prefix, zeros, digitText, fill, d);
}

bool appendIntVerb(std::string& out, const value::Value& v, const Directive& d) {
  const std::int64_t value = v.asInt();
  const bool negative = value < 0;
  // Negating through unsigned arithmetic keeps the most negative value exact.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  switch (d.verb) {
    case 'v':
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
