// Room handed back to the arena is used again only when it was the last
// allocated; anything else would give out bytes that are still in use.

#include "support/arena.hpp"

#include <gtest/gtest.h>

namespace yamlgen::support {
namespace {

TEST(Arena, ReusesOnlyTheLastRoomGivenBack) {
  Arena arena;
  void* first = arena.allocate(40);
  void* last = arena.allocate(40);
  ASSERT_NE(first, last);

  arena.giveBack(first, 40);  // `last` follows it: kept
  void* after = arena.allocate(40);
  EXPECT_NE(after, first);
  EXPECT_NE(after, last);

  arena.giveBack(after, 40);  // the last: taken back and given out again
  EXPECT_EQ(arena.allocate(40), after);

  // The same, for room that opened a block of its own.
  void* large = arena.allocate(std::size_t{16} << 20);
  arena.giveBack(large, std::size_t{16} << 20);
  EXPECT_EQ(arena.allocate(100), large);
}

}  // namespace
}  // namespace yamlgen::support
