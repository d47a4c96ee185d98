#include "template/stack_guard.hpp"

#include <cstdint>
#include <exception>

#include "support/thread_stack.hpp"

namespace yamlgen::tmpl {
namespace {

// What the engine thread hands back: an exception (only an allocation failure
// can escape the engine) is rethrown on the caller's side, where it would have
// surfaced without the extra thread.
struct StackJob {
  const std::function<void()>* work;
  std::exception_ptr failure;
};

void runJob(void* context) {
  auto& job = *static_cast<StackJob*>(context);
  try {
    (*job.work)();
  } catch (...) {
    job.failure = std::current_exception();
  }
}

std::string mebibytes(std::size_t bytes) {
  return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

std::optional<std::string> runWithLargeStack(const std::function<void()>& work) {
  StackJob job{&work, nullptr};
  if (auto refusal = support::runOnThreadWithStack(kEngineStackBytes, runJob, &job)) {
    return "failed to start the template engine: cannot reserve " + mebibytes(kEngineStackBytes) +
           " of stack: " + *refusal;
  }
  if (job.failure) std::rethrow_exception(job.failure);
  return std::nullopt;
}

StackGuard::StackGuard() : usable_(support::stackUsableLowest()) {}

bool StackGuard::extendBelow(const char* here) const {
  // Twice the reserve, so that the next ask is not at once another; the
  // system makes a larger step usable, and nothing below the stack's end.
  const auto low = reinterpret_cast<std::uintptr_t>(here) - 2 * kReserveBytes;
  usable_ = support::extendStackTo(reinterpret_cast<const char*>(low));
  return here > usable_ && static_cast<std::size_t>(here - usable_) > kReserveBytes;
}

}  // namespace yamlgen::tmpl
