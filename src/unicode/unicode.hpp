#pragma once
// Character classes and UTF-8 decoding, following Unicode 15.0.0.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yamlgen::unicode {

inline constexpr char32_t kReplacementChar = 0xFFFD;
inline constexpr char32_t kMaxRune = 0x10FFFF;

// One decoding step. An invalid or truncated sequence, an encoded surrogate
// or an overlong form reads as U+FFFD and consumes exactly one byte. At or past
// the end of `text` the result is U+FFFD with width 0.
struct Decoded {
  char32_t rune;
  std::size_t width;
};
Decoded decodeUtf8(std::string_view text, std::size_t pos);

// True when `r` is a Unicode scalar value (not a surrogate, not above U+10FFFF).
bool isValidRune(char32_t r);

// Appends the UTF-8 encoding of `r`; invalid runes are written as U+FFFD.
void appendUtf8(std::string& out, char32_t r);

// True when every byte of `text` is part of a well-formed UTF-8 character.
bool isValidUtf8(std::string_view text);

// Number of characters in `text`, each invalid byte counting as one.
std::size_t countRunes(std::string_view text);

// The first `count` characters of `text`, each invalid byte counting as one.
std::string_view firstCharacters(std::string_view text, std::size_t count);

// `value` as a rune when it is a Unicode scalar value, else U+FFFD.
char32_t runeOrReplacement(std::int64_t value);

bool isLetter(char32_t r);     // general category L
bool isDigit(char32_t r);      // general category Nd
bool isPrintable(char32_t r);  // categories L, M, N, P, S and U+0020
bool isSpace(char32_t r);      // the White_Space set used for trimming and blank tests

// Key under which two names compare equal ignoring case: ASCII letters are
// upper-cased, every other rune maps to the smallest rune of its simple
// case-folding orbit.
char32_t foldKey(char32_t r);

// `text` without leading and trailing isSpace runes; invalid bytes are never space.
std::string_view trimSpace(std::string_view text);
inline bool isBlank(std::string_view text) {
  return trimSpace(text).empty();
}

}  // namespace yamlgen::unicode
