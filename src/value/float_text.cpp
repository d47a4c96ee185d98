#include "value/float_text.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "support/float_chars.hpp"

namespace yamlgen::value {

namespace {

// Exponents of doubles have at most four digits, binary ones included
// ("p-1074"); the text adds the letter and the sign.
constexpr std::size_t kMaxExponentText = 8;

// Writes "e+06" style tails into `to`, returning the end.
char* writeExponent(char* to, char expChar, int exponent) {
  *to++ = expChar;
  *to++ = exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(exponent);
  if (magnitude < 10) *to++ = '0';
  return std::to_chars(to, to + 4, magnitude).ptr;
}

int parseExponent(const char* p, const char* end) {
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  int exponent = 0;
  for (; p < end; ++p)
    exponent = exponent * 10 + (*p - '0');
  return negative ? -exponent : exponent;
}

// A whole number below 2^53 is its own shortest form: any decimal with fewer
// significant digits is at least 1 away, more than half the spacing of
// doubles there. JSON integers take this path without a digit search.
bool wholeNumberDigits(double x, DecimalDigits& d) {
  constexpr double kExactIntegerLimit = 9007199254740992.0;  // 2^53
  if (x >= kExactIntegerLimit) return false;
  const auto whole = static_cast<std::uint64_t>(x);
  if (static_cast<double>(whole) != x) return false;
  const auto result = std::to_chars(d.digits, d.digits + sizeof d.digits, whole);
  d.exponent = static_cast<int>(result.ptr - d.digits) - 1;
  d.count = d.exponent + 1;
  while (d.count > 1 && d.digits[d.count - 1] == '0')
    --d.count;
  return true;
}

// Decimals of at most 15 significant digits (most numbers people write) are
// found without a digit search. x is scaled by an exact power of ten K so
// that 10^14 <= y < 10^15. Every decimal of at most 15 digits that reads back
// as x is then an integer N at this scale, within 0.18 of y (half the spacing
// of doubles near x, scaled, plus the rounding of y), so it is the integer
// nearest y and is unique. N / 10^K is one correctly rounded division of
// exact doubles, the same reading from_chars performs, so comparing it with
// x decides whether such a decimal exists.
constexpr double kShortLow = 1e14;
constexpr double kShortHigh = 1e15;

// floor(e * log10 2) for |e| below 1650, in integer arithmetic.
int floorLog10OfPowerOfTwo(int e) {
  return (e * 78913) >> 18;
}

// Removes trailing zeros, several at a time while it can.
std::uint64_t withoutTrailingZeros(std::uint64_t n) {
  for (const std::uint64_t step : {100000000u, 10000u, 100u, 10u}) {
    while (n % step == 0)
      n /= step;
  }
  return n;
}

bool shortDecimalDigits(double x, DecimalDigits& d) {
  constexpr int kFractionBits = 52;
  constexpr int kExponentBias = 1023;
  const int binaryExponent = static_cast<int>(support::bitsOf(x) >> kFractionBits) - kExponentBias;
  // x lies in [2^e, 2^(e+1)), so floor(log10 x) is this estimate or one more.
  const int estimate = floorLog10OfPowerOfTwo(binaryExponent);
  int scale = 14 - estimate;
  if (scale < 0 || scale > kLargestExactPowerOfTen) return false;
  double y = x * kPowersOfTen[scale];
  if (y >= kShortHigh && scale > 0) y = x * kPowersOfTen[--scale];
  if (y < kShortLow || y >= kShortHigh) return false;
  // y < 2^50, so adding one half is exact and truncation rounds.
  std::uint64_t n = static_cast<std::uint64_t>(y + 0.5);
  if (static_cast<double>(n) / kPowersOfTen[scale] != x) return false;
  const int totalDigits = n >= static_cast<std::uint64_t>(kShortHigh) ? 16 : 15;
  n = withoutTrailingZeros(n);
  d.count = static_cast<int>(std::to_chars(d.digits, d.digits + sizeof d.digits, n).ptr - d.digits);
  d.exponent = totalDigits - 1 - scale;
  return true;
}

}  // namespace

DecimalDigits shortestDigits(double x) {
  DecimalDigits d;
  x = std::fabs(x);
  if (x == 0) {
    d.digits[0] = '0';
    d.count = 1;
    return d;
  }
  if (wholeNumberDigits(x, d) || shortDecimalDigits(x, d)) return d;
  // Scientific to_chars yields the shortest round-trip digits as d.ddde±X.
  char buf[64];
  auto result = support::toChars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const char* p = buf;
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0')
    --d.count;
  d.exponent = parseExponent(p + 1, result.ptr);
  return d;
}

void appendExponent(std::string& out, char expChar, int exponent) {
  char buf[kMaxExponentText];
  out.append(buf, writeExponent(buf, expChar, exponent));
}

// The text is sized first and written in place: this runs for every number
// in a rendered list, so it avoids growing the string a character at a time.
void appendDecimalLayout(std::string& out, std::string_view digits, int exponent, int plainLimit,
                         char expChar) {
  const std::size_t count = digits.size();
  const std::size_t start = out.size();
  if (exponent < -4 || exponent >= plainLimit) {
    out.resize(start + count + 1 + kMaxExponentText);
    char* to = out.data() + start;
    *to++ = digits[0];
    if (count > 1) {
      *to++ = '.';
      to = std::copy(digits.begin() + 1, digits.end(), to);
    }
    to = writeExponent(to, expChar, exponent);
    out.resize(static_cast<std::size_t>(to - out.data()));
    return;
  }
  if (exponent < 0) {
    const auto zeros = static_cast<std::size_t>(-exponent - 1);
    out.resize(start + 2 + zeros + count, '0');
    out[start + 1] = '.';
    std::copy(digits.begin(), digits.end(), out.data() + start + 2 + zeros);
    return;
  }
  const auto intDigits = static_cast<std::size_t>(exponent) + 1;
  if (count <= intDigits) {
    out.resize(start + intDigits, '0');
    std::copy(digits.begin(), digits.end(), out.data() + start);
    return;
  }
  out.resize(start + count + 1);
  char* to = std::copy(digits.begin(), digits.begin() + intDigits, out.data() + start);
  *to++ = '.';
  std::copy(digits.begin() + intDigits, digits.end(), to);
}

void appendDecimalLayout(std::string& out, const DecimalDigits& d, int plainLimit, char expChar) {
  appendDecimalLayout(out, std::string_view(d.digits, d.count), d.exponent, plainLimit, expChar);
}

namespace {

// The default form has the exponent layout from 10^6 (one million) up.
constexpr int kDefaultPlainLimit = 6;

// Whole numbers below a million (ports, counts, replicas: most JSON numbers)
// have their plain digits as default form; writing them as integers skips
// the shortest-digits search. Returns false for every other number.
bool appendWholeFloat(std::string& out, double x) {
  constexpr double kLimit = kPowersOfTen[kDefaultPlainLimit];
  if (!(x > -kLimit && x < kLimit) || (x == 0 && std::signbit(x))) return false;
  const auto whole = static_cast<std::int32_t>(x);
  if (static_cast<double>(whole) != x) return false;
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
  out.append(digits, end);
  return true;
}

}  // namespace

void appendFloat(std::string& out, double x, char expChar) {
  if (appendWholeFloat(out, x)) return;
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "+Inf" : "-Inf";
    return;
  }
  if (std::signbit(x)) out += '-';
  appendDecimalLayout(out, shortestDigits(x), kDefaultPlainLimit, expChar);
}

}  // namespace yamlgen::value
