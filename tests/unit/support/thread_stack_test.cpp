// Threads with a stack of a chosen size.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "support/thread_stack.hpp"

namespace yamlgen::support {
namespace {

struct Seen {
  const char* lowest = nullptr;
  const char* firstUsable = nullptr;
  const char* extendedTo = nullptr;
  const char* here = nullptr;
};

void look(void* context) {
  auto& seen = *static_cast<Seen*>(context);
  seen.lowest = stackLowestAddress();
  seen.firstUsable = stackUsableLowest();
  // Extended on demand, the whole stack is writable down to its lowest byte.
  seen.extendedTo = extendStackTo(seen.lowest);
  if (seen.lowest != nullptr) *const_cast<volatile char*>(seen.lowest) = 1;
  seen.here = static_cast<const char*>(__builtin_frame_address(0));
}

TEST(ThreadStackTest, TheWorkRunsOnAStackOfTheSizeAskedFor) {
  for (const std::size_t bytes : {std::size_t{1} << 20, std::size_t{256} << 20}) {
    SCOPED_TRACE(bytes);
    Seen seen;
    EXPECT_EQ(runOnThreadWithStack(bytes, look, &seen), std::nullopt);
    ASSERT_NE(seen.lowest, nullptr);
    const auto room = static_cast<std::size_t>(seen.here - seen.lowest);
    EXPECT_GT(room, bytes - (std::size_t{64} << 10));
    EXPECT_LE(room, bytes);
    EXPECT_EQ(seen.extendedTo, seen.lowest);
  }
}

// Only the top of a large stack is usable at first: the rest is charged to
// the system's memory when the stack is extended into it.
TEST(ThreadStackTest, ALargeStackIsUsableFirstOnlyAtItsTop) {
  constexpr std::size_t kBytes = std::size_t{256} << 20;
  Seen seen;
  EXPECT_EQ(runOnThreadWithStack(kBytes, look, &seen), std::nullopt);
  ASSERT_NE(seen.lowest, nullptr);
  EXPECT_GT(seen.firstUsable, seen.lowest + kBytes / 2);
  EXPECT_LT(seen.firstUsable, seen.here);
}

// A stack the system grows by itself is usable whole.
TEST(ThreadStackTest, TheMainThreadsStackIsUsableWhole) {
  EXPECT_EQ(stackUsableLowest(), stackLowestAddress());
  EXPECT_EQ(extendStackTo(nullptr), stackLowestAddress());
}

TEST(ThreadStackTest, AStackThatCannotBeHadIsDescribed) {
  bool ran = false;
  const auto refusal = runOnThreadWithStack(
      std::size_t{1} << 62, [](void* context) { *static_cast<bool*>(context) = true; }, &ran);
  // The words the system's own thread stacks give.
  EXPECT_EQ(refusal, std::strerror(EAGAIN));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace yamlgen::support
