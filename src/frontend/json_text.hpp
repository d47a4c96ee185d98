#pragma once
// The text of a JSON string.

#include <string>
#include <string_view>

namespace yamlgen::frontend {

// Appends the text of a string's raw bytes (between its quotes, already
// tested well formed): escapes resolved, surrogate pairs combined, every lone
// surrogate and every byte that is not part of valid UTF-8 replaced by U+FFFD.
void appendJsonStringText(std::string_view raw, std::string& out);

}  // namespace yamlgen::frontend
