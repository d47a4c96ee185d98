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
  const Value view = Value::stringView(std::string_view(bytes).substr(6));
  const Value copy = view;
  EXPECT_EQ(copy.asString(), "world");
  EXPECT_EQ(copy.asString().data(), bytes.data() + 6);
  EXPECT_EQ(copy.kind(), ValueKind::String);
}

TEST(Value, MapKeysOutliveTheTextsTheyCameFrom) {
  std::vector<MapEntry> entries;
  {
    auto bytes = std::make_unique<std::string>("zone");
    entries.push_back({Value::stringView(*bytes), Value::integer(1)});
    entries.push_back({Value::string("tier"), Value::integer(2)});
  }
  const Value map = Value::map(std::move(entries));
  ASSERT_EQ(map.asMap().size(), 2u);
  EXPECT_EQ(map.asMap()[0].key.asString(), "tier");
  EXPECT_EQ(map.asMap()[1].key.toValue().asString(), "zone");
  EXPECT_EQ(map.find("zone")->asInt(), 1);
}

TEST(Value, ArenaValuesShareWithCountedOnes) {
  auto arena = std::make_unique<support::Arena>();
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
  EXPECT_EQ(Value::sliceOf(slice, 0, 1, 2).asList().items[0].asInt(), 2);
  EXPECT_EQ(key.asString(), "k");
  slice = Value();
  key = Value();
  arena.reset();
}

}  // namespace
}  // namespace yamlgen::value
