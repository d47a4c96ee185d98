// Character classes and the case-fold key: ASCII from a compile-time table,
// everything else by binary search over the generated Unicode 15.0.0 ranges.

#include "unicode/unicode.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>

#include "unicode/unicode_tables.hpp"

namespace yamlgen::unicode {
namespace {

constexpr char32_t kAsciiEnd = 0x80;

// Each class is one bit, so one table byte can hold several: the space character gets
// kAsciiPrintable | kAsciiSpace, 4 + 8 = 12.
enum AsciiClass : std::uint8_t {
  kAsciiLetter = 1 << 0,
  kAsciiDigit = 1 << 1,
  kAsciiPrintable = 1 << 2,
  kAsciiSpace = 1 << 3,
};

// The four classes for ASCII, where Unicode gives the familiar answers, so
// the common case needs no search.
constexpr std::array<std::uint8_t, kAsciiEnd> kAsciiClasses = [] {
  std::array<std::uint8_t, kAsciiEnd> classes{};
  for (char32_t c = 0; c < kAsciiEnd; ++c) {
    std::uint8_t bits = 0;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) bits |= kAsciiLetter;
    if (c >= '0' && c <= '9') bits |= kAsciiDigit;
    if (c >= 0x20 && c <= 0x7E) bits |= kAsciiPrintable;
    if ((c >= 0x09 && c <= 0x0D) || c == 0x20) bits |= kAsciiSpace;
    classes[c] = bits;
  }
  return classes;
}();

// The search lands on the first range that starts after r, so the range before it is the only one
// that can hold r. With ranges 10..20 and 30..40, 25 lands on the second and fails against 20.
// When no range starts at or below r, nothing precedes the result, so the begin test must come
// before std::prev.
bool inRanges(std::span<const tables::Range> ranges, char32_t r) {
  const auto after =
      std::upper_bound(ranges.begin(), ranges.end(), r,
                       [](char32_t v, const tables::Range& x) { return v < x.first; });
  return after != ranges.begin() && r <= std::prev(after)->last;
}

// The kAsciiEnd test also keeps the table index in bounds. The caller must pass a bit and ranges
// of the same class.
bool hasClass(char32_t r, AsciiClass ascii, std::span<const tables::Range> ranges) {
  if (r < kAsciiEnd) return (kAsciiClasses[r] & ascii) != 0;
  return inRanges(ranges, r);
}

}  // namespace

bool isLetter(char32_t r) {
  return hasClass(r, kAsciiLetter, tables::kLetter);
}
bool isDigit(char32_t r) {
  return hasClass(r, kAsciiDigit, tables::kDigit);
}
bool isPrintable(char32_t r) {
  return hasClass(r, kAsciiPrintable, tables::kPrintable);
}
bool isSpace(char32_t r) {
  return hasClass(r, kAsciiSpace, tables::kSpace);
}

char32_t foldKey(char32_t r) {
  if (r < kAsciiEnd) return (r >= 'a' && r <= 'z') ? r - ('a' - 'A') : r;
  const auto runs = tables::kFold;
  const auto after =
      std::upper_bound(runs.begin(), runs.end(), r,
                       [](char32_t v, const tables::FoldRun& run) { return v < run.first; });
  if (after == runs.begin()) return r;
  const tables::FoldRun& run = *std::prev(after);
  // A run may skip code points: with first 0x101, stride 2 and delta -1, 0x103 becomes 0x102,
  // while 0x102 is off the stride and stays itself.
  if (r > run.last || (r - run.first) % run.stride != 0) return r;
  return static_cast<char32_t>(static_cast<std::int32_t>(r) + run.delta);
}

}  // namespace yamlgen::unicode
