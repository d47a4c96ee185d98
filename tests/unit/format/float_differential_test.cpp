// %e, %f and %g against the C library, whose conversions round correctly,
// and the shortest form against a round trip through std::from_chars. The
// values come from a fixed seed and cover every exponent, subnormals and
// exact halfway cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "format/formatter.hpp"
#include "value/float_text.hpp"

namespace yamlgen::format {
namespace {

using value::Value;

constexpr std::uint64_t kSeed = 0x5eed'f10a'7d16'1750;
constexpr int kRandomValues = 150000;
constexpr int kSubnormalValues = 20000;
constexpr int kHalfwayValues = 30000;
// The C library writes the same layouts: exponents with at least two digits,
// no point when the precision is zero, %g without trailing zeros.
constexpr char kVerbs[] = {'e', 'f', 'g'};

class FloatOracle {
 public:
  // Compares one value under one verb and precision; false on a mismatch,
  // which is reported once with the details.
  bool check(double x, char verb, int precision) {
    char format[16];
    std::snprintf(format, sizeof format, "%%.%d%c", precision, verb);
    const int length = std::snprintf(nullptr, 0, format, x);
    expected_.resize(static_cast<std::size_t>(length) + 1);
    std::snprintf(expected_.data(), expected_.size(), format, x);
    expected_.resize(static_cast<std::size_t>(length));
    actual_.clear();
    const Value operand = Value::real(x);
    formatPrintf(actual_, format, std::span<const Value>(&operand, 1));
    if (actual_ == expected_) return true;
    ADD_FAILURE() << format << " of " << std::bit_cast<std::uint64_t>(x) << " (bits): got "
                  << actual_ << ", C library gives " << expected_;
    return false;
  }

 private:
  std::string expected_;
  std::string actual_;
};

int randomPrecision(std::mt19937_64& rng) {
  // Mostly the precisions people write, sometimes long ones.
  return rng() % 8 == 0 ? static_cast<int>(rng() % 60) : static_cast<int>(rng() % 18);
}

double randomFinite(std::mt19937_64& rng) {
  for (;;) {
    const double x = std::bit_cast<double>(rng());
    if (std::isfinite(x)) return x;
  }
}

double randomSubnormal(std::mt19937_64& rng) {
  const std::uint64_t fraction = rng() & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t sign = rng() & (std::uint64_t{1} << 63);
  return std::bit_cast<double>(sign | fraction);
}

// Whole numbers of every size below 2^53 and a little beyond, many of them
// with trailing zeros, as JSON integers are.
double randomWholeNumber(std::mt19937_64& rng) {
  const double whole =
      std::floor(std::ldexp(static_cast<double>(rng() >> 10), -static_cast<int>(rng() % 56)));
  return rng() % 2 == 0 ? whole : std::floor(whole / 1000) * std::pow(10.0, rng() % 4);
}

// A short decimal, or one of the doubles right beside it, whose shortest
// forms are long: the quick path for short decimals must refuse those.
double nearShortDecimal(std::mt19937_64& rng) {
  const double x = std::ldexp(static_cast<double>(rng() % 1000000), -static_cast<int>(rng() % 30)) /
                   static_cast<double>(1 + rng() % 1000);
  switch (rng() % 3) {
    case 0:
      return std::nextafter(x, 0.0);
    case 1:
      return std::nextafter(x, 1e300);
    default:
      return std::round(x * 1000) / 1000;
  }
}

// An odd significand of up to 24 bits scaled by 2^exponent. With a negative
// exponent its expansion has exactly -exponent fraction digits and ends in 5,
// so cutting just before that 5 lands exactly halfway.
struct ShortValue {
  double x;
  int fractionDigits;
  int significantDigits;
};

int significantDigitsOf(double x) {
  char buf[160];
  const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific,
                               120);  // more than any short value has
  const char* end = std::find(buf, r.ptr, 'e');
  while (end[-1] == '0')
    --end;
  return static_cast<int>(end - buf) - (end - buf > 1 ? 1 : 0);  // less the point
}

ShortValue randomShortValue(std::mt19937_64& rng) {
  const auto significand = static_cast<double>(rng() % (1u << 24) | 1u);
  const int exponent = static_cast<int>(rng() % 81) - 40;
  const double x = std::ldexp(rng() % 2 == 0 ? significand : -significand, exponent);
  return {x, std::max(0, -exponent), significantDigitsOf(x)};
}

TEST(FloatDifferential, DecimalVerbsMatchTheCLibrary) {
  std::mt19937_64 rng(kSeed);
  FloatOracle oracle;
  int failures = 0;
  auto checkAll = [&](double x) {
    for (const char verb : kVerbs) {
      if (!oracle.check(x, verb, randomPrecision(rng))) ++failures;
    }
  };
  for (int i = 0; i < kRandomValues && failures < 10; ++i)
    checkAll(randomFinite(rng));
  for (int i = 0; i < kSubnormalValues && failures < 10; ++i)
    checkAll(randomSubnormal(rng));
  for (int i = 0; i < kHalfwayValues && failures < 10; ++i) {
    const ShortValue v = randomShortValue(rng);
    if (v.fractionDigits > 0 && !oracle.check(v.x, 'f', v.fractionDigits - 1)) ++failures;
    if (v.significantDigits >= 2) {
      if (!oracle.check(v.x, 'e', v.significantDigits - 2)) ++failures;
      if (!oracle.check(v.x, 'g', v.significantDigits - 1)) ++failures;
    }
    checkAll(v.x);
  }
  EXPECT_EQ(failures, 0);
}

// Past 767 significant digits (the most any double has) and 1074 fraction
// digits every digit is zero; the boundary values exercise both limits.
TEST(FloatDifferential, LongPrecisionsMatchTheCLibrary) {
  const double extremes[] = {std::bit_cast<double>(std::uint64_t{0x000FFFFFFFFFFFFF}),
                             5e-324,
                             0.1,
                             1.7976931348623157e308,
                             2.5,
                             1e-300};
  FloatOracle oracle;
  for (const double x : extremes) {
    for (const int precision : {700, 765, 766, 767, 768, 800, 1073, 1074, 1075, 1100}) {
      for (const char verb : kVerbs)
        oracle.check(x, verb, precision);
    }
  }
}

double parse(const std::string& text) {
  double x = 0;
  std::from_chars(text.data(), text.data() + text.size(), x);
  return x;
}

// The n-1 digit decimals on either side of x, as "digits" "e" exponent.
struct Neighbours {
  std::string below;
  std::string above;
};

Neighbours shorterNeighbours(double ax, int digits) {
  // Forty significant digits decide the first seventeen unless a run of nines
  // was rounded up into zeros; then the exact expansion is used.
  char buf[800];
  auto r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 39);
  std::string text(buf, r.ptr);
  if (text.find_first_not_of('0', static_cast<std::size_t>(digits) + 1) == text.find('e')) {
    r = std::to_chars(buf, buf + sizeof buf, ax, std::chars_format::scientific, 766);
    text.assign(buf, r.ptr);
  }
  const int exponent = std::stoi(text.substr(text.find('e') + 1));
  std::string lead = text.substr(0, 1) + text.substr(2, static_cast<std::size_t>(digits) - 2);
  const std::uint64_t low = std::stoull(lead);
  std::string scale = "e";
  scale += std::to_string(exponent - (digits - 2));
  return {std::to_string(low) + scale, std::to_string(low + 1) + scale};
}

TEST(FloatDifferential, ShortestFormRoundTripsAndIsShortest) {
  std::mt19937_64 rng(kSeed + 1);
  int failures = 0;
  for (int i = 0; i < kRandomValues && failures < 10; ++i) {
    const double x = i % 8 == 0   ? randomSubnormal(rng)
                     : i % 8 == 1 ? randomWholeNumber(rng)
                     : i % 8 == 2 ? nearShortDecimal(rng)
                                  : randomFinite(rng);
    const double ax = std::fabs(x);
    const value::DecimalDigits d = value::shortestDigits(ax);
    const std::string digits(d.digits, d.count);
    const std::string written =
        digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(d.exponent);
    if (parse(written) != ax) {
      ADD_FAILURE() << written << " does not read back as " << ax;
      ++failures;
      continue;
    }
    if (d.count < 2) continue;
    const Neighbours shorter = shorterNeighbours(ax, d.count);
    if (parse(shorter.below) == ax || parse(shorter.above) == ax) {
      ADD_FAILURE() << written << " is not the shortest: " << shorter.below << " or "
                    << shorter.above << " reads back too";
      ++failures;
    }
  }
  EXPECT_EQ(failures, 0);
}

// A decimal of at most 15 significant digits is the only one that short
// reading back as its double, so the shortest form must give its digits back.
TEST(FloatDifferential, ShortDecimalsKeepTheirDigits) {
  std::mt19937_64 rng(kSeed + 2);
  int failures = 0;
  for (int i = 0; i < kRandomValues && failures < 10; ++i) {
    const int digits = 1 + static_cast<int>(rng() % 15);
    std::uint64_t n = 1 + rng() % 9;
    for (int j = 1; j < digits; ++j)
      n = n * 10 + rng() % 10;
    const int exponent = static_cast<int>(rng() % 40) - 30;  // of the last digit
    const std::string written = std::to_string(n) + "e" + std::to_string(exponent);
    const double x = parse(written);
    while (n % 10 == 0)
      n /= 10;
    const std::string expected = std::to_string(n);
    const value::DecimalDigits d = value::shortestDigits(x);
    if (std::string(d.digits, d.count) != expected || d.exponent != exponent + digits - 1) {
      ADD_FAILURE() << written << " gives digits " << std::string(d.digits, d.count)
                    << " and exponent " << d.exponent;
      ++failures;
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace yamlgen::format
