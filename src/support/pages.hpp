#pragma once
// Large blocks of memory straight from the system, in huge pages where it
// allows: touching fresh memory a small page at a time, and copying it as
// it grows, is what dominates building millions of values.

#include <cstddef>

namespace yamlgen::support {

// At least `bytes`, aligned for any object. Blocks under a megabyte come from
// the ordinary heap.
void* allocatePages(std::size_t bytes);
// Gives back a block from allocatePages(bytes).
void releasePages(void* block, std::size_t bytes) noexcept;
// A block of `newBytes` in place of `block` (from allocatePages(oldBytes),
// or null), keeping its first `usedBytes`. Where the system can move pages,
// nothing is copied.
void* resizePages(void* block, std::size_t oldBytes, std::size_t newBytes, std::size_t usedBytes);

// For containers that grow large, such as the stacks of a document builder.
template <typename T>
class PageAllocator {
 public:
  using value_type = T;

  PageAllocator() = default;
  template <typename U>
  explicit PageAllocator(const PageAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) { return static_cast<T*>(allocatePages(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept { releasePages(p, n * sizeof(T)); }

  friend bool operator==(const PageAllocator&, const PageAllocator&) { return true; }
};

}  // namespace yamlgen::support
