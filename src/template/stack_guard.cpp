#include "template/stack_guard.hpp"

#include <exception>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#ifdef _MSC_VER
#include <intrin.h>
#endif
#elif defined(__EMSCRIPTEN__)
#include <emscripten/stack.h>
#else
#include <pthread.h>
#endif

namespace yamlgen::tmpl {
namespace {

// What the engine thread hands back: an exception (only an allocation failure
// can escape the engine) is rethrown on the caller's side, where it would have
// surfaced without the extra thread.
struct StackJob {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void runJob(StackJob& job) {
  try {
    (*job.work)();
  } catch (...) {
    job.failure = std::current_exception();
  }
}

// The current frame's address, close enough to the stack pointer. The
// builtin sees the real stack even where a sanitizer moves locals elsewhere.
inline const char* currentStackPoint() {
#if defined(__GNUC__) || defined(__clang__)
  return static_cast<const char*>(__builtin_frame_address(0));
#else
  return static_cast<const char*>(_AddressOfReturnAddress());
#endif
}

#ifdef _WIN32

DWORD WINAPI jobThread(LPVOID arg) {
  runJob(*static_cast<StackJob*>(arg));
  return 0;
}

bool runOnLargeStack(StackJob& job) {
  HANDLE thread = CreateThread(nullptr, kEngineStackBytes, jobThread, &job,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

const char* lowestStackAddress() {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return reinterpret_cast<const char*>(low);
}

#elif defined(__EMSCRIPTEN__)

// WebAssembly in a page has one thread: the engine runs on the stack the
// module was linked with.
bool runOnLargeStack(StackJob&) {
  return false;
}

const char* lowestStackAddress() {
  return reinterpret_cast<const char*>(emscripten_stack_get_end());
}

#else

void* jobThread(void* arg) {
  runJob(*static_cast<StackJob*>(arg));
  return nullptr;
}

bool runOnLargeStack(StackJob& job) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attr, kEngineStackBytes) == 0 &&
                       pthread_create(&thread, &attr, jobThread, &job) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

const char* lowestStackAddress() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* base = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &base, &size) == 0;
  pthread_attr_destroy(&attr);
  return known ? static_cast<const char*>(base) : nullptr;
}

#endif

}  // namespace

void runWithLargeStack(const std::function<void()>& work) {
  StackJob job{&work, nullptr};
  if (!runOnLargeStack(job)) runJob(job);
  if (job.failure) std::rethrow_exception(job.failure);
}

StackGuard::StackGuard() : lowest_(lowestStackAddress()) {}

bool StackGuard::hasRoom() const {
  if (lowest_ == nullptr) return true;
  const char* here = currentStackPoint();
  // Stacks grow downwards on every platform we build for.
  return here > lowest_ && static_cast<std::size_t>(here - lowest_) > kReserveBytes;
}

}  // namespace yamlgen::tmpl
