#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "support/thread_stack.hpp"

namespace yamlgen::support {
namespace {

// The top of the stack, which every run touches, stays in small pages, so a
// shallow run faults in only the few it uses. Below it the stack may take
// huge pages: deep recursion then faults its memory in 2 MiB at a time
// instead of 4 KiB, which on a virtual machine costs about as much as ten
// small faults. The stack is placed so that this top part ends on a huge
// page's boundary.
constexpr std::size_t kSmallPagedTopBytes = std::size_t{128} << 10;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Only the top of the stack is made writable at first; the rest is reserved
// (which costs address space, not memory) and made writable in steps as the
// engine's guard sees the stack deepen. A writable private page is charged
// to the system's commit limit whether or not it is ever touched, so a
// stack made writable whole would charge every run for the deepest one.
constexpr std::size_t kFirstUsableBytes = std::size_t{1} << 20;
constexpr std::size_t kUsableStepBytes = std::size_t{4} << 20;

// A thread's stack: `bytes` of memory above a guard page of `guardBytes`,
// reserved as the system's own thread stacks are, so that the same limits
// refuse it, and made writable from the top down.
class StackMapping {
 public:
  StackMapping(const StackMapping&) = delete;
  StackMapping& operator=(const StackMapping&) = delete;
  explicit StackMapping(std::size_t bytes) : bytes_(bytes) {}
  ~StackMapping() {
    if (base_ != nullptr) ::munmap(base_, guardBytes() + bytes_);
  }

  // 0, or the error of the system call that refused the stack.
  int map() {
    const std::size_t total = guardBytes() + bytes_;
    if (total < bytes_) return ENOMEM;
    // With a huge page to spare the stack can be placed; without it, it is
    // only reserved, as before.
    if (total + kHugePageBytes > total) base_ = mapPlaced(total);
    if (base_ == nullptr) base_ = mapAnywhere(total);
    if (base_ == nullptr) return errno;
    adviseHugePagesBelowTop();
    // Down to a huge page's boundary: a huge page only partly writable
    // would be faulted in small pages, and stay so once extended.
    const auto floor = reinterpret_cast<std::uintptr_t>(lowest());
    const std::uintptr_t top = floor + bytes_;
    const std::uintptr_t first = std::max(
        floor, (top - std::min(bytes_, kFirstUsableBytes)) / kHugePageBytes * kHugePageBytes);
    if (::mprotect(reinterpret_cast<char*>(first), top - first, PROT_READ | PROT_WRITE) != 0) {
      return errno;
    }
    usable_ = reinterpret_cast<char*>(first);
    return 0;
  }

  char* lowest() const { return base_ + guardBytes(); }
  std::size_t bytes() const { return bytes_; }
  char* usable() const { return usable_; }

  // Makes the stack writable down to `low` or a step further, whichever is
  // lower; 0, or the error of the refusal.
  int extendTo(const char* low) {
    const auto floor = reinterpret_cast<std::uintptr_t>(lowest());
    const auto current = reinterpret_cast<std::uintptr_t>(usable_);
    auto wanted = std::min(reinterpret_cast<std::uintptr_t>(low),
                           current > floor + kUsableStepBytes ? current - kUsableStepBytes : floor);
    // Whole huge pages, where the stack may use them.
    wanted = std::max(floor, wanted / kHugePageBytes * kHugePageBytes);
    if (wanted >= current) return 0;
    char* const start = reinterpret_cast<char*>(wanted);
    if (::mprotect(start, current - wanted, PROT_READ | PROT_WRITE) != 0) return errno;
    usable_ = start;
    return 0;
  }

 private:
  static std::size_t guardBytes() { return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)); }

  static char* mapAnywhere(std::size_t total) {
    void* memory =
        ::mmap(nullptr, total, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<char*>(memory);
  }

  // Maps a huge page more than needed and gives back the ends, so that the
  // top lies kSmallPagedTopBytes above a huge page's boundary.
  static char* mapPlaced(std::size_t total) {
    const std::size_t mapped = total + kHugePageBytes;
    char* const start = mapAnywhere(mapped);
    if (start == nullptr) return nullptr;
    const auto end = reinterpret_cast<std::uintptr_t>(start) + mapped;
    const std::uintptr_t top =
        (end - kSmallPagedTopBytes) / kHugePageBytes * kHugePageBytes + kSmallPagedTopBytes;
    char* const base = reinterpret_cast<char*>(top - total);
    if (base != start) ::munmap(start, static_cast<std::size_t>(base - start));
    if (top != end) ::munmap(reinterpret_cast<char*>(top), end - top);
    return base;
  }

  void adviseHugePagesBelowTop() const {
    const auto low = reinterpret_cast<std::uintptr_t>(lowest());
    const std::uintptr_t top = low + bytes_;
    if (bytes_ <= kSmallPagedTopBytes + 2 * kHugePageBytes) return;
    const std::uintptr_t start = (low + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    const std::uintptr_t end = (top - kSmallPagedTopBytes) / kHugePageBytes * kHugePageBytes;
    // Advice only: where it is refused, nothing changes.
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
  }

  std::size_t bytes_;
  char* base_ = nullptr;
  char* usable_ = nullptr;  // the lowest writable address
};

// The stack the calling thread runs on, when this file made it: the one
// piece of state a thread cannot be asked for, and only its own thread
// reads or changes it.
thread_local StackMapping* tOwnStack = nullptr;

struct ThreadStart {
  void (*work)(void*);
  void* context;
  StackMapping* stack;
};

void* threadMain(void* arg) {
  const auto* start = static_cast<const ThreadStart*>(arg);
  tOwnStack = start->stack;
  start->work(start->context);
  return nullptr;
}

}  // namespace

std::optional<std::string> runOnThreadWithStack(std::size_t stackBytes, void (*work)(void*),
                                                void* context) {
  StackMapping stack(stackBytes);
  // The system's own stacks report a refused reservation as EAGAIN.
  if (const int err = stack.map(); err != 0) return std::strerror(err == ENOMEM ? EAGAIN : err);
  pthread_attr_t attr;
  int err = pthread_attr_init(&attr);
  if (err != 0) return std::strerror(err);
  ThreadStart start{work, context, &stack};
  pthread_t thread;
  err = pthread_attr_setstack(&attr, stack.lowest(), stack.bytes());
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

const char* stackUsableLowest() {
  return tOwnStack != nullptr ? tOwnStack->usable() : stackLowestAddress();
}

const char* extendStackTo(const char* low) {
  if (tOwnStack == nullptr) return stackLowestAddress();
  // A refusal leaves the stack as it was, which the caller sees.
  (void)tOwnStack->extendTo(low);
  return tOwnStack->usable();
}

}  // namespace yamlgen::support
