#pragma once
// What deep recursion needs from the operating system: a thread with a
// stack of a chosen size, and where the calling thread's stack ends.

#include <cstddef>
#include <optional>
#include <string>

namespace yamlgen::support {

// Runs `work(context)` on a new thread whose stack may grow to `stackBytes`
// and waits for it to end. Returns the system's description of why no such
// thread could be started (most often: no room to reserve its stack).
std::optional<std::string> runOnThreadWithStack(std::size_t stackBytes, void (*work)(void*),
                                                void* context);

// The lowest address of the calling thread's stack (stacks grow downwards
// on every platform we build for); null when the system cannot tell.
const char* stackLowestAddress();

// A stack may be only reserved below the part in use, and made usable as
// it deepens, so that a deep stack is charged to the system's memory only
// when a run needs it. The lowest address usable now: stackLowestAddress()
// wherever the system itself grows the stack.
const char* stackUsableLowest();

// Makes the calling thread's stack usable down to at least `low` where it
// can (never below stackLowestAddress()), and returns the lowest address
// usable now, which stays higher than `low` when the system refuses.
const char* extendStackTo(const char* low);

}  // namespace yamlgen::support
