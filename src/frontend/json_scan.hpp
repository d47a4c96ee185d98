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

// How many bytes of a string are tested at once. Every tier finds the same
// byte; the best one the target has is the default, and the others stay
// callable so that tests can hold each to the plain byte loop.
enum class Tier { Bytes, Words, Vector };

// The vector tier is SSE2's, taken where the compiler targets SSE2 (every
// x86-64 build); other targets (arm64, s390x, WebAssembly) scan words.
#ifdef __SSE2__
inline constexpr bool kHasVectorTier = true;
#else
inline constexpr bool kHasVectorTier = false;
#endif
// The widest tier the target has and the fast-path switches allow.
inline constexpr Tier kBestTier = kHasVectorTier && support::fast_paths::kSse2StringScan
                                      ? Tier::Vector
                                  : support::fast_paths::kWordStringScan ? Tier::Words
                                                                         : Tier::Bytes;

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

template <bool StopAtHighBytes>
inline std::size_t skipBytes(std::string_view bytes, std::size_t pos) {
  const std::size_t size = bytes.size();
  for (; pos < size; ++pos) {
    const auto c = static_cast<unsigned char>(bytes[pos]);
    if (c == '"' || c == '\\' || c < 0x20 || (StopAtHighBytes && c >= 0x80)) return pos;
  }
  return size;
}

template <bool StopAtHighBytes>
inline std::size_t skipWords(std::string_view bytes, std::size_t pos) {
  while (pos + sizeof(std::uint64_t) <= bytes.size()) {
    const std::uint64_t special =
        hasSpecialByte<StopAtHighBytes>(support::loadLowFirst64(bytes.data() + pos));
    // The lowest flag is exact: only flags above a match can be false.
    if (special != 0) return pos + static_cast<std::size_t>(std::countr_zero(special)) / 8;
    pos += sizeof(std::uint64_t);
  }
  return skipBytes<StopAtHighBytes>(bytes, pos);
}

#ifdef __SSE2__
template <bool StopAtHighBytes>
inline std::size_t skipVectors(std::string_view bytes, std::size_t pos) {
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  const __m128i lastControl = _mm_set1_epi8(0x1F);
  while (pos + sizeof(__m128i) <= bytes.size()) {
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
  return skipWords<StopAtHighBytes>(bytes, pos);
}
#endif

}  // namespace detail

// Index of the first byte at or after `pos` inside a string that is '"', '\\',
// a control byte or (when asked) a byte of 0x80 or above; bytes.size() when none.
template <bool StopAtHighBytes, Tier tier = kBestTier>
inline std::size_t skipPlainStringBytes(std::string_view bytes, std::size_t pos) {
  if constexpr (tier == Tier::Bytes) {
    return detail::skipBytes<StopAtHighBytes>(bytes, pos);
  } else if constexpr (tier == Tier::Words) {
    return detail::skipWords<StopAtHighBytes>(bytes, pos);
  } else {
#ifdef __SSE2__
    return detail::skipVectors<StopAtHighBytes>(bytes, pos);
#else
    static_assert(tier != Tier::Vector, "this target has no vector tier");
#endif
  }
}

}  // namespace yamlgen::frontend::json_scan
