#include "support/thread_stack.hpp"

namespace yamlgen::support {

// Where the system commits a thread's stack as it deepens (Windows, and
// WebAssembly's fixed stack), all of it counts as usable.
const char* stackUsableLowest() {
  return stackLowestAddress();
}

const char* extendStackTo(const char*) {
  return stackLowestAddress();
}

}  // namespace yamlgen::support
