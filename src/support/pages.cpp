#include "support/pages.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

// Large blocks are mapped from the system (on Windows reserved and
// committed), except in WebAssembly, which has no virtual memory (its
// emulated mmap cannot give back part of a mapping).
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#elif !defined(__EMSCRIPTEN__)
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
#elif defined(_WIN32)
namespace {

constexpr std::size_t kMinMappedBytes = std::size_t{1} << 20;
// A block that has to grow reserves this much address space, or four times
// its size, and commits only what it holds: it then grows in place, as
// remapping does elsewhere. Address space costs next to nothing.
constexpr std::size_t kGrowthReserveBytes = std::size_t{4} << 30;

// Null on failure.
void* reserveAndCommit(std::size_t reserved, std::size_t committed) {
  void* base = ::VirtualAlloc(nullptr, reserved, MEM_RESERVE, PAGE_NOACCESS);
  if (base == nullptr) return nullptr;
  if (::VirtualAlloc(base, committed, MEM_COMMIT, PAGE_READWRITE) == nullptr) {
    ::VirtualFree(base, 0, MEM_RELEASE);
    return nullptr;
  }
  return base;
}

}  // namespace
#endif

// Out of memory is reported as the ordinary heap reports it.
void* allocatePages(std::size_t bytes) {
#if defined(YAMLGEN_MAPPED_PAGES) || defined(_WIN32)
  if (bytes >= kMinMappedBytes) {
#ifdef _WIN32
    void* block = reserveAndCommit(bytes, bytes);
#else
    void* block = mapAligned(bytes);
#endif
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
#endif
  return ::operator new(bytes);
}

void releasePages(void* block, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(YAMLGEN_MAPPED_PAGES) || defined(_WIN32)
  if (bytes >= kMinMappedBytes) {
#ifdef _WIN32
    ::VirtualFree(block, 0, MEM_RELEASE);
#else
    ::munmap(block, bytes);
#endif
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
#elif defined(_WIN32)
  if (newBytes >= kMinMappedBytes) {
    // Committing past the block's reservation fails: then it moves, once,
    // into a reservation with room to grow.
    if (block != nullptr && oldBytes >= kMinMappedBytes &&
        ::VirtualAlloc(block, newBytes, MEM_COMMIT, PAGE_READWRITE) != nullptr) {
      return block;
    }
    const std::size_t reserved = std::max(kGrowthReserveBytes, newBytes * 4);
    void* moved = reserveAndCommit(reserved, newBytes);
    if (moved == nullptr) throw std::bad_alloc();
    if (usedBytes > 0) std::memcpy(moved, block, usedBytes);
    if (block != nullptr) releasePages(block, oldBytes);
    return moved;
  }
#endif
  void* resized = allocatePages(newBytes);
  if (usedBytes > 0) std::memcpy(resized, block, usedBytes);
  if (block != nullptr) releasePages(block, oldBytes);
  return resized;
}

}  // namespace yamlgen::support
