#pragma once
// The quoted forms texts and characters take in messages, canonical texts and
// printf output.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yamlgen::format {

// Double-quoted form: "…" with \" \\ \a \b \f \n \r \t \v, \xhh for invalid
// bytes and for controls below U+0020 and U+007F, \uhhhh and \Uhhhhhhhh for
// other unprintable characters. `asciiOnly` also escapes printable non-ASCII.
void appendQuoted(std::string& out, std::string_view text, bool asciiOnly = false);
std::string quoted(std::string_view text);

// Single-quoted form of a character; invalid code points become U+FFFD.
void appendQuotedRune(std::string& out, std::int64_t rune, bool asciiOnly = false);

// Whether `text` may be shown between backquotes unchanged.
bool canBackquote(std::string_view text);

// The U+ form writes at least this many hexadecimal digits.
inline constexpr int kMinUnicodeDigits = 4;

// "U+0041 'A'": upper-case hex with at least `minDigits` digits, then, when
// asked, the character itself between single quotes if it is printable.
void appendUnicodeForm(std::string& out, std::int64_t rune,
                       std::size_t minDigits = kMinUnicodeDigits, bool withCharacter = true);

}  // namespace yamlgen::format
