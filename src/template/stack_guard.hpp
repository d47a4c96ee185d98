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

// Tells whether the calling thread still has a safety reserve of stack left.
// Made once per parse or execution on the thread that runs it; it reads the
// thread's stack bounds from the system.
class StackGuard {
 public:
  static constexpr std::size_t kReserveBytes = std::size_t{256} << 10;
  StackGuard();
  bool hasRoom() const;

 private:
  const char* lowest_ = nullptr;  // null when the bounds are unknown
};

}  // namespace yamlgen::tmpl
