// The value checker finds each fault it names, and passes values of every kind.

#include "value/value_check.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/arena.hpp"

namespace yamlgen::value {
namespace {

TEST(ValueCheck, PassesWellFormedValues) {
  support::Arena arena;
  // Negative zero is finite, so it must not trip the check on numbers.
  const double reals[] = {1.5, -0.0};
  const Value values[] = {
      Value::map({{Value::string("b"), Value::list({Value::integer(1), Value::nil()})},
                  {Value::string("a"), Value::string("t\xC3\xA9xt")}}),
      Value::listOfReals(reals, arena), Value::absentMap(), Value::missing(),
      Value::sliceOf(Value::list({Value::integer(1), Value::integer(2), Value::integer(3)}), 1, 2,
                     2)};
  for (const Value& v : values)
    EXPECT_EQ(checkValue(v), "");
}

TEST(ValueCheck, FindsEachFault) {
  const struct {
    Value value;
    // The message leads with the place of the fault: a zero-based index for a list item, or the
    // quoted key for a map value. A key that is itself invalid is reported without that prefix.
    std::string fault;
  } cases[] = {
      {Value::list({Value::string("ok"), Value::string("\xFF")}), "item 1: a text not valid UTF-8"},
      {Value::map({{Value::string("k"), Value::real(std::numeric_limits<double>::infinity())}}),
       "key \"k\": a number not finite"},
      {Value::map({{Value::string("\xC3"), Value::nil()}}), "a text not valid UTF-8"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(checkValue(c.value), c.fault);
  // Takes the same bad byte that the first row reports, now with the text check switched off.
  EXPECT_EQ(checkValue(Value::string("\xFF"), {.validText = false}), "");
}

#ifdef NDEBUG
// Where assertions are live the map builders themselves refuse such entries.
TEST(ValueCheck, FindsKeysOutOfOrder) {
  support::Arena arena;
  // Unlike Value::map, which sorts its entries, mapFromSorted relies on the caller's order.
  std::vector<MapEntry> unsorted{{Value::string("b"), Value::integer(1)},
                                 {Value::string("a"), Value::integer(2)}};
  // Keys must strictly increase, so equal neighbours are a fault too. In both cases the message
  // names the second entry's key, where the order breaks.
  std::vector<MapEntry> repeated{{Value::string("a"), Value::integer(1)},
                                 {Value::string("a"), Value::integer(2)}};
  EXPECT_EQ(checkValue(Value::mapFromSorted(unsorted, arena)),
            "keys not sorted or repeated at \"a\"");
  EXPECT_EQ(checkValue(Value::mapFromSorted(repeated, arena)),
            "keys not sorted or repeated at \"a\"");
}
#endif

TEST(ValueCheck, SameValueLooksPastStorage) {
  support::Arena arena;
  const double reals[] = {1, 2};
  // One list is built from an array of doubles and the other from separate Values, yet they
  // compare equal item by item.
  EXPECT_TRUE(
      sameValue(Value::listOfReals(reals, arena), Value::list({Value::real(1), Value::real(2)})));
  // The == operator treats the two zeros as equal, so sameValue has to look at the sign as well.
  EXPECT_FALSE(sameValue(Value::real(0.0), Value::real(-0.0)));
  // The kind counts as part of the value, even when the numbers agree.
  EXPECT_FALSE(sameValue(Value::integer(1), Value::real(1)));
  EXPECT_FALSE(sameValue(Value::map({{Value::string("a"), Value::nil()}}),
                         Value::map({{Value::string("b"), Value::nil()}})));
  EXPECT_TRUE(sameValue(Value::stringView("x"), Value::string("x")));
}

}  // namespace
}  // namespace yamlgen::value
