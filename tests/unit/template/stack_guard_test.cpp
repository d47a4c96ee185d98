// The engine's thread and the guard that keeps recursion off the end of a
// stack.

#include <gtest/gtest.h>

#include <cstddef>
#include <stdexcept>
#include <thread>

#include "template/stack_guard.hpp"

namespace yamlgen::tmpl {
namespace {

// Recurses with a frame of about a kilobyte while the guard allows it, to at
// most `limit` levels; returns the depth reached.
std::size_t descend(const StackGuard& guard, std::size_t depth, std::size_t limit) {
  volatile char frame[1024];
  frame[0] = 1;
  if (depth == limit || !guard.hasRoom()) return depth;
  const std::size_t reached = descend(guard, depth + 1, limit);
  frame[1] = frame[0];  // the frame stays in use across the call: no tail call
  return reached;
}

TEST(StackGuardTest, TheEngineThreadHasALargeStack) {
  std::thread::id caller = std::this_thread::get_id();
  std::thread::id worker;
  std::size_t reached = 0;
  constexpr std::size_t kLevels = 64 * 1024;  // some 64 MiB, far beyond a default stack
  const auto refusal = runWithLargeStack([&] {
    worker = std::this_thread::get_id();
    const StackGuard guard;
    reached = descend(guard, 0, kLevels);
  });
  EXPECT_EQ(refusal, std::nullopt);
  EXPECT_NE(worker, caller);
  EXPECT_EQ(reached, kLevels);
}

// The engine's stack is made usable as it deepens: the guard lets a descent
// use nearly all of it, and stops it before the end.
TEST(StackGuardTest, TheEngineStackIsUsableToNearItsEnd) {
  std::size_t reached = 0;
  constexpr std::size_t kUnlimited = std::size_t{1} << 30;
  const auto refusal = runWithLargeStack([&] {
    const StackGuard guard;
    reached = descend(guard, 0, kUnlimited);
  });
  EXPECT_EQ(refusal, std::nullopt);
  EXPECT_LT(reached, kUnlimited);
  EXPECT_GT(reached * 1024, kEngineStackBytes / 4 * 3);
}

// On an ordinary stack the guard stops the descent well before a crash.
TEST(StackGuardTest, StopsBeforeTheEndOfAnOrdinaryStack) {
  const StackGuard guard;
  EXPECT_TRUE(guard.hasRoom());
  const std::size_t reached = descend(guard, 0, std::size_t{1} << 30);
  EXPECT_GT(reached, 0u);
  EXPECT_LT(reached, std::size_t{1} << 30);
}

TEST(StackGuardTest, ExceptionsReachTheCaller) {
  EXPECT_THROW(runWithLargeStack([] { throw std::runtime_error("out of memory"); }),
               std::runtime_error);
}

}  // namespace
}  // namespace yamlgen::tmpl
