#pragma once
// Character classes and number shapes that the scanner and the literal reader
// must agree on.

#include <cstddef>
#include <string_view>

namespace yamlgen::tmpl {

// Only these four count as white space in templates: no vertical tab, form
// feed or non-ASCII spaces.
inline bool isTemplateSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A letter, a decimal digit (both in the Unicode sense) or "_".
bool isWordRune(char32_t r);

// Whether the character starting at `pos` is a word character, and its width.
struct WordRuneAt {
  bool isWord;
  std::size_t width;
};
WordRuneAt wordRuneAt(std::string_view text, std::size_t pos);

// One part of a number token: optional sign, base prefix, digits with
// underscores, fraction, exponent, "i". The shape only says where the part
// ends; whether it is a valid number is the literal reader's question. A part
// that runs into a word character takes that character and is not `complete`.
struct NumberPart {
  std::size_t end;
  bool complete;
};
NumberPart scanNumberPart(std::string_view text, std::size_t pos);

}  // namespace yamlgen::tmpl
