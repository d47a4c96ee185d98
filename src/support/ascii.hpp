#pragma once
// ASCII character tests for the readers of numbers, escapes and formats,
// where only ASCII digits count whatever Unicode says.

namespace yamlgen::support {

constexpr bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

constexpr bool isAsciiHexDigit(char c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of a hexadecimal digit; `c` must be one.
constexpr int hexDigitValue(char c) {
  if (isAsciiDigit(c)) return c - '0';
  return (c | 0x20) - 'a' + 10;
}

}  // namespace yamlgen::support
