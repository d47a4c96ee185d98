// The portable conversions against the standard library's on the same
// inputs: every byte written, the end pointer, the error and the value's
// bits must agree. The values come from a fixed seed and cover every
// exponent, subnormals, powers of two (where the spacing of doubles changes)
// and powers of ten, and the texts include exact halfway points.

#include "support/float_chars.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace yamlgen::support {
namespace {

constexpr std::uint64_t kSeed = 0xf10a'7c4a'25ee'd001;
constexpr int kRandomValues = 25000;
constexpr double kMinSubnormal = std::numeric_limits<double>::denorm_min();
constexpr double kMax = std::numeric_limits<double>::max();

std::string hexBits(double x) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx",
                static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)));
  return buf;
}

// Doubles where conversions go wrong: each power of two and its neighbours,
// each power of ten and its neighbours, the ends of the range, random bit
// patterns over all exponents and random subnormals.
std::vector<double> testValues() {
  std::vector<double> values = {0.0,
                                -0.0,
                                kMinSubnormal,
                                kMax,
                                -kMax,
                                std::numeric_limits<double>::min(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                -std::numeric_limits<double>::quiet_NaN(),
                                5e-324,
                                1e23,
                                9007199254740993.0,
                                0.1,
                                0.3,
                                2.5,
                                1.5e300};
  for (int e = -1074; e <= 1023; ++e) {
    const double p = std::ldexp(1.0, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, kMax)});
  }
  for (int e = -323; e <= 308; ++e) {
    const double p = std::strtod(("1e" + std::to_string(e)).c_str(), nullptr);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, kMax)});
  }
  std::mt19937_64 random(kSeed);
  for (int i = 0; i < kRandomValues; ++i) {
    const double x = std::bit_cast<double>(random());
    if (std::isfinite(x)) values.push_back(x);
    values.push_back(std::bit_cast<double>(random() & 0x000f'ffff'ffff'ffff));
  }
  return values;
}

const std::vector<double>& values() {
  static const std::vector<double> all = testValues();
  return all;
}

struct Written {
  std::string text;
  std::errc error;
};

template <typename Convert>
Written write(std::size_t room, Convert convert) {
  std::string buf(room, '\0');
  const std::to_chars_result r = convert(buf.data(), buf.data() + buf.size());
  return {buf.substr(0, static_cast<std::size_t>(r.ptr - buf.data())), r.ec};
}

// Stops at the first few mismatches rather than printing thousands.
class Mismatches {
 public:
  bool more() const { return count_ < 5; }
  void add() { ++count_; }
  int count() const { return count_; }

 private:
  int count_ = 0;
};

TEST(FloatChars, ShortestDigitsMatchTheStandardLibrary) {
  Mismatches mismatches;
  for (const double x : values()) {
    const auto format = std::chars_format::scientific;
    const Written expected =
        write(64, [&](char* f, char* l) { return std::to_chars(f, l, x, format); });
    const Written got =
        write(64, [&](char* f, char* l) { return portable::toChars(f, l, x, format); });
    if (got.text == expected.text && got.error == expected.error) continue;
    mismatches.add();
    if (mismatches.more())
      ADD_FAILURE() << hexBits(x) << ": " << got.text << " != " << expected.text;
  }
  EXPECT_EQ(mismatches.count(), 0);
}

TEST(FloatChars, ExactDigitsMatchTheStandardLibrary) {
  // Each value under a few of the short precisions, in turn; the longest
  // ones, which need every digit of a subnormal, on a sample.
  constexpr int kShortPrecisions = 21;
  const std::vector<int> longPrecisions = {40, 120, 766, 1074};
  Mismatches mismatches;
  for (std::size_t i = 0; i < values().size(); ++i) {
    const double x = values()[i];
    const int turn = static_cast<int>(i);
    const std::vector<int> precisions =
        i % 64 == 0 ? longPrecisions
                    : std::vector<int>{turn % kShortPrecisions, (turn * 7 + 3) % kShortPrecisions,
                                       (turn * 13 + 11) % kShortPrecisions};
    for (const auto format : {std::chars_format::scientific, std::chars_format::fixed}) {
      for (const int p : precisions) {
        const Written expected =
            write(1500, [&](char* f, char* l) { return std::to_chars(f, l, x, format, p); });
        const Written got =
            write(1500, [&](char* f, char* l) { return portable::toChars(f, l, x, format, p); });
        if (got.text == expected.text && got.error == expected.error) continue;
        mismatches.add();
        if (mismatches.more()) {
          ADD_FAILURE() << hexBits(x) << " precision " << p << ": " << got.text
                        << " != " << expected.text;
        }
      }
    }
  }
  EXPECT_EQ(mismatches.count(), 0);
}

TEST(FloatChars, TooSmallABufferIsReportedAlike) {
  for (const int room : {0, 1, 4, 8}) {
    const Written expected = write(room, [](char* f, char* l) {
      return std::to_chars(f, l, 1.25e-7, std::chars_format::scientific);
    });
    const Written got = write(room, [](char* f, char* l) {
      return portable::toChars(f, l, 1.25e-7, std::chars_format::scientific);
    });
    EXPECT_EQ(got.error, expected.error) << room;
    EXPECT_EQ(got.text.size(), expected.text.size()) << room;
  }
}

struct Read {
  std::ptrdiff_t consumed;
  std::errc error;
  std::uint64_t bits;
};

template <typename Convert>
Read read(const std::string& text, Convert convert) {
  double x = -1.25;  // a value left alone shows as itself
  const std::from_chars_result r = convert(text.data(), text.data() + text.size(), x);
  // Only the sign of a NaN is specified, not its payload bits.
  if (std::isnan(x)) x = std::copysign(std::numeric_limits<double>::quiet_NaN(), x);
  return {r.ptr - text.data(), r.ec, std::bit_cast<std::uint64_t>(x)};
}

void expectSameReading(const std::string& text, std::chars_format format, Mismatches& mismatches) {
  const Read expected = read(text, [&](const char* f, const char* l, double& x) {
    return std::from_chars(f, l, x, format);
  });
  const Read got = read(text, [&](const char* f, const char* l, double& x) {
    return portable::fromChars(f, l, x, format);
  });
  if (got.consumed == expected.consumed && got.error == expected.error &&
      got.bits == expected.bits) {
    return;
  }
  mismatches.add();
  if (mismatches.more()) {
    ADD_FAILURE() << "\"" << text << "\" format " << static_cast<int>(format) << ": read "
                  << got.consumed << " bytes, error " << static_cast<int>(got.error) << ", bits "
                  << got.bits << "; expected " << expected.consumed << ", "
                  << static_cast<int>(expected.error) << ", " << expected.bits;
  }
}

// The exact decimal expansion of the point halfway between x and the next
// double up, which a long double holds exactly; trailing zeros dropped.
std::string halfwayText(double x) {
  const long double mid =
      (static_cast<long double>(x) + static_cast<long double>(std::nextafter(x, kMax))) / 2;
  std::vector<char> buf(1200);
  std::snprintf(buf.data(), buf.size(), "%.1100Le", mid);
  std::string text = buf.data();
  const std::size_t e = text.find('e');
  std::size_t keep = e;
  while (text[keep - 1] == '0')
    --keep;
  return text.substr(0, keep) + text.substr(e);
}

TEST(FloatChars, DecimalReadingsMatchTheStandardLibrary) {
  Mismatches mismatches;
  for (std::size_t i = 0; i < values().size(); ++i) {
    const double x = values()[i];
    char buf[64];
    const auto shortest = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    expectSameReading(std::string(buf, shortest.ptr), std::chars_format::general, mismatches);
    const auto long17 = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 20);
    expectSameReading(std::string(buf, long17.ptr), std::chars_format::general, mismatches);
    if (i % 8 != 0 || !std::isfinite(x) || std::fabs(x) == kMax) continue;
    // A tie rounds to the even neighbour; a digit more or less decides it.
    const std::string half = halfwayText(std::fabs(x));
    const std::size_t e = half.find('e');
    expectSameReading(half, std::chars_format::general, mismatches);
    expectSameReading(half.substr(0, e) + "0001" + half.substr(e), std::chars_format::general,
                      mismatches);
    std::string below = half;
    below[e - 1] = '4';
    expectSameReading(below + "9", std::chars_format::general, mismatches);
  }
  EXPECT_EQ(mismatches.count(), 0);
}

TEST(FloatChars, EdgeTextsMatchTheStandardLibrary) {
  const std::vector<std::string> decimal = {
      // The ends of the range, on both sides of each rounding boundary.
      "1e400", "-1e400", "1e-400", "-1e-400", "0e999999", "0.0000e-999", "4.9e-324",
      "2.4703282292062327e-324", "2.4703282292062328e-324", "1.7976931348623157e308",
      "1.7976931348623158e308", "1.797693134862315807e308", "1.7976931348623159e308",
      "2.2250738585072011e-308", "2.2250738585072014e-308", "1e23", "8.589973e9",
      "9007199254740993", "9007199254740993.0000000000000000000000000001",
      "123456789012345678901234567890e-30", "0.000000000000000000000000000000000000001e39",
      // Where the number ends, and what is no number.
      "1e", "1e+", "1e-x", "1.", ".5", ".", "-", "", "+1", "-.5e1", "00012", "1.2.3", "1E5", "0x10",
      "1e5x", "1,5", " 1", "inf", "-Infinity", "INFINITY", "infinit", "nan", "-NaN", "nan(abc_1)",
      "nan(", "nan(a b)", "nanx", "in"};
  const std::vector<std::string> hex = {"1p3",
                                        "1.8p-1",
                                        "fffp10",
                                        "1p-1074",
                                        "1p-1075",
                                        "1.1p-1075",
                                        "1p-1076",
                                        "1p1024",
                                        "1.fffffffffffff8p1023",
                                        "1.fffffffffffff7p1023",
                                        "0p99999",
                                        "1p",
                                        "1p+",
                                        ".8",
                                        "x1",
                                        "1.g",
                                        "AbC.dEp-2",
                                        "inf",
                                        "nan"};
  Mismatches mismatches;
  for (const std::string& text : decimal) {
    for (const auto format :
         {std::chars_format::general, std::chars_format::scientific, std::chars_format::fixed}) {
      expectSameReading(text, format, mismatches);
    }
  }
  for (const std::string& text : hex)
    expectSameReading(text, std::chars_format::hex, mismatches);
  EXPECT_EQ(mismatches.count(), 0);
}

}  // namespace
}  // namespace yamlgen::support
