/*
 * Checks how values turn into text and type names, and how maps, lists and slots behave
 * underneath. Small helpers build string and float values, and tables of them go through
 * defaultForm and typeName for comparison with exact text. The later tests read values back
 * through lookups, storage pointers and identity, and use defaultForm again to show what a slice
 * or a copied list holds.
 */
#include "value/default_form.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "value/value.hpp"

namespace yamlgen::value {
namespace {

Value str(std::string_view s) {
  return Value::string(s);
}
Value num(double d) {
  return Value::real(d);
}

TEST(FloatDefaultForm, ShortestDigitsAndLayout) {
  const struct {
    double value;
    // The digits are the fewest that read back as the same double. Plain layout holds from 0.0001
    // up to just below 1e6, so 999999.5 stays plain while 1e6 becomes 1e+06. The exponent carries
    // a sign and at least two digits, and negative zero keeps its minus.
    const char* text;
  } cases[] = {
      {1e6, "1e+06"},
      {123456, "123456"},
      {1234567, "1.234567e+06"},
      {0.0001, "0.0001"},
      {0.00001, "1e-05"},
      {1e21, "1e+21"},
      {1e100, "1e+100"},
      {8080, "8080"},
      {1.5, "1.5"},
      {-2.25, "-2.25"},
      {0.1, "0.1"},
      {100, "100"},
      {123456789, "1.23456789e+08"},
      {9007199254740994.0, "9.007199254740994e+15"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {18446744073709551616.0, "1.8446744073709552e+19"},
      {0.0, "0"},
      {-0.0, "-0"},
      {999999, "999999"},
      {-999999, "-999999"},
      {-1e6, "-1e+06"},
      {999999.5, "999999.5"},
      {0.000123, "0.000123"},
      {std::nan(""), "NaN"},
      {std::numeric_limits<double>::infinity(), "+Inf"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(defaultForm(num(c.value)), c.text);
  }
}

TEST(DefaultForm, ScalarsAndTypeNames) {
  const struct {
    Value value;
    const char* text;
    // The text alone does not tell kinds apart: the float 1 prints without a decimal point, and an
    // absent map prints like an empty one. The type name is therefore checked beside it.
    const char* type;
  } cases[] = {
      {Value::boolean(true), "true", "bool"},
      {Value::integer(-42), "-42", "int"},
      {Value::integer(INT64_MIN), "-9223372036854775808", "int"},
      {Value::byte(97), "97", "uint8"},
      {num(1), "1", "float64"},
      {Value::complex(1, 2), "(1+2i)", "complex128"},
      {Value::complex(0, -2), "(0-2i)", "complex128"},
      {str("a b\n"), "a b\n", "string"},
      {Value::nil(), "<nil>", "<nil>"},
      {Value::list({}), "[]", "[]interface {}"},
      {Value::map({}), "map[]", "map[string]interface {}"},
      {Value::absentMap(), "map[]", "map[string]interface {}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(defaultForm(c.value), c.text);
    EXPECT_EQ(typeName(c.value), c.type);
  }
}

TEST(DefaultForm, ContainersNestAndMapsSortKeysByBytes) {
  // [1, null, {"b": 2, "a": "x"}, [true]]
  const Value list =
      Value::list({num(1), Value::nil(), Value::map({{str("b"), num(2)}, {str("a"), str("x")}}),
                   Value::list({Value::boolean(true)})});
  // The map was given b before a, yet prints a first. Strings appear without quotes at each depth.
  EXPECT_EQ(defaultForm(list), "[1 <nil> map[a:x b:2] [true]]");

  // Keys compare as bytes, not as numbers or letters regardless of case: "10" precedes "9" because
  // 0x31 < 0x39, "B" (0x42) precedes "a" (0x61), and the key starting with 0xC3 comes last.
  const Value keys = Value::map({{str("b"), num(1)},
                                 {str("a"), num(2)},
                                 {str("B"), num(3)},
                                 {str("10"), num(4)},
                                 {str("9"), num(5)},
                                 {str("\xc3\xa9"), num(6)},
                                 {str(""), num(7)}});
  EXPECT_EQ(defaultForm(keys), "map[:7 10:4 9:5 B:3 a:2 b:1 \xc3\xa9:6]");
  EXPECT_EQ(defaultForm(Value::list({str(""), str("a")})), "[ a]");
}

TEST(MapValue, RepeatedKeyKeepsLastAndLookupIsExact) {
  // The second "k" replaces the first, so its value is 3, and "K" remains a separate key, leaving
  // two entries.
  const Value m = Value::map({{str("k"), num(1)}, {str("K"), num(2)}, {str("k"), num(3)}});
  ASSERT_EQ(m.asMap().size(), 2u);
  // ASSERT ends the test on a null result, which the next line would dereference.
  ASSERT_NE(m.find("k"), nullptr);
  EXPECT_EQ(m.find("k")->asFloat(), 3);
  EXPECT_EQ(m.find("missing"), nullptr);
  EXPECT_EQ(Value::absentMap().find("k"), nullptr);
}

TEST(ListValue, SlicesShareStorageAndCopiesShareContents) {
  const Value list = Value::list({num(1), num(2), num(3), num(4)});
  // Items 1 up to but not including 3 are taken. The capacity of 3 reaches from the slice's start
  // to the end of the four-item list.
  const Value middle = Value::sliceOf(list, 1, 3, 3);
  EXPECT_EQ(defaultForm(middle), "[2 3]");
  EXPECT_EQ(middle.asList().capacity, 3u);
  const Value inner = Value::sliceOf(middle, 1, 2, 2);
  EXPECT_EQ(defaultForm(inner), "[3]");
  // Offsets add up through nested slices: 1 into the list and 1 more into middle puts inner at
  // element 2 of the original storage.
  EXPECT_EQ(static_cast<const Value*>(inner.asList().items.storage()),
            static_cast<const Value*>(list.asList().items.storage()) + 2);

  Value copy = list;
  EXPECT_EQ(copy.identity(), list.identity());
  copy = Value::integer(1);  // the original stays intact
  EXPECT_EQ(defaultForm(list), "[1 2 3 4]");
}

TEST(SlotValue, FlagDoesNotChangeTheValue) {
  // The flag sits beside the text, so asString still works on a slot, and unslotted gives a value
  // without the flag.
  const Value slot = str("x").asSlot();
  EXPECT_TRUE(slot.isSlot());
  EXPECT_EQ(slot.asString(), "x");
  EXPECT_FALSE(slot.unslotted().isSlot());
}

}  // namespace
}  // namespace yamlgen::value
