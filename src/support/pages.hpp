#pragma once
// Large blocks of memory straight from the system, in huge pages where it
// allows: touching fresh memory a small page at a time, and copying it as
// it grows, is what dominates building millions of values.

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "support/tuned_sizes.hpp"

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

// A stack of plain items that grows in pages from the system, which a large
// one moves rather than copies; its block can be handed over whole.
template <typename T>
class PageStack {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  PageStack() = default;
  PageStack(const PageStack&) = delete;
  PageStack& operator=(const PageStack&) = delete;
  ~PageStack() {
    if (data_ != nullptr) releasePages(data_, capacity_ * sizeof(T));
  }

  std::size_t size() const { return size_; }
  const T* data() const { return data_; }
  void push(T item) {
    if (size_ == capacity_) grow();
    data_[size_++] = item;
  }
  // Drops the items from `size` on.
  void cut(std::size_t size) { size_ = size; }

  struct Block {
    T* data;
    std::size_t bytes;  // for releasePages
  };
  // Gives up the block that holds the items, trimmed to them, leaving the
  // stack empty. Only for a stack of at least kMinBlockItems.
  Block release() {
    const std::size_t bytes = size_ * sizeof(T);
    data_ = static_cast<T*>(resizePages(data_, capacity_ * sizeof(T), bytes, bytes));
    const Block block{data_, bytes};
    data_ = nullptr;
    size_ = capacity_ = 0;
    return block;
  }
  // The least that release() hands over: smaller blocks come from the heap.
  static constexpr std::size_t kMinBlockItems =
      std::max<std::size_t>(1, tuned::kPageStackMinBlockBytes / sizeof(T));

 private:
  void grow() {
    const std::size_t capacity = capacity_ == 0 ? tuned::kPageStackFirstItems : 2 * capacity_;
    data_ = static_cast<T*>(
        resizePages(data_, capacity_ * sizeof(T), capacity * sizeof(T), size_ * sizeof(T)));
    capacity_ = capacity;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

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
