#pragma once
// The sizes tuned for speed: caches, growth steps and the limits past which
// a fast path gives way to its general path. None changes what the program
// writes. The small-sizes build (YAMLGEN_SMALL_SIZES=ON) shrinks each to a
// tiny value, so that the tests cross every growth and fallback path with
// ordinary cases. A new tuned size goes here, with its small value.

#include <cstddef>

namespace yamlgen::support::tuned {

#ifdef YAMLGEN_SMALL_SIZES
inline constexpr bool kSmall = true;
#else
inline constexpr bool kSmall = false;
#endif

// The ordinary value, or the small one in the small-sizes build.
constexpr std::size_t pick(std::size_t ordinary, std::size_t small) {
  return kSmall ? small : ordinary;
}

// JSON record shapes: slots of the table by first member (a power of two),
// and the most members a shape holds (at most 255).
inline constexpr std::size_t kShapeSlots = pick(64, 2);
inline constexpr std::size_t kShapeMaxMembers = pick(16, 2);

// JSON member names shared between objects: the longest shared, and the
// slots of their cache, first and once grown (powers of two).
inline constexpr std::size_t kSharedNameMaxLength = pick(32, 3);
inline constexpr std::size_t kNameCacheFirstSlots = pick(256, 2);
inline constexpr std::size_t kNameCacheSlots = pick(4096, 4);

// JSON numbers read exactly from their digits: at most this many digits
// (19 cannot have wrapped 64 bits).
inline constexpr std::size_t kExactNumberMaxDigits = pick(19, 2);

// Maps: entries up to this many are sorted by insertion.
inline constexpr std::size_t kInsertionSortLimit = pick(24, 2);

// The evaluator: fields whose map entry is remembered (bits of the table's
// index), printf operands read in place, and the bytes of variable bindings
// past which the binding stack jumps to a large block instead of doubling.
inline constexpr unsigned kEntryHintBits = kSmall ? 1 : 8;
inline constexpr std::size_t kInPlaceOperands = pick(8, 1);
inline constexpr std::size_t kLargeBindingBytes = pick(std::size_t{1} << 20, 1024);

// "%5d" and the like are written directly up to this width.
inline constexpr int kMaxPlainWidth = kSmall ? 1 : 64;

// Memory: an arena's block, a page buffer's first capacity, a page stack's
// first items and the least items it hands over as a block of its own.
inline constexpr std::size_t kArenaBlockBytes = pick(std::size_t{8} << 20, 64);
inline constexpr std::size_t kPageBufferFirstBytes = pick(std::size_t{64} << 10, 1);
inline constexpr std::size_t kPageStackFirstItems = pick(1024, 1);
inline constexpr std::size_t kPageStackMinBlockBytes = pick(std::size_t{1} << 20, 8);

}  // namespace yamlgen::support::tuned
