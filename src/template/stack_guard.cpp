#include "template/stack_guard.hpp"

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
  std::optional<std::string> refusal;
  for (std::size_t bytes = kPreferredEngineStackBytes; bytes >= kMinEngineStackBytes; bytes /= 2) {
    refusal = support::runOnThreadWithStack(bytes, runJob, &job);
    if (!refusal) break;
  }
  if (refusal) {
    return "failed to start the template engine: cannot reserve " +
           mebibytes(kMinEngineStackBytes) + " of stack: " + *refusal;
  }
  if (job.failure) std::rethrow_exception(job.failure);
  return std::nullopt;
}

StackGuard::StackGuard() : lowest_(support::stackLowestAddress()) {}

}  // namespace yamlgen::tmpl
