#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <system_error>

#include "support/thread_stack.hpp"

namespace yamlgen::support {
namespace {

struct ThreadStart {
  void (*work)(void*);
  void* context;
};

DWORD WINAPI threadMain(LPVOID arg) {
  const auto* start = static_cast<const ThreadStart*>(arg);
  start->work(start->context);
  return 0;
}

}  // namespace

std::optional<std::string> runOnThreadWithStack(std::size_t stackBytes, void (*work)(void*),
                                                void* context) {
  ThreadStart start{work, context};
  // Only reserved: pages are committed as the stack reaches them.
  HANDLE thread = CreateThread(nullptr, stackBytes, threadMain, &start,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    return std::system_category().message(static_cast<int>(GetLastError()));
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return std::nullopt;
}

const char* stackLowestAddress() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return reinterpret_cast<const char*>(low);
}

}  // namespace yamlgen::support
