#pragma once
// Storage for values that live as long as the run, such as everything read
// from the JSON document: carved out of large blocks and released all at
// once, so building them costs a pointer bump and dropping them costs
// nothing per value.

#include <cstddef>
#include <vector>

namespace yamlgen::support {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // `bytes` of storage aligned for any value object; never null. Inline:
  // a JSON document allocates for every container it holds.
  void* allocate(std::size_t bytes) {
    bytes = aligned(bytes);
    if (static_cast<std::size_t>(end_ - next_) < bytes) startBlock(bytes);
    void* result = next_;
    next_ += bytes;
    return result;
  }
  // Hands back `bytes` at `at`, from allocate(bytes), when nothing was
  // allocated after them, and says whether it did; otherwise they stay
  // with the caller.
  bool giveBack(void* at, std::size_t bytes);
  // Takes over `block`, from allocatePages(bytes) or resizePages(..., bytes,
  // ...), to release it with everything else.
  void adopt(void* block, std::size_t bytes);

 private:
  struct Block {
    char* base;
    std::size_t size;
  };
  static constexpr std::size_t kAlignment = alignof(std::max_align_t);
  static std::size_t aligned(std::size_t bytes) {
    return (bytes + kAlignment - 1) / kAlignment * kAlignment;
  }
  Block newBlock(std::size_t bytes);
  // Starts a new block with room for at least `bytes`.
  void startBlock(std::size_t bytes);

  std::vector<Block> blocks_;
  char* next_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace yamlgen::support
