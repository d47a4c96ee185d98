// The directive language: joining, flags, width, precision, indexes, stars
// and every error form.

#include <string>

#include "format/formatter.hpp"
#include "format_test_support.hpp"
#include "value/default_form.hpp"

namespace yamlgen::format::testing {
namespace {

// Checks print, println and printf formatting against literal text and against each other. Most
// printf tables go through expectPrintf, which replays each case as a parsed plan, so one entry
// pins several paths. A bad directive does not fail the call but writes a %! form into the output,
// which is why error cases share tables with good ones.
std::string print(const std::vector<Value>& operands) {
  std::string out;
  formatPrint(out, operands);
  return out;
}

std::string println(const std::vector<Value>& operands) {
  std::string out;
  formatPrintln(out, operands);
  return out;
}

// A space needs a non-string on both sides: a, missing, 1 gives "a<nil> 1", with a gap after the
// nil but none after the a.
TEST(FormatPrint, SpacesOnlyBetweenNonStrings) {
  const struct {
    std::vector<Value> operands;
    std::string_view expected;
  } cases[] = {
      {{I(1), I(2)}, "1 2"},
      {{S("a"), I(1)}, "a1"},
      {{I(1), S("a")}, "1a"},
      {{S("a"), S("b")}, "ab"},
      {{I(1), Nil()}, "1 <nil>"},
      {{S("a"), Value::missing(), I(1)}, "a<nil> 1"},
      {{F(1.5), L({F(1), F(2)})}, "1.5 [1 2]"},
      {{B(97), B(98)}, "97 98"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(print(c.operands), c.expected);
  }
}

TEST(FormatPrintln, AlwaysSpacesAndEndsTheLine) {
  EXPECT_EQ(println({S("a"), I(1), S("b")}), "a 1 b\n");
  EXPECT_EQ(println({}), "\n");
  EXPECT_EQ(println({Nil(), S("x")}), "<nil> x\n");
}

// print and %v must agree with the default form actions write.
TEST(FormatPrint, MatchesTheDefaultForm) {
  const Value nested =
      L({I(1), Nil(), M({{"b", F(2)}, {"a", S("x")}}), L({T(true)}), C(0, -2), F(1e6), S("")});
  for (const Value& v : {nested, F(-0.0), F(5e-324), Value::absentMap(), B(7), C(1, 2)}) {
    // The expectation is computed, so this test shows agreement only; a change made to both sides
    // alike would pass here.
    const std::string expected = value::defaultForm(v);
    SCOPED_TRACE(expected);
    EXPECT_EQ(print({v}), expected);
    EXPECT_EQ(formatted("%v", {v}), expected);
  }
}

// Operands are not converted to suit a verb: the real 8080 fails under %d although it is whole.
// The error form names type and value, but nil has no type to name.
TEST(FormatPrintf, DirectiveExamples) {
  expectPrintf({
      {"port: %d", {F(8080)}, "port: %!d(float64=8080)"},
      {"%v", {F(8080)}, "8080"},
      {"%s", {I(5)}, "%!s(int=5)"},
      {"%d", {S("abc")}, "%!d(string=abc)"},
      {"%t", {I(1)}, "%!t(int=1)"},
      {"%d", {Nil()}, "%!d(<nil>)"},
      {"%v", {Nil()}, "<nil>"},
      {"%v", {Value::missing()}, "<nil>"},
      {"%z", {I(1)}, "%!z(int=1)"},
      {"%w", {S("a")}, "%!w(string=a)"},
      {"%+v", {I(5)}, "5"},
      {"%+d", {I(5)}, "+5"},
      {"%%", {}, "%"},
      {"%5%", {}, "%"},
      {"%d%%", {I(5)}, "5%"},
  });
}

// A trailing % takes no operand, so "100%" with one operand also reports it as extra. In "%*" the
// star has already consumed the 3, which leaves nothing to report.
TEST(FormatPrintf, MissingAndExtraOperands) {
  expectPrintf({
      {"%d %d", {I(1)}, "1 %!d(MISSING)"},
      {"%d", {I(1), I(2), S("a"), Nil()}, "1%!(EXTRA int=2, string=a, <nil>)"},
      {"x", {F(1.5), L({I(1)})}, "x%!(EXTRA float64=1.5, []interface {}=[1])"},
      // The report ignores the directive's flags.
      {"%+5d", {I(1), I(2)}, "   +1%!(EXTRA int=2)"},
      {"%", {}, "%!(NOVERB)"},
      {"100%", {I(1)}, "100%!(NOVERB)%!(EXTRA int=1)"},
      {"%-", {I(1)}, "%!(NOVERB)%!(EXTRA int=1)"},
      // A point with nothing after it is no precision, so it is the verb.
      {"%5.", {I(3)}, "%!.(int=    3)"},
      {"%.", {I(3)}, "%!.(int=3)"},
      {"%*", {I(3)}, "%!(NOVERB)"},
  });
}

// A directive without an index goes on from the previous one, so "%[2]d %d" prints operands 2 and
// 3. An index followed by a width, as in %[2]5d, is an error. In "%[2]*[1]d" the width 3 comes
// from operand 2 and the value 7 from operand 1, giving two spaces and a 7.
TEST(FormatPrintf, ArgumentIndexes) {
  expectPrintf({
      {"%[2]d %[1]d", {I(1), I(2)}, "2 1"},
      {"%[2]d %d", {I(1), I(2), I(3)}, "2 3"},
      // Indexes make surplus operands legitimate.
      {"%[1]d", {I(1), I(2)}, "1"},
      {"%[3]d", {I(1), I(2)}, "%!d(BADINDEX)"},
      {"%[0]d", {I(1)}, "%!d(BADINDEX)"},
      {"%[x]d", {I(1)}, "%!d(BADINDEX)"},
      {"%[]d", {I(1)}, "%!d(BADINDEX)"},
      {"%[-1]d", {I(1)}, "%!d(BADINDEX)"},
      {"%[2]5d", {I(1), I(2)}, "%!d(BADINDEX)"},
      {"%[2].2d", {I(1), I(2)}, "%!d(BADINDEX)"},
      {"%[2]*[1]d", {I(7), I(3)}, "  7"},
      {"%[1]*.[1]*[2]d", {I(3), I(5)}, "005"},
      {"%.[2]2d", {I(1), I(5)}, "05"},
      {"%[2]%d", {I(1), I(2)}, "%d"},
      // An unclosed or too short bracket consumes only the "[".
      {"%[1d", {I(1)}, "%!d(BADINDEX)"},
      {"%[1", {I(1)}, "%!(NOVERB)"},
      {"%[", {I(1)}, "%!(NOVERB)"},
      // An index past the number limit fails as an index, up to its "]".
      {"%[10000010]d", {I(1)}, "%!d(BADINDEX)"},
      {"%[1]d %[1]d %d", {I(4), I(5)}, "4 4 5"},
  });
}

// A star consumes its own operand before the value, even when it refuses it. A negative width
// means left-justified and cancels zero padding, so -5 and 3 under %0*d give a 3 and four spaces.
// A negative precision is refused instead, and the default of six digits applies.
TEST(FormatPrintf, StarWidthAndPrecision) {
  expectPrintf({
      {"%*d", {I(5), I(3)}, "    3"},
      {"%*d", {I(-5), I(3)}, "3    "},
      {"%0*d", {I(-5), I(3)}, "3    "},
      {"%*d", {F(5), I(3)}, "%!(BADWIDTH)3"},
      {"%*d", {B(3), I(3)}, "  3"},
      {"%*d", {I(1000001), I(3)}, "%!(BADWIDTH)3"},
      {"%*d", {I(-1000001), I(3)}, "%!(BADWIDTH)3"},
      {"%*d", {}, "%!(BADWIDTH)%!d(MISSING)"},
      {"%.*f", {I(-1), F(2)}, "%!(BADPREC)2.000000"},
      {"%.*f", {S("x"), F(2)}, "%!(BADPREC)2.000000"},
      {"%.*d", {I(3), I(7)}, "007"},
      {"%*.*s|", {I(-4), I(2), S("abc")}, "ab  |"},
  });
}

// Minus beats zero in either order, and plus beats space. Width counts characters, with an invalid
// byte as one: "é€" under %5s gets three spaces, although it is five bytes long.
TEST(FormatPrintf, ZeroAndMinusFlags) {
  expectPrintf({
      {"%-05d|", {I(42)}, "42   |"},
      {"%0-5d|", {I(42)}, "42   |"},
      {"%05s", {S("ab")}, "000ab"},
      {"%06t", {T(true)}, "00true"},
      {"%07v", {Nil()}, "00<nil>"},
      {"%6v", {Nil()}, " <nil>"},
      {"%-6v|", {Nil()}, "<nil> |"},
      {"%5s", {S("é€")}, "   é€"},
      {"%3s|", {S("\xff\xfe")}, " \xff\xfe|"},
      {"%#+- 0d", {I(1)}, "+1"},
  });
}

// Widths and precisions stop growing after 1000000: 10000009 is the largest
// number a format can write, and one more digit abandons the format.
TEST(FormatPrintf, NumberLimit) {
  // The limit is tested before a digit is added: 1000000 is not above it, so a final 9 still fits.
  // In 100000090 the last digit finds 10000009 already past the limit.
  EXPECT_EQ(formatted("%10000009d", {I(1)}).size(), 10000009u);
  EXPECT_EQ(formatted("%.10000009d", {I(1)}).size(), 10000009u);
  // Abandoning the format drops the literal | too, and the operand, never consumed, is then
  // reported as extra.
  EXPECT_EQ(formatted("%100000090d|", {I(1)}), "%!(NOVERB)%!(EXTRA int=1)");
  EXPECT_EQ(formatted("%.100000090d|", {I(1)}), "%!(NOVERB)%!(EXTRA int=1)");
  EXPECT_EQ(formatted("%1000000d", {I(1)}).size(), 1000000u);
  // A width taken from an operand may be at most 1000000, less than digits in the format can
  // reach.
  EXPECT_EQ(formatted("%*d", {I(1000000), I(1)}).size(), 1000000u);
}

// An invalid byte is consumed alone and shown as U+FFFD. The explicit lengths 3 and 11 keep the
// NUL, where a plain literal would be cut short.
TEST(FormatPrintf, VerbIsAWholeCharacter) {
  expectPrintf({
      {"%é", {I(1)}, "%!é(int=1)"},
      {"%\xff", {I(1)}, "%!\xEF\xBF\xBD(int=1)"},
      {"%\xff"
       "d",
       {I(1)},
       "%!\xEF\xBF\xBD(int=1)d"},
      {std::string_view("a%\0", 3), {I(1)}, std::string("a%!\0(int=1)", 11)},
  });
}

// One plan serves every call of its action, whatever operands each brings.
TEST(FormatPrintf, AFormatReadOnceServesEveryCall) {
  const std::vector<Value> operands = {I(7), S("x"), F(0.5)};
  for (std::string_view format : {"%5d|%-3s|%%|%x", "a%!", "%.2f %[1]d", "%*d", "%d%", ""}) {
    const PrintfPlan plan(format);
    // The same plan meets zero to three operands in turn, so missing and extra reports must be
    // worked out at each call, not fixed when the format is read.
    for (std::size_t count = 0; count <= operands.size(); ++count) {
      SCOPED_TRACE(std::string(format) + " with " + std::to_string(count) + " operands");
      const std::span<const Value> given(operands.data(), count);
      std::string expected;
      formatPrintf(expected, format, given);
      std::string planned = "kept ";
      plan.apply(planned, given);
      EXPECT_EQ(planned, "kept " + expected);
      if (plan.dynamic()) continue;
      // The same operands given by address, as the evaluator passes them.
      std::vector<const Value*> addresses;
      for (const Value& operand : given)
        addresses.push_back(&operand);
      std::string byAddress;
      plan.apply(byAddress, std::span<const Value* const>(addresses));
      EXPECT_EQ(byAddress, expected);
    }
  }
}

// A real or nil gives the %s error form inside the message, not its plain text.
TEST(FormatPrintf, PercentSFormForMessages) {
  const struct {
    Value value;
    std::string_view expected;
  } cases[] = {
      {S("a b"), "a b"},     {L({S("a"), S("b")}), "[a b]"},   {F(1.5), "%!s(float64=1.5)"},
      {Nil(), "%!s(<nil>)"}, {M({{"k", S("v")}}), "map[k:v]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    appendPercentSForm(out, c.value);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
}  // namespace yamlgen::format::testing
