#pragma once
// Filling formatted text out to a directive's width.

#include <cstddef>
#include <string>
#include <string_view>

#include "format/directive.hpp"

namespace yamlgen::format {

// Pads the text written to `out` since `start` to the directive's width,
// counting characters (each invalid UTF-8 byte counts as one). The fill goes
// on the left, or on the right under the minus flag.
void padSince(std::string& out, std::size_t start, const Directive& d, char fill);

// The same for text known to be ASCII, where bytes are characters.
void padAsciiSince(std::string& out, std::size_t start, const Directive& d, char fill);

// `text` padded by the padding rule: "0" fills under the zero flag.
void appendPadded(std::string& out, std::string_view text, const Directive& d);

// How much fill a text of `length` characters needs to reach the width.
inline std::size_t fillNeeded(std::size_t length, const Directive& d) {
  if (!d.hasWidth || static_cast<std::size_t>(d.width) <= length) return 0;
  return static_cast<std::size_t>(d.width) - length;
}

}  // namespace yamlgen::format
