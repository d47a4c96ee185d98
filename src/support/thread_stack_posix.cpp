#include <pthread.h>
#include <sys/mman.h>

#include <cstdint>
#include <cstring>

#include "support/thread_stack.hpp"

namespace yamlgen::support {
namespace {

struct ThreadStart {
  void (*work)(void*);
  void* context;
};

// Below its first megabyte, the stack may take huge pages: deep recursion
// then faults its memory in 2 MiB at a time instead of 4 KiB, while a
// shallow run never touches more than small pages.
constexpr std::size_t kSmallPagedTopBytes = std::size_t{1} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

void adviseHugePagesBelowTop() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return;
  void* base = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &base, &size) == 0;
  pthread_attr_destroy(&attr);
  if (!known || size <= kSmallPagedTopBytes + 2 * kHugePageBytes) return;
  const auto low = reinterpret_cast<std::uintptr_t>(base);
  const std::uintptr_t start = (low + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
  const std::uintptr_t end = (low + size - kSmallPagedTopBytes) / kHugePageBytes * kHugePageBytes;
  // Advice only: where it is refused, nothing changes.
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void* threadMain(void* arg) {
  const auto* start = static_cast<const ThreadStart*>(arg);
  adviseHugePagesBelowTop();
  start->work(start->context);
  return nullptr;
}

}  // namespace

std::optional<std::string> runOnThreadWithStack(std::size_t stackBytes, void (*work)(void*),
                                                void* context) {
  pthread_attr_t attr;
  int err = pthread_attr_init(&attr);
  if (err != 0) return std::strerror(err);
  ThreadStart start{work, context};
  pthread_t thread;
  err = pthread_attr_setstacksize(&attr, stackBytes);
  if (err == 0) err = pthread_create(&thread, &attr, threadMain, &start);
  pthread_attr_destroy(&attr);
  if (err != 0) return std::strerror(err);
  pthread_join(thread, nullptr);
  return std::nullopt;
}

const char* stackLowestAddress() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
  void* base = nullptr;
  std::size_t size = 0;
  const bool known = pthread_attr_getstack(&attr, &base, &size) == 0;
  pthread_attr_destroy(&attr);
  return known ? static_cast<const char*>(base) : nullptr;
}

}  // namespace yamlgen::support
