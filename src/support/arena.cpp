/*
 * Gets page blocks for the inline bump allocator and releases them all in the destructor, adopted
 * ones included.
 */
#include "support/arena.hpp"

#include "support/pages.hpp"
#include "support/tuned_sizes.hpp"

namespace yamlgen::support {
namespace {

// Large enough that a big document needs few blocks, and a multiple of the
// 2 MiB huge page.
constexpr std::size_t kBlockBytes = tuned::kArenaBlockBytes;

std::size_t roundUp(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

}  // namespace

Arena::~Arena() {
  for (const Block& block : blocks_)
    releasePages(block.base, block.size);
}

Arena::Block Arena::newBlock(std::size_t bytes) {
  const std::size_t size = roundUp(bytes < kBlockBytes ? kBlockBytes : bytes, kBlockBytes);
  return {static_cast<char*>(allocatePages(size)), size};
}

void Arena::adopt(void* block, std::size_t bytes) {
  blocks_.push_back({static_cast<char*>(block), bytes});
}

// Whatever was left of the previous block stays unused until the arena dies.
void Arena::startBlock(std::size_t bytes) {
  const Block block = newBlock(bytes);
  blocks_.push_back(block);
  next_ = block.base;
  end_ = block.base + block.size;
}

bool Arena::giveBack(void* at, std::size_t bytes) {
  // Rounds as allocate did, so with 16-byte alignment a 10-byte request matches only if next_ is
  // 16 past its start.
  if (static_cast<char*>(at) + aligned(bytes) != next_) return false;
  next_ = static_cast<char*>(at);
  return true;
}

}  // namespace yamlgen::support
