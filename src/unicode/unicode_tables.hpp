#pragma once
// The Unicode 15.0.0 range tables behind the character classes. The data lives
// in unicode_tables.cpp, which tools/gen_unicode_tables.py generates; only this
// library reads it.

#include <cstdint>
#include <span>

namespace yamlgen::unicode::tables {

// The code points first..last, both included.
struct Range {
  char32_t first;
  char32_t last;
};

// Every stride-th code point from first to last has the fold key
// code point + delta.
struct FoldRun {
  char32_t first;
  char32_t last;
  std::uint8_t stride;
  std::int32_t delta;
};

// Each table is sorted by `first` and its entries never overlap, so a binary
// search on `first` finds the only candidate.
extern const std::span<const Range> kLetter;
extern const std::span<const Range> kDigit;
extern const std::span<const Range> kPrintable;
extern const std::span<const Range> kSpace;
extern const std::span<const FoldRun> kFold;

}  // namespace yamlgen::unicode::tables
