#pragma once
// Decimal and hexadecimal conversions of doubles with the contracts of
// std::to_chars and std::from_chars. Standard libraries without the
// floating-point overloads (the WebAssembly build's) get the same results
// from the portable path, which is compiled and tested everywhere.

#include <charconv>
#include <cstdint>
#include <cstring>

namespace yamlgen::support {

// The bits of a double (std::bit_cast, which the WebAssembly build's
// standard library lacks).
inline std::uint64_t bitsOf(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

// Shortest round-trip digits in the d.ddde+XX layout (chars_format::scientific),
// or exact digits to `precision` places (scientific or fixed).
std::to_chars_result toChars(char* first, char* last, double x, std::chars_format format);
std::to_chars_result toChars(char* first, char* last, double x, std::chars_format format,
                             int precision);

// The nearest double to the text (ties to even). Out of range, on either end,
// leaves `x` alone, as std::from_chars does.
std::from_chars_result fromChars(const char* first, const char* last, double& x,
                                 std::chars_format format = std::chars_format::general);

// The path taken where the standard library lacks the conversions: the C
// library's printf and strtod, which round exactly, and a search for the
// shortest digits that read back. Formats: scientific and fixed for output;
// general, scientific, fixed and hex for input.
namespace portable {

std::to_chars_result toChars(char* first, char* last, double x, std::chars_format format);
std::to_chars_result toChars(char* first, char* last, double x, std::chars_format format,
                             int precision);
std::from_chars_result fromChars(const char* first, const char* last, double& x,
                                 std::chars_format format = std::chars_format::general);

}  // namespace portable

}  // namespace yamlgen::support
