// Showing how an actual output differs from the expected one, with bytes
// that a terminal would hide or garble written as escapes.
#pragma once

#include <string>
#include <string_view>

namespace yamlgen::e2e {

// Writes control characters, backslashes, bytes that are not UTF-8 and
// invisible characters as the escapes that `esc` blocks accept, so a shown
// line can be pasted back into a case file. Spaces at the very end become
// \x20 when `atLineEnd`, because trailing spaces are otherwise invisible.
std::string escapeText(std::string_view text, bool atLineEnd);

// A line diff of `expected` against `actual`: context lines start with two
// spaces, expected lines with "- ", actual lines with "+ ". Every line shows
// its line feed as \n, so a missing final line feed is visible. Each output
// line starts with `indent` and ends with a line feed.
std::string describeDifference(std::string_view expected, std::string_view actual,
                               std::string_view indent);

}  // namespace yamlgen::e2e
