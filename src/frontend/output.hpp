#pragma once
// Writes the rendered text to the output file, creating its directories.

#include <optional>
#include <string>
#include <string_view>

#include "frontend/host.hpp"

namespace yamlgen::frontend {

// Does nothing for a blank `path`; otherwise uses it untrimmed. Returns the
// message to print: "failed to create dir: ..." or "failed to write output: ...".
std::optional<std::string> writeOutput(const std::string& path, std::string_view text,
                                       const Host& host);

}  // namespace yamlgen::frontend
