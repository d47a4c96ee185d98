#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <string_view>

#include "support/thread_stack.hpp"

namespace yamlgen::support {
namespace {

struct ThreadStart {
  void (*work)(void*);
  void* context;
};

// The system's reason in UTF-8, converted from its wide form: the ANSI
// form would pass through the code page. It ends the message's sentence,
// so its line break and final full stop are dropped.
std::string systemReason(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring_view text(buffer, buffer != nullptr ? length : 0);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  if (!text.empty() && text.back() == L'.') text.remove_suffix(1);
  std::string reason;
  const int units = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  if (bytes > 0) {
    reason.resize(static_cast<std::size_t>(bytes));
    WideCharToMultiByte(CP_UTF8, 0, text.data(), units, reason.data(), bytes, nullptr, nullptr);
  }
  if (buffer != nullptr) LocalFree(buffer);
  if (reason.empty()) reason = "system error " + std::to_string(code);
  return reason;
}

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
    return systemReason(GetLastError());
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
