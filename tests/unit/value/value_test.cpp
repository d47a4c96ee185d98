// Ownership of the three kinds of storage a Value may sit in: counted heap
// objects, an arena, and bytes it merely views.

#include "value/value.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/arena.hpp"

namespace yamlgen::value {
namespace {

TEST(Value, ViewedTextSharesTheBytes) {
  const std::string bytes = "hello world";
  // "world" starts at byte 6. The view and its copy point into this string, which therefore has to
  // outlive them both.
  const Value view = Value::stringView(std::string_view(bytes).substr(6));
  const Value copy = view;
  EXPECT_EQ(copy.asString(), "world");
  EXPECT_EQ(copy.asString().data(), bytes.data() + 6);
  EXPECT_EQ(copy.kind(), ValueKind::String);
}

TEST(Value, MapKeysOutliveTheTextsTheyCameFrom) {
  std::vector<MapEntry> entries;
  {
    // This string is destroyed at the closing brace, before the map is built. The entry must have
    // its own hold on the text by then, or the map would sort and look up freed bytes.
    auto bytes = std::make_unique<std::string>("zone");
    entries.push_back({Value::stringView(*bytes), Value::integer(1)});
    entries.push_back({Value::string("tier"), Value::integer(2)});
  }
  const Value map = Value::map(std::move(entries));
  ASSERT_EQ(map.asMap().size(), 2u);
  // The entries went in as zone, tier and come out sorted by key.
  EXPECT_EQ(map.asMap()[0].key.asString(), "tier");
  EXPECT_EQ(map.asMap()[1].key.toValue().asString(), "zone");
  EXPECT_EQ(map.find("zone")->asInt(), 1);
}

// Lists of doubles hand out Floats, and slice like any list.
TEST(Value, ListsOfRealsReadAsFloats) {
  support::Arena arena;
  const double reals[] = {1.5, -2, 3};
  // Both builders run through the same checks, so reading and slicing must not depend on which one
  // supplied the doubles.
  for (const Value& list :
       {Value::listOfReals(reals, arena), Value::listViewingReals(reals, arena)}) {
    ASSERT_EQ(list.asList().items.size(), 3u);
    EXPECT_EQ(list.asList().items[1].kind(), ValueKind::Float);
    EXPECT_EQ(list.asList().items[1].asFloat(), -2.0);
    // The tail holds -2 and 3, and its own item 1 is the 3. The two offsets of 1 place last at
    // element 2 of the list.
    const Value tail = Value::sliceOf(list, 1, 3, 2);
    const Value last = Value::sliceOf(tail, 1, 2, 1);
    ASSERT_EQ(last.asList().items.size(), 1u);
    EXPECT_EQ(last.asList().items[0].asFloat(), 3.0);
    EXPECT_EQ(tail.asList().capacity, 2u);
    // The items sit in memory as plain doubles, so the pointer arithmetic has to step by double,
    // not by Value.
    EXPECT_EQ(static_cast<const double*>(last.asList().items.storage()),
              static_cast<const double*>(list.asList().items.storage()) + 2);
  }
  // listOfReals copies the numbers, so its storage differs from the array it was given.
  EXPECT_NE(Value::listOfReals(reals, arena).asList().items.storage(),
            static_cast<const void*>(reals));
}

TEST(Value, ArenaValuesShareWithCountedOnes) {
  auto arena = std::make_unique<support::Arena>();
  // These outlive the block below, where the vectors and the list handle end, so later reads show
  // that the slice and key depend on none of them.
  Value slice;
  Value key;
  {
    std::vector<Value> items{Value::string("a", *arena), Value::integer(2), Value::integer(3)};
    const Value list = Value::listFrom(items, *arena);
    slice = Value::sliceOf(list, 1, 3, 2);
    std::vector<MapEntry> entries{{Value::string("k", *arena), list}};
    key = Value::mapFrom(entries, *arena).asMap()[0].key.toValue();
  }
  // The slice and the key hold the arena's objects, which it frees, not they.
  EXPECT_EQ(slice.asList().items.size(), 2u);
  EXPECT_EQ(slice.asList().items[1].asInt(), 3);
  // Position 0 counts from the slice, which starts at the list's second item, hence 2.
  EXPECT_EQ(Value::sliceOf(slice, 0, 1, 2).asList().items[0].asInt(), 2);
  EXPECT_EQ(key.asString(), "k");
  // Both values let go before the arena is freed, so neither is left pointing into released
  // memory.
  slice = Value();
  key = Value();
  arena.reset();
}

}  // namespace
}  // namespace yamlgen::value
