#pragma once
// Parsing and executing recurse once per nesting level of the template.
// The engine runs on a thread with a large dedicated stack, and a guard
// turns an exhausted stack into an error instead of a crash.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace yamlgen::tmpl {

// The engine's stack is reserved whole, one size for every run, and made
// usable as the guard sees it deepen (see support/thread_stack.hpp): a
// shallow run is charged for little, and more address space never takes
// room from the heap, since the stack asks for the same in any case.
// An optimised build needs, at the language's limits, 33 MiB for 100,000
// nested template calls, 31 MiB for 100,000 nested ifs and 13 MiB for
// 10,000 nested parentheses: 128 MiB leaves room to spare. Unoptimised and
// sanitised builds use far larger frames: they reserve 4 GiB (1 GiB in a
// 32-bit address space), which costs them nothing until it is used.
#if defined(__SANITIZE_ADDRESS__)
#define YAMLGEN_LARGE_FRAMES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define YAMLGEN_LARGE_FRAMES 1
#endif
#endif
#if !defined(YAMLGEN_LARGE_FRAMES) && !defined(__OPTIMIZE__)
#define YAMLGEN_LARGE_FRAMES 1
#endif
#ifdef YAMLGEN_LARGE_FRAMES
inline constexpr std::size_t kEngineStackBytes = std::size_t{4} << (sizeof(void*) >= 8 ? 30 : 28);
#else
inline constexpr std::size_t kEngineStackBytes = std::size_t{128} << 20;
#endif
#undef YAMLGEN_LARGE_FRAMES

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
    if (usable_ == nullptr) return true;
    // The builtin sees the real stack even where a sanitizer moves locals
    // elsewhere.
    const char* here = static_cast<const char*>(__builtin_frame_address(0));
    if (here > usable_ && static_cast<std::size_t>(here - usable_) > kReserveBytes) return true;
    return extendBelow(here);
  }

 private:
  // Asks for more of the stack to be made usable below `here`; true when
  // the reserve is then there.
  bool extendBelow(const char* here) const;

  // The lowest address usable now, as far as this guard knows (null when
  // the bounds are unknown). Extending the stack lowers it.
  mutable const char* usable_ = nullptr;
};

}  // namespace yamlgen::tmpl
