#include "value/arena.hpp"

#include <cstdint>
#include <new>

#if !defined(_WIN32)
#include <sys/mman.h>
#endif

namespace yamlgen::value {
namespace {

// Large enough that a big document needs few blocks, and a multiple of the
// 2 MiB huge page, which the system may then use: touching fresh memory a
// small page at a time is what dominates building millions of values.
constexpr std::size_t kBlockBytes = std::size_t{8} << 20;
constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kAlignment = alignof(std::max_align_t);

std::size_t roundUp(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

}  // namespace

Arena::~Arena() {
  for (const Block& block : blocks_) {
#if !defined(_WIN32)
    if (block.mapped) {
      ::munmap(block.base, block.size);
      continue;
    }
#endif
    ::operator delete(block.base);
  }
}

Arena::Block Arena::newBlock(std::size_t bytes) {
  const std::size_t size = roundUp(bytes < kBlockBytes ? kBlockBytes : bytes, kBlockBytes);
#if !defined(_WIN32)
  // Only whole huge pages can be huge, so the block starts on one: map a
  // huge page more than needed and give back the unaligned ends.
  const std::size_t mapped = size + kHugePageBytes;
  void* memory =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory != MAP_FAILED) {
    char* const start = static_cast<char*>(memory);
    char* const base =
        start + (kHugePageBytes - reinterpret_cast<std::uintptr_t>(start) % kHugePageBytes) %
                    kHugePageBytes;
    if (base != start) ::munmap(start, static_cast<std::size_t>(base - start));
    const std::size_t tail = static_cast<std::size_t>(start + mapped - (base + size));
    if (tail > 0) ::munmap(base + size, tail);
    ::madvise(base, size, MADV_HUGEPAGE);  // advice only: failure changes nothing
    return {base, size, true};
  }
#endif
  return {static_cast<char*>(::operator new(size)), size, false};
}

void* Arena::allocate(std::size_t bytes) {
  bytes = roundUp(bytes, kAlignment);
  if (static_cast<std::size_t>(end_ - next_) < bytes) {
    const Block block = newBlock(bytes);
    blocks_.push_back(block);
    next_ = block.base;
    end_ = block.base + block.size;
  }
  void* result = next_;
  next_ += bytes;
  return result;
}

}  // namespace yamlgen::value
