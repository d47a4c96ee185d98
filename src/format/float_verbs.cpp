#include "format/float_verbs.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "format/padding.hpp"
#include "support/float_chars.hpp"
#include "value/float_text.hpp"

namespace yamlgen::format {
namespace {

// A double's exact decimal expansion has at most 767 significant digits and
// 1074 digits after the point. Digits asked for beyond those are zeros, so
// they are appended rather than computed.
constexpr std::size_t kMaxExactDigits = 767;
constexpr std::size_t kMaxExactFractionDigits = 1074;
// The integer part of the largest double has 309 digits.
constexpr std::size_t kMaxIntegerDigits = 309;

// The shortest form switches to the exponent layout from 1e+06 on.
constexpr int kShortestPlainLimit = 6;

// Binary layout of a double.
constexpr int kFractionBits = 52;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << kFractionBits;
constexpr std::uint64_t kFractionMask = kHiddenBit - 1;
constexpr int kExponentBias = 1023;
constexpr int kMinNormalExponent = 1 - kExponentBias;
// A hexadecimal digit carries four fraction bits: thirteen cover all 52.
constexpr int kFractionHexDigits = kFractionBits / 4;

bool isFloatVerb(char32_t verb) {
  switch (verb) {
    case 'v':
    case 'b':
    case 'e':
    case 'E':
    case 'f':
    case 'F':
    case 'g':
    case 'G':
    case 'x':
    case 'X':
      return true;
    default:
      return false;
  }
}

bool isUpper(char32_t verb) {
  return verb == 'E' || verb == 'G' || verb == 'X';
}

// |x| correctly rounded to a number of significant digits: d1 d2 ... with
// the decimal exponent of d1, plus how many zeros follow the computed digits.
struct SignificantDigits {
  char digits[kMaxExactDigits + 1];
  std::size_t count = 0;
  int exponent = 0;
  std::size_t extraZeros = 0;

  std::string_view view() const { return {digits, count}; }
};

void roundToSignificant(double ax, std::size_t significant, SignificantDigits& s) {
  const std::size_t computed = std::min(significant, kMaxExactDigits);
  char buf[kMaxExactDigits + 16];
  const auto result = support::toChars(buf, buf + sizeof buf, ax, std::chars_format::scientific,
                                       static_cast<int>(computed - 1));
  const char* p = buf;
  for (; *p != 'e'; ++p) {
    if (*p != '.') s.digits[s.count++] = *p;
  }
  ++p;
  if (*p == '+') ++p;
  std::from_chars(p, result.ptr, s.exponent);
  s.extraZeros = significant - computed;
}

// Shortest round-trip digits in the default layout.
void appendShortest(std::string& out, double ax, char expChar) {
  value::appendDecimalLayout(out, value::shortestDigits(ax), kShortestPlainLimit, expChar);
}

// %g with a precision: that many significant digits, trailing zeros dropped,
// the exponent layout once the exponent reaches the precision.
void appendGeneral(std::string& out, double ax, int precision, char expChar) {
  const int significant = std::max(precision, 1);
  SignificantDigits s;
  roundToSignificant(ax, static_cast<std::size_t>(significant), s);
  while (s.count > 1 && s.digits[s.count - 1] == '0')
    --s.count;
  value::appendDecimalLayout(out, s.view(), s.exponent, significant, expChar);
}

void appendScientific(std::string& out, double ax, int precision, char expChar) {
  SignificantDigits s;
  roundToSignificant(ax, static_cast<std::size_t>(precision) + 1, s);
  out += s.digits[0];
  if (precision > 0) {
    out += '.';
    out.append(s.digits + 1, s.count - 1);
    out.append(s.extraZeros, '0');
  }
  value::appendExponent(out, expChar, s.exponent);
}

struct BinaryParts {
  std::uint64_t significand;
  int exponent;  // of the significand's last bit
};

BinaryParts binaryParts(double ax) {
  const auto bits = support::bitsOf(ax);
  const int biased = static_cast<int>(bits >> kFractionBits);
  const std::uint64_t fraction = bits & kFractionMask;
  if (biased == 0) return {fraction, kMinNormalExponent - kFractionBits};
  return {fraction | kHiddenBit, biased - kExponentBias - kFractionBits};
}

// Most %f directives ask for a few digits of a moderate number. Then
// |x| * 10^p is exact in 128-bit integers (a 53-bit significand times at most
// 10^9) and can be rounded half to even directly, giving the same correctly
// rounded digits as the general conversion at a fraction of its cost.
__extension__ typedef unsigned __int128 Uint128;
constexpr int kExactFixedMaxPrecision = 9;
// The digits of a 64-bit unsigned integer, and as many again as a fraction
// may take, so that a fraction's digits can be copied in one fixed size.
constexpr std::size_t kUnitDigitsRoom = 20 + kExactFixedMaxPrecision;
static_assert(kUnitDigitsRoom + 1 <= kFixedExactRoom);
constexpr std::uint64_t kPowersOfTen[kExactFixedMaxPrecision + 1] = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// |x| * 10^p rounded to an integer, or false when it may not fit 64 bits.
bool scaledUnits(double ax, int precision, std::uint64_t& units) {
  const BinaryParts parts = binaryParts(ax);
  const Uint128 scaled = Uint128{parts.significand} * kPowersOfTen[precision];
  if (parts.exponent >= 0) {
    if (parts.exponent >= 64 || (scaled >> (64 - parts.exponent)) != 0) return false;
    units = static_cast<std::uint64_t>(scaled << parts.exponent);
    return true;
  }
  const int shift = -parts.exponent;
  if (shift >= 128) {  // scaled is below 2^83, far less than half a unit
    units = 0;
    return true;
  }
  const Uint128 one = 1;
  const Uint128 remainder = scaled & ((one << shift) - 1);
  const Uint128 half = one << (shift - 1);
  Uint128 quotient = scaled >> shift;
  if (remainder > half || (remainder == half && (quotient & 1) != 0)) ++quotient;
  if ((quotient >> 64) != 0) return false;
  units = static_cast<std::uint64_t>(quotient);
  return true;
}

bool appendFixedExact(std::string& out, double ax, int precision) {
  char text[kFixedExactRoom];
  const char* end = writeFixedExact(text, ax, precision);
  if (end == nullptr) return false;
  out.append(text, static_cast<std::size_t>(end - text));
  return true;
}

void appendFixed(std::string& out, double ax, int precision) {
  if (appendFixedExact(out, ax, precision)) return;
  const std::size_t wanted = static_cast<std::size_t>(precision);
  const std::size_t computed = std::min(wanted, kMaxExactFractionDigits);
  char buf[kMaxIntegerDigits + kMaxExactFractionDigits + 8];
  const auto result = support::toChars(buf, buf + sizeof buf, ax, std::chars_format::fixed,
                                       static_cast<int>(computed));
  out.append(buf, result.ptr);
  out.append(wanted - computed, '0');
}

// %b: the integer significand and the power of two it is scaled by.
void appendBinaryExponent(std::string& out, double ax) {
  const BinaryParts parts = binaryParts(ax);
  char buf[32];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, parts.significand).ptr);
  out += 'p';
  out += parts.exponent < 0 ? '-' : '+';
  out.append(buf, std::to_chars(buf, buf + sizeof buf, std::abs(parts.exponent)).ptr);
}

// Rounds a significand with its leading 1 at the hidden bit to `digits`
// hexadecimal fraction digits, halfway cases to even; a carry past 2 moves
// the exponent.
void roundHex(std::uint64_t& significand, int& exponent, int digits) {
  const int shift = kFractionBits - 4 * digits;
  const std::uint64_t dropped = significand & ((std::uint64_t{1} << shift) - 1);
  const std::uint64_t half = std::uint64_t{1} << (shift - 1);
  significand >>= shift;
  if (dropped > half || (dropped == half && (significand & 1) != 0)) ++significand;
  significand <<= shift;
  if ((significand & (kHiddenBit << 1)) != 0) {
    significand >>= 1;
    ++exponent;
  }
}

void appendHexFloat(std::string& out, double ax, const Directive& d, bool upper) {
  const BinaryParts parts = binaryParts(ax);
  std::uint64_t significand = parts.significand;
  // Normalise so the leading 1 sits at the hidden bit; zero keeps exponent 0.
  int exponent = significand == 0 ? 0 : parts.exponent + kFractionBits;
  while (significand != 0 && (significand & kHiddenBit) == 0) {
    significand <<= 1;
    --exponent;
  }
  if (d.hasPrecision && d.precision < kFractionHexDigits) {
    roundHex(significand, exponent, d.precision);
  }
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  out += '0';
  out += upper ? 'X' : 'x';
  out += (significand & kHiddenBit) != 0 ? '1' : '0';
  std::uint64_t fraction = significand & kFractionMask;
  constexpr int kTopDigitShift = kFractionBits - 4;
  if (!d.hasPrecision) {
    if (fraction != 0) out += '.';
    for (; fraction != 0; fraction = (fraction << 4) & kFractionMask) {
      out += alphabet[fraction >> kTopDigitShift];
    }
  } else if (d.precision > 0) {
    out += '.';
    const int written = std::min(d.precision, kFractionHexDigits);
    for (int i = 0; i < written; ++i, fraction = (fraction << 4) & kFractionMask) {
      out += alphabet[fraction >> kTopDigitShift];
    }
    out.append(static_cast<std::size_t>(d.precision - written), '0');
  }
  value::appendExponent(out, upper ? 'P' : 'p', exponent);
}

void appendBody(std::string& out, double ax, const Directive& d) {
  const char expChar = isUpper(d.verb) ? 'E' : 'e';
  switch (d.verb) {
    case 'v':
    case 'g':
    case 'G':
      if (d.hasPrecision) {
        appendGeneral(out, ax, d.precision, expChar);
      } else {
        appendShortest(out, ax, expChar);
      }
      return;
    case 'e':
    case 'E':
      appendScientific(out, ax, d.hasPrecision ? d.precision : kDefaultFloatPrecision, expChar);
      return;
    case 'f':
    case 'F':
      appendFixed(out, ax, d.hasPrecision ? d.precision : kDefaultFloatPrecision);
      return;
    case 'b':
      appendBinaryExponent(out, ax);
      return;
    default:
      appendHexFloat(out, ax, d, d.verb == 'X');
      return;
  }
}

// The sharp flag keeps the point and pads the significant digits with zeros:
// to the precision for %g and %x, just the point for the others.
void applySharp(std::string& out, std::size_t bodyStart, const Directive& d) {
  const bool hex = d.verb == 'x' || d.verb == 'X';
  const bool padsDigits = d.verb == 'v' || d.verb == 'g' || d.verb == 'G' || d.verb == 'x';
  long long target = padsDigits ? (d.hasPrecision ? d.precision : kDefaultFloatPrecision) : 0;
  const std::string_view body = std::string_view(out).substr(bodyStart);
  std::size_t tail = body.size();
  bool hasPoint = false;
  bool significant = false;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (c == 'p' || c == 'P' || (!hex && (c == 'e' || c == 'E'))) {
      tail = i;
      break;
    }
    if (c == '.') {
      hasPoint = true;
      continue;
    }
    significant = significant || c != '0';
    if (significant) --target;
  }
  std::size_t insertAt = bodyStart + tail;
  if (!hasPoint) {
    if (tail == 1 && body[0] == '0') --target;  // a lone zero counts as one digit
    out.insert(insertAt++, 1, '.');
  }
  if (target > 0) out.insert(insertAt, static_cast<std::size_t>(target), '0');
}

void appendNonFinite(std::string& out, double x, const Directive& d) {
  const std::size_t start = out.size();
  if (std::isnan(x)) {
    if (d.plus || d.space) out += d.plus ? '+' : ' ';
    out += "NaN";
  } else {
    out += std::signbit(x) ? '-' : (d.space && !d.plus ? ' ' : '+');
    out += "Inf";
  }
  padAsciiSince(out, start, d, ' ');
}

char signOf(double x, const Directive& d) {
  if (std::signbit(x)) return '-';
  if (d.plus) return '+';
  if (d.space) return ' ';
  return 0;
}

}  // namespace

char* writeFixedExact(char* to, double ax, int precision) {
  std::uint64_t units = 0;
  if (precision > kExactFixedMaxPrecision || !scaledUnits(ax, precision, units)) return nullptr;
  char digits[kUnitDigitsRoom];
  const std::size_t count =
      static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, units).ptr - digits);
  const auto fraction = static_cast<std::size_t>(precision);
  // The copies have constant sizes, which compile to a few stores instead of
  // calls; the room allows for what they write past the end.
  if (count > fraction) {
    // "12.34": the integer digits, the point, then the fraction's digits.
    const std::size_t intDigits = count - fraction;
    std::memcpy(to, digits, sizeof digits);
    if (fraction == 0) return to + count;
    to[intDigits] = '.';
    std::memcpy(to + intDigits + 1, digits + intDigits, kExactFixedMaxPrecision);
    return to + count + 1;
  }
  // "0.05": a zero, the point, the fraction's leading zeros, then the digits.
  std::memset(to, '0', 2 + kExactFixedMaxPrecision);
  to[1] = '.';
  std::memcpy(to + 2 + (fraction - count), digits, kExactFixedMaxPrecision);
  return to + 2 + fraction;
}

bool appendFloatVerb(std::string& out, double x, const Directive& d) {
  if (!isFloatVerb(d.verb)) return false;
  if (!std::isfinite(x)) {
    appendNonFinite(out, x, d);
    return true;
  }
  const std::size_t start = out.size();
  if (const char sign = signOf(x, d)) out += sign;
  const std::size_t bodyStart = out.size();
  appendBody(out, std::fabs(x), d);
  if (d.sharp && d.verb != 'b') applySharp(out, bodyStart, d);
  // Zeros go between the sign and the digits.
  if (d.zeroFill()) {
    out.insert(bodyStart, fillNeeded(out.size() - start, d), '0');
  } else {
    padAsciiSince(out, start, d, ' ');
  }
  return true;
}

bool appendComplexVerb(std::string& out, value::Complex c, const Directive& d) {
  if (!isFloatVerb(d.verb)) return false;
  out += '(';
  appendFloatVerb(out, c.re, d);
  Directive imaginary = d;
  imaginary.plus = true;
  appendFloatVerb(out, c.im, imaginary);
  out += "i)";
  return true;
}

}  // namespace yamlgen::format
