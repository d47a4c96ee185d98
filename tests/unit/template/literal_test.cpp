// Values of number, complex, character and string literals, and the exact
// message of every rejection.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "format/quote.hpp"
#include "template/literal.hpp"

namespace yamlgen::tmpl {
namespace {

using I = std::optional<std::int64_t>;
using U = std::optional<std::uint64_t>;
using F = std::optional<double>;
using C = std::optional<value::Complex>;

// An absent reading in a table. It converts to each of the four optional aliases, so one name
// serves every column.
constexpr auto kNone = std::nullopt;
// Taken from numeric_limits because -9223372036854775808 can't be written directly as a signed
// literal: the digits are read before the minus and don't fit a 64-bit signed type.
constexpr std::int64_t kMinInt = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t kMaxUint = std::numeric_limits<std::uint64_t>::max();

// One row: a spelling and the readings it must have. kNone means the reading must be absent, not
// that it goes unchecked.
struct ReadingsCase {
  std::string_view text;
  I integer;
  U unsignedInt;
  F floating;
  // Defaults to absent so that rows for plain real numbers can leave it out.
  C complex = kNone;
};

// Floats compare bit for bit so that -0 and 0 differ.
void expectSameDouble(double actual, double expected) {
  // The == on the next line treats -0.0 and 0.0 as equal, so the sign needs a check of its own.
  EXPECT_EQ(std::signbit(actual), std::signbit(expected));
  EXPECT_EQ(actual, expected);
}

// Checks the readings one by one. An ASSERT here leaves this helper but not the calling test, so
// the loop goes on to the next row after a failure.
void expectReadings(const NumberResult& result, const ReadingsCase& c) {
  ASSERT_FALSE(result.error) << *result.error;
  // The literal keeps its source spelling, with underscores, prefix and sign, as in "0x_1F".
  EXPECT_EQ(result.literal.text, c.text);
  EXPECT_EQ(result.literal.integer, c.integer);
  EXPECT_EQ(result.literal.unsignedInt, c.unsignedInt);
  // Presence must match before the values are read; otherwise the line below could dereference an
  // empty optional. Comparing the optionals directly would accept -0.0 for 0.0.
  ASSERT_EQ(result.literal.floating.has_value(), c.floating.has_value());
  if (c.floating) expectSameDouble(*result.literal.floating, *c.floating);
  ASSERT_EQ(result.literal.complex.has_value(), c.complex.has_value());
  if (c.complex) {
    // Both parts go through the signed comparison because "-0i" must give a real part of 0 and an
    // imaginary part of -0.0.
    expectSameDouble(result.literal.complex->re, c.complex->re);
    expectSameDouble(result.literal.complex->im, c.complex->im);
  }
}

// The prefix, or a bare leading 0 for octal, picks the base: 0755 is 7*64 + 5*8 + 5 = 493 and
// 0x1ED is 256 + 14*16 + 13 = 493. The long rows sit on the edges of the 64-bit types. There the
// float reading is rounded, so 9223372036854775807 and 9223372036854775808 have the same one.
TEST(NumberLiteralTest, IntegersInEveryBase) {
  const ReadingsCase cases[] = {
      {"0", 0, 0u, 0.0},
      {"0755", 493, 493u, 493.0},
      {"0o755", 493, 493u, 493.0},
      {"0O755", 493, 493u, 493.0},
      {"0x1ED", 493, 493u, 493.0},
      {"0b101", 5, 5u, 5.0},
      {"1_000", 1000, 1000u, 1000.0},
      {"0x_1F", 31, 31u, 31.0},
      {"0_7", 7, 7u, 7.0},
      // In hexadecimal "e" is a digit, not an exponent.
      {"0x1e3", 483, 483u, 483.0},
      // A sign rules out the unsigned reading, except for zero.
      {"+5", 5, kNone, 5.0},
      {"-0x10", -16, kNone, -16.0},
      {"-0", 0, 0u, 0.0},
      {"9223372036854775807", kMaxInt, static_cast<std::uint64_t>(kMaxInt), 9223372036854775807.0},
      {"9223372036854775808", kNone, 9223372036854775808u, 9223372036854775808.0},
      {"18446744073709551615", kNone, kMaxUint, 18446744073709551615.0},
      {"-9223372036854775808", kMinInt, kNone, -9223372036854775808.0},
  };
  for (const ReadingsCase& c : cases) {
    SCOPED_TRACE(c.text);
    expectReadings(readNumber(c.text), c);
  }
}

// A float spelling also gets integer readings when its value is whole and fits: 0x1.8p1 is 1.5*2 =
// 3, while -2.0 has no unsigned reading. They come from the rounded double, not from the digits:
// 9007199254740993.0 is 2^53 + 1, a tie that goes to 2^53, and the integers follow it.
// 1.8446744073709552e19 becomes 2^64, one more than the unsigned type holds.
TEST(NumberLiteralTest, FloatsAndTheirWholeReadings) {
  const ReadingsCase cases[] = {
      {"1.0", 1, 1u, 1.0},
      {"1e3", 1000, 1000u, 1000.0},
      {"0x1p4", 16, 16u, 16.0},
      {"0x1.8p1", 3, 3u, 3.0},
      {"0X.8P1", 1, 1u, 1.0},
      {"-2.0", -2, kNone, -2.0},
      {"-1.5", kNone, kNone, -1.5},
      {".5", kNone, kNone, 0.5},
      {"5.", 5, 5u, 5.0},
      {"089.5", kNone, kNone, 89.5},
      {"1_0.2_5e1_0", 102500000000, 102500000000u, 102500000000.0},
      // Correctly rounded: the nearest double, ties to even.
      {"0.1", kNone, kNone, 0.1},
      {"9007199254740993.0", 9007199254740992, 9007199254740992u, 9007199254740992.0},
      {"1.7976931348623157e308", kNone, kNone, 1.7976931348623157e308},
      // Too small for a double: zero, or the nearest subnormal.
      {"1e-400", 0, 0u, 0.0},
      {"-1e-400", 0, 0u, -0.0},
      {"5e-324", kNone, kNone, 5e-324},
      {"0x1p-1080", 0, 0u, 0.0},
      // Whole numbers only as far as the integer types reach.
      {"1e19", kNone, 10000000000000000000u, 1e19},
      {"1.8446744073709552e19", kNone, kNone, 18446744073709551616.0},
      {"-9.223372036854775808e18", kMinInt, kNone, -9223372036854775808.0},
      {"9.223372036854775808e18", kNone, 9223372036854775808u, 9223372036854775808.0},
  };
  for (const ReadingsCase& c : cases) {
    SCOPED_TRACE(c.text);
    expectReadings(readNumber(c.text), c);
  }
}

// A nonzero imaginary part leaves the complex reading alone; a zero one, even -0, keeps the real
// readings too. In "1e+2-1e-2i" the signs after each e belong to the exponents, so the number
// splits at the second sign into 100 and -0.01.
TEST(NumberLiteralTest, ImaginaryAndComplex) {
  const ReadingsCase cases[] = {
      {"2i", kNone, kNone, kNone, value::Complex{0, 2}},
      {"1e3i", kNone, kNone, kNone, value::Complex{0, 1000}},
      {"017i", kNone, kNone, kNone, value::Complex{0, 17}},  // a leading 0 is decimal here
      {"0x1p1i", kNone, kNone, kNone, value::Complex{0, 2}},
      {"0i", 0, 0u, 0.0, value::Complex{0, 0}},
      {"-0i", 0, 0u, 0.0, value::Complex{0, -0.0}},
      {"1+2i", kNone, kNone, kNone, value::Complex{1, 2}},
      {"1.5-2e3i", kNone, kNone, kNone, value::Complex{1.5, -2000}},
      {"0x1p1+0x1p-1i", kNone, kNone, kNone, value::Complex{2, 0.5}},
      {"1_0+2_0i", kNone, kNone, kNone, value::Complex{10, 20}},
      {"1e+2-1e-2i", kNone, kNone, kNone, value::Complex{100, -0.01}},
      // A zero imaginary part adds the real part's readings.
      {"1+0i", 1, 1u, 1.0, value::Complex{1, 0}},
      {"-1-0i", -1, kNone, -1.0, value::Complex{-1, -0.0}},
      {"1.5+0i", kNone, kNone, 1.5, value::Complex{1.5, 0}},
      {"1e19+0i", kNone, 10000000000000000000u, 1e19, value::Complex{1e19, 0}},
  };
  for (const ReadingsCase& c : cases) {
    SCOPED_TRACE(c.text);
    expectReadings(readNumber(c.text), c);
  }
}

// A rejected spelling and its whole message, which is compared for equality.
struct ErrorCase {
  std::string_view text;
  std::string_view message;
};

// "Integer overflow" is for text that reads as a float but not as an integer. 18446744073709551616
// is one past the unsigned maximum, and 089 fails because a leading 0 means octal.
// 0x1FFFFFFFFFFFFFFFF is a syntax error instead, since a hexadecimal float needs a p exponent.
// 0x1.fffffffffffff8p1023 lies below 2^1024 but rounds up to it. For complex numbers the real part
// is reported first, and the second part is quoted with its sign but without the i.
TEST(NumberLiteralTest, Rejections) {
  const ErrorCase cases[] = {
      {"-", R"(illegal number syntax: "-")"},
      {"+", R"(illegal number syntax: "+")"},
      {".", R"(illegal number syntax: ".")"},
      {"1__0", R"(illegal number syntax: "1__0")"},
      {"1_", R"(illegal number syntax: "1_")"},
      {"0x_", R"(illegal number syntax: "0x_")"},
      {"0x", R"(illegal number syntax: "0x")"},
      {"0b", R"(illegal number syntax: "0b")"},
      {"1_.5", R"(illegal number syntax: "1_.5")"},
      {"1e_5", R"(illegal number syntax: "1e_5")"},
      {"0x1.8", R"(illegal number syntax: "0x1.8")"},
      {"0o1.0", R"(illegal number syntax: "0o1.0")"},
      {"1e", R"(illegal number syntax: "1e")"},
      {"1e+", R"(illegal number syntax: "1e+")"},
      {"0x1p", R"(illegal number syntax: "0x1p")"},
      {"1e400", R"(illegal number syntax: "1e400")"},
      {"-1e400", R"(illegal number syntax: "-1e400")"},
      {"1e99999999999999999999", R"(illegal number syntax: "1e99999999999999999999")"},
      {"0x1p1024", R"(illegal number syntax: "0x1p1024")"},
      {"0x1.fffffffffffff8p1023", R"(illegal number syntax: "0x1.fffffffffffff8p1023")"},
      {"0x10i", R"(illegal number syntax: "0x10i")"},
      {"0b1i", R"(illegal number syntax: "0b1i")"},
      {"0x1FFFFFFFFFFFFFFFF", R"(illegal number syntax: "0x1FFFFFFFFFFFFFFFF")"},
      // Written like an integer, valid as a float, yet no valid integer.
      {"18446744073709551616", R"(integer overflow: "18446744073709551616")"},
      {"-9223372036854775809", R"(integer overflow: "-9223372036854775809")"},
      {"1_000_000_000_000_000_000_000", R"(integer overflow: "1_000_000_000_000_000_000_000")"},
      {"089", R"(integer overflow: "089")"},
      {"08", R"(integer overflow: "08")"},
      // Two-part complex numbers: shape first, then each part as a float.
      {"1+i", "syntax error scanning complex number"},
      {"+i+2i", "syntax error scanning complex number"},
      {"0b1+2i", "syntax error scanning complex number"},
      {"1+0o1i", "syntax error scanning complex number"},
      {"1i+2i", "syntax error scanning complex number"},
      {"0x1+2i", R"(cannot read "0x1" as a float: invalid syntax)"},
      {"1__0+2i", R"(cannot read "1__0" as a float: invalid syntax)"},
      {"1+1__0i", R"(cannot read "+1__0" as a float: invalid syntax)"},
      {"1+.i", R"(cannot read "+." as a float: invalid syntax)"},
      {"1e400-1e400i", R"(cannot read "1e400" as a float: value out of range)"},
      {"1-1e400i", R"(cannot read "-1e400" as a float: value out of range)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    const NumberResult result = readNumber(c.text);
    // This ASSERT stands in the test body, so a row that is wrongly accepted ends the whole test,
    // before the empty error could be dereferenced.
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, c.message);
  }
}

// A character constant reads as its code point. '\x41' is 4*16 + 1 and '\101' is 64 + 1, both 65.
// The escape '\xff' gives 255, whereas the raw byte 0xFF is invalid UTF-8 and gives U+FFFD.
TEST(CharConstantTest, Values) {
  const struct {
    std::string_view text;
    std::int64_t value;
  } cases[] = {
      {"'a'", 97},        {"'é'", 233},      {"'😀'", 0x1F600},     {"'\"'", 34},
      {R"('\'')", 39},    {R"('\\')", 92},   {R"('\a')", 7},       {R"('\b')", 8},
      {R"('\f')", 12},    {R"('\n')", 10},   {R"('\r')", 13},      {R"('\t')", 9},
      {R"('\v')", 11},    {R"('\x41')", 65}, {R"('\xff')", 255},   {R"('\101')", 65},
      {R"('\377')", 255}, {R"('\000')", 0},  {R"('\u00e9')", 233}, {R"('\U0010FFFF')", 0x10FFFF},
      {"'\xff'", 0xFFFD},  // an invalid byte reads as U+FFFD
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // One number fills the integer, unsigned and float columns, and complex stays absent. The cast
    // to unsigned keeps the value because no row is negative.
    expectReadings(readCharConstant(c.text), {c.text, c.value, static_cast<std::uint64_t>(c.value),
                                              static_cast<double>(c.value)});
  }
}

// An empty constant or a bad escape gives the short message; more than one character gives the
// message that repeats the text. '\400' is 256, too large for a byte, 8 is not an octal digit,
// U+D800 is a surrogate, and U+110000 is one past the last code point. A double quote may stand in
// a constant but may not be escaped there.
TEST(CharConstantTest, Rejections) {
  const ErrorCase cases[] = {
      {"''", "invalid syntax"},
      {R"('\"')", "invalid syntax"},
      {R"('\q')", "invalid syntax"},
      {R"('\x4')", "invalid syntax"},
      {R"('\xg0')", "invalid syntax"},
      {R"('\u12')", "invalid syntax"},
      {R"('\ud800')", "invalid syntax"},
      {R"('\U00110000')", "invalid syntax"},
      {R"('\400')", "invalid syntax"},
      {R"('\18')", "invalid syntax"},
      {"'ab'", "malformed character constant: 'ab'"},
      {R"('a\n')", R"(malformed character constant: 'a\n')"},
      {R"('\x41x')", R"(malformed character constant: '\x41x')"},
      {"'\xff\xfe'", "malformed character constant: '\xff\xfe'"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.text);
    const NumberResult result = readCharConstant(c.text);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, c.message);
  }
}

// The kind a literal evaluates to follows how it is written, not only which
// readings it has: 1.0 has an integer reading yet is a float.
TEST(NumberLiteralTest, ValueKindFollowsTheWriting) {
  using value::ValueKind;
  // The sign matters for hexadecimal: 0x1E is an Int, yet -0x1E is a Float. 'e' stays an Int
  // although its text contains an e, and 1+0i stays Complex although it has an integer reading.
  // The largest unsigned value has no signed reading, so it evaluates to Missing without an error
  // from the reader.
  const struct {
    std::string_view text;
    ValueKind kind;
  } cases[] = {
      {"1.0", ValueKind::Float},
      {"1e3", ValueKind::Float},
      {"0x1p4", ValueKind::Float},
      {"-0x1E", ValueKind::Float},
      {"0x1E", ValueKind::Int},
      {"0X1e", ValueKind::Int},
      {"-7", ValueKind::Int},
      {"'e'", ValueKind::Int},
      {"2i", ValueKind::Complex},
      {"1+0i", ValueKind::Complex},
      {"18446744073709551615", ValueKind::Missing},  // fails only when evaluated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The token kind is taken from the first character, an apostrophe meaning a character
    // constant, so a row's text must not be empty.
    const NumberResult result =
        readNumberToken({c.text[0] == '\'' ? TokenKind::CharConstant : TokenKind::Number, c.text});
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.literal.value().kind(), c.kind);
  }
  EXPECT_EQ(readNumber("0x1E").literal.value().asInt(), 30);
  EXPECT_EQ(readNumber("-0x1E").literal.value().asFloat(), -30.0);
}

TEST(NumberLiteralTest, TokenDispatch) {
  // Comparing the optional itself with 65 also fails when it is empty, so no separate presence
  // check is needed.
  EXPECT_EQ(readNumberToken({TokenKind::CharConstant, "'A'"}).literal.integer, 65);
  EXPECT_EQ(readNumberToken({TokenKind::Number, "0x41"}).literal.integer, 65);
  // The quoted form turns \t into one tab; the raw form on the next line keeps the backslash and
  // the t as two characters.
  EXPECT_EQ(readStringToken({TokenKind::String, R"("a\tb")"}).value, "a\tb");
  EXPECT_EQ(readStringToken({TokenKind::RawString, R"(`a\tb`)"}).value, R"(a\tb)");
}

// `text` includes the delimiters, `value` does not. Both views are built from C strings and would
// stop at a NUL byte, so a row can't contain one without an explicit length.
struct StringCase {
  std::string_view text;
  std::string_view value;
};

TEST(StringLiteralTest, QuotedValues) {
  const StringCase cases[] = {
      {R"("")", ""},
      {R"("abc")", "abc"},
      {R"("\a\b\f\n\r\t\v\\\"")", "\a\b\f\n\r\t\v\\\""},
      {"\"a\tb\x01\"", "a\tb\x01"},  // control characters may stand as themselves
      {R"("'")", "'"},
      {R"("\x41\101\u00e9\U0001F600")", "AAé😀"},
      // \x and octal escapes are single bytes, even when not UTF-8.
      {R"("\xff\377\xc3\xa9")", "\xff\xff\xc3\xa9"},
      // Invalid UTF-8 in the source becomes U+FFFD.
      {"\"a\xff\xc3\"", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\"é😀\"", "é😀"},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(format::quoted(c.text));
    const StringResult result = readQuotedString(c.text);
    ASSERT_FALSE(result.error) << *result.error;
    EXPECT_EQ(result.value, c.value);
  }
}

// The mirror of character constants: here \" is a valid escape and \' is not. A raw line break is
// refused although a raw tab is accepted. In the last text the backslash escapes the final quote,
// which leaves the string without an end.
TEST(StringLiteralTest, QuotedRejections) {
  for (const std::string_view text :
       {R"("\'")", R"("\q")", R"("\x4")", R"("\u00e")", R"("\ud800")", R"("\U00110000")",
        R"("\400")", R"("\8")", R"("a"b")", "\"a\nb\"", R"("\")"}) {
    SCOPED_TRACE(format::quoted(text));
    const StringResult result = readQuotedString(text);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(*result.error, "invalid syntax");
  }
}

// A carriage return is dropped with or without a line feed after it, as the last row shows.
// Backslashes and both kinds of quote stay as written.
TEST(StringLiteralTest, RawValuesLoseOnlyCarriageReturns) {
  const StringCase cases[] = {
      {"``", ""},
      {"`a\r\nb\r\n`", "a\nb\n"},
      {R"(`\n"'`)", R"(\n"')"},
      {"`\xff\r`", "\xff"},  // no validation
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(format::quoted(c.text));
    const StringResult result = readRawString(c.text);
    ASSERT_FALSE(result.error);
    EXPECT_EQ(result.value, c.value);
  }
}

}  // namespace
}  // namespace yamlgen::tmpl
