#pragma once
// Parsing and executing recurse once per nesting level of the template.
// The engine runs on a thread with a large dedicated stack, and a guard
// turns an exhausted stack into an error instead of a crash.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace yamlgen::tmpl {

// The engine's stack is only reserved; pages are committed as it reaches
// them. The first try asks for room to spare, since unoptimised and
// sanitised builds use far larger frames. Under an address-space limit the
// request is halved step by step, down to about four times what an
// optimised build needs at the language's limits: 100,000 nested template
// calls take 33 MiB, 100,000 nested ifs 31 MiB, 10,000 nested parentheses
// 13 MiB.
// 4 GiB where addresses allow, 1 GiB in a 32-bit address space.
inline constexpr std::size_t kPreferredEngineStackBytes = std::size_t{4}
                                                          << (sizeof(void*) >= 8 ? 30 : 28);
inline constexpr std::size_t kMinEngineStackBytes = std::size_t{128} << 20;

// Runs `work` to completion on a thread with the engine's stack. When no
// such thread can be started, `work` does not run and the message says why.
std::optional<std::string> runWithLargeStack(const std::function<void()>& work);

// Tells whether the calling thread still has a safety reserve of stack left.
// Made once per parse or execution on the thread that runs it; it reads the
// thread's stack bounds from the system.
class StackGuard {
 public:
  static constexpr std::size_t kReserveBytes = std::size_t{256} << 10;
  StackGuard();
  // Inline: it is asked at every action that calls and every nesting level.
  bool hasRoom() const {
    if (lowest_ == nullptr) return true;
    // The builtin sees the real stack even where a sanitizer moves locals
    // elsewhere.
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    return here > lowest_ && static_cast<std::size_t>(here - lowest_) > kReserveBytes;
  }

 private:
  const char* lowest_ = nullptr;  // null when the bounds are unknown
};

}  // namespace yamlgen::tmpl
