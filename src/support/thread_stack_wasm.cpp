#include <emscripten/stack.h>

#include "support/thread_stack.hpp"

namespace yamlgen::support {

// WebAssembly in a page has one thread: the work runs on the stack the
// module was linked with, whatever size is asked for.
std::optional<std::string> runOnThreadWithStack(std::size_t, void (*work)(void*), void* context) {
  work(context);
  return std::nullopt;
}

const char* stackLowestAddress() {
  return reinterpret_cast<const char*>(emscripten_stack_get_end());
}

}  // namespace yamlgen::support
