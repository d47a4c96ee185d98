#include "support/pages.hpp"

#include <cstdint>
#include <cstring>
#include <new>

// Large blocks are mapped from the system, except on Windows and in
// WebAssembly, which has no virtual memory (its emulated mmap cannot give
// back part of a mapping).
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#define YAMLGEN_MAPPED_PAGES 1
#include <sys/mman.h>
#endif

namespace yamlgen::support {

#ifdef YAMLGEN_MAPPED_PAGES
namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
constexpr std::size_t kMinMappedBytes = std::size_t{1} << 20;

// Only whole huge pages can be huge, so the block starts on one: map a huge
// page more than needed and give back the unaligned ends. Null on failure.
void* mapAligned(std::size_t bytes) {
  const std::size_t mapped = bytes + kHugePageBytes;
  void* memory =
      ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return nullptr;
  char* const start = static_cast<char*>(memory);
  const std::size_t misalignment = reinterpret_cast<std::uintptr_t>(start) % kHugePageBytes;
  char* const base = start + (misalignment == 0 ? 0 : kHugePageBytes - misalignment);
  if (base != start) ::munmap(start, static_cast<std::size_t>(base - start));
  const std::size_t tail = static_cast<std::size_t>(start + mapped - (base + bytes));
  if (tail > 0) ::munmap(base + bytes, tail);
  ::madvise(base, bytes, MADV_HUGEPAGE);  // advice only: failure changes nothing
  return base;
}

}  // namespace
#endif

// Out of memory is reported as the ordinary heap reports it.
void* allocatePages(std::size_t bytes) {
#ifdef YAMLGEN_MAPPED_PAGES
  if (bytes >= kMinMappedBytes) {
    void* block = mapAligned(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
#endif
  return ::operator new(bytes);
}

void releasePages(void* block, [[maybe_unused]] std::size_t bytes) noexcept {
#ifdef YAMLGEN_MAPPED_PAGES
  if (bytes >= kMinMappedBytes) {
    ::munmap(block, bytes);
    return;
  }
#endif
  ::operator delete(block);
}

void* resizePages(void* block, std::size_t oldBytes, std::size_t newBytes, std::size_t usedBytes) {
#if defined(__linux__)
  if (block != nullptr && oldBytes >= kMinMappedBytes && newBytes >= kMinMappedBytes) {
    void* moved = ::mremap(block, oldBytes, newBytes, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) throw std::bad_alloc();
    ::madvise(moved, newBytes, MADV_HUGEPAGE);  // advice only
    return moved;
  }
#endif
  void* resized = allocatePages(newBytes);
  if (usedBytes > 0) std::memcpy(resized, block, usedBytes);
  if (block != nullptr) releasePages(block, oldBytes);
  return resized;
}

}  // namespace yamlgen::support
