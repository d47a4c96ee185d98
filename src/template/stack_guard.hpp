#pragma once
// Parsing and executing recurse once per nesting level of the template.
// The engine runs on a thread with a large dedicated stack, and a guard
// turns an exhausted stack into an error instead of a crash.

#include <cstddef>
#include <functional>

namespace yamlgen::tmpl {

// Enough for 100,000 nested template calls or control structures with room
// to spare; only the pages actually touched are ever committed.
inline constexpr std::size_t kEngineStackBytes = std::size_t{4} << 30;

// Runs `work` to completion on a thread whose stack is kEngineStackBytes
// (falls back to the calling thread when no such thread can be made).
void runWithLargeStack(const std::function<void()>& work);

// True while the current thread still has `reserve` bytes of stack left
// below the point where it was armed. Unarmed threads always have room.
class StackGuard {
 public:
  static constexpr std::size_t kReserveBytes = std::size_t{1} << 20;
  // Arms the guard for the calling thread; `available` is how many bytes of
  // stack the thread may use from here on.
  static void arm(std::size_t available);
  static bool hasRoom();
};

}  // namespace yamlgen::tmpl
