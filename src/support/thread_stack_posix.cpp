#include <pthread.h>

#include <cstring>

#include "support/thread_stack.hpp"

namespace yamlgen::support {
namespace {

struct ThreadStart {
  void (*work)(void*);
  void* context;
};

void* threadMain(void* arg) {
  const auto* start = static_cast<const ThreadStart*>(arg);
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
