#pragma once
// The exact value of a short JSON number, from its digits as read: JSON
// numbers are always doubles, and most are short enough to need no general
// conversion.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "support/tuned_sizes.hpp"
#include "value/float_text.hpp"

namespace yamlgen::frontend::json_number {

// A number without exponent whose digits, read as one integer, are
// `mantissa` (`digits` of them, the last `fractionDigits` after the point).
// When that integer fits in 53 bits and the power of ten is at most 22, both
// are exact doubles and the one division rounds correctly; otherwise nullopt.
inline std::optional<double> exactSmall(std::uint64_t mantissa, std::size_t digits,
                                        std::size_t fractionDigits, bool negative) {
  constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
  constexpr std::size_t kMaxDigits = support::tuned::kExactNumberMaxDigits;
  if (digits > kMaxDigits || mantissa > kExactMantissa ||
      fractionDigits > static_cast<std::size_t>(value::kLargestExactPowerOfTen)) {
    return std::nullopt;
  }
  double result = static_cast<double>(mantissa);
  if (fractionDigits > 0) result /= value::kPowersOfTen[fractionDigits];
  return negative ? -result : result;
}

}  // namespace yamlgen::frontend::json_number
