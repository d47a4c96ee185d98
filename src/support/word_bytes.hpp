#pragma once
// Eight bytes tested at once in a 64-bit word, for scans that skip long runs
// of plain bytes.

#include <bit>
#include <cstdint>
#include <cstring>

namespace yamlgen::support {

inline constexpr std::uint64_t kEveryByteOne = 0x0101010101010101ULL;
inline constexpr std::uint64_t kEveryByteHigh = 0x8080808080808080ULL;

// The bytes at `p` as a word whose lowest byte is p[0], whatever the
// machine's byte order: a scan's lowest flag is then its first byte, and a
// hash of the words is the same on every machine. No alignment is assumed.
inline std::uint64_t loadLowFirst64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  return word;
}

inline std::uint32_t loadLowFirst32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
  return word;
}

// Non-zero when some byte of `word` is zero (exact for the existence test;
// only the lowest flag is exact for its position).
constexpr std::uint64_t hasZeroByte(std::uint64_t word) {
  return (word - kEveryByteOne) & ~word & kEveryByteHigh;
}

// Non-zero when some byte of `word` is below `limit` (at most 0x80).
constexpr std::uint64_t hasByteBelow(std::uint64_t word, unsigned char limit) {
  return (word - kEveryByteOne * limit) & ~word & kEveryByteHigh;
}

// True when every byte of `word` is ASCII.
constexpr bool isAsciiWord(std::uint64_t word) {
  return (word & kEveryByteHigh) == 0;
}

}  // namespace yamlgen::support
