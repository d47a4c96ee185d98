#pragma once
// Byte-level helpers shared by the JSON well-formedness test and the walk over
// a tested document. Strings are the bulk of most documents, so their plain
// bytes are skipped sixteen (SSE2) or eight at a time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "support/ascii.hpp"
#include "support/fast_paths.hpp"
#include "support/word_bytes.hpp"

namespace yamlgen::frontend::json_scan {

inline bool isSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

inline bool isDigit(unsigned char c) {
  return support::isAsciiDigit(static_cast<char>(c));
}

inline bool isHexDigit(unsigned char c) {
  return support::isAsciiHexDigit(static_cast<char>(c));
}

namespace detail {

using support::hasZeroByte;
using support::kEveryByteHigh;
using support::kEveryByteOne;

// Non-zero when some byte of `word` is '"', '\\', below 0x20 or, when asked,
// 0x80 or above.
template <bool StopAtHighBytes>
inline std::uint64_t hasSpecialByte(std::uint64_t word) {
  std::uint64_t special = hasZeroByte(word ^ (kEveryByteOne * '"')) |
                          hasZeroByte(word ^ (kEveryByteOne * '\\')) |
                          support::hasByteBelow(word, 0x20);
  if constexpr (StopAtHighBytes) special |= word & kEveryByteHigh;
  return special;
}

}  // namespace detail

// How many bytes a string scan tests at once: the widest first, each tier
// finishing what the one before left. Tests run each tier on its own.
enum class ScanTier { Sse2, Words, Bytes };

constexpr ScanTier widestScanTier() {
#ifdef __SSE2__
  if (support::fast_paths::kSse2StringScan) return ScanTier::Sse2;
#endif
  return support::fast_paths::kWordStringScan ? ScanTier::Words : ScanTier::Bytes;
}

// Index of the first byte at or after `pos` inside a string that is '"', '\\',
// a control byte or (when asked) a byte of 0x80 or above; bytes.size() when none.
template <bool StopAtHighBytes, ScanTier Tier = widestScanTier()>
inline std::size_t skipPlainStringBytes(std::string_view bytes, std::size_t pos) {
  const std::size_t size = bytes.size();
#ifdef __SSE2__
  if constexpr (Tier == ScanTier::Sse2) {
    // Sixteen bytes at a time where every x86-64 processor can.
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (pos + sizeof(__m128i) <= size) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + pos));
      // A byte is a control byte when the unsigned minimum with 0x1F leaves it as is.
      const __m128i special =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)),
                       _mm_cmpeq_epi8(_mm_min_epu8(chunk, lastControl), chunk));
      unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(special));
      if constexpr (StopAtHighBytes) mask |= static_cast<unsigned>(_mm_movemask_epi8(chunk));
      if (mask != 0) return pos + static_cast<std::size_t>(std::countr_zero(mask));
      pos += sizeof(__m128i);
    }
  }
#endif
  if constexpr (Tier != ScanTier::Bytes) {
    while (pos + sizeof(std::uint64_t) <= size) {
      std::uint64_t word;
      std::memcpy(&word, bytes.data() + pos, sizeof word);
      const std::uint64_t special = detail::hasSpecialByte<StopAtHighBytes>(word);
      if (special != 0) {
        // The lowest flag is exact (only flags above a match can be false), and
        // on a little-endian machine the lowest byte comes first.
        if constexpr (std::endian::native == std::endian::little) {
          return pos + static_cast<std::size_t>(std::countr_zero(special)) / 8;
        }
        break;
      }
      pos += sizeof word;
    }
  }
  for (; pos < size; ++pos) {
    const auto c = static_cast<unsigned char>(bytes[pos]);
    if (c == '"' || c == '\\' || c < 0x20 || (StopAtHighBytes && c >= 0x80)) return pos;
  }
  return size;
}

}  // namespace yamlgen::frontend::json_scan
