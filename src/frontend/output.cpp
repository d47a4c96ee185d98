/*
 * Creates the directory of the output path before writing the text there, both through the host,
 * and stops at the first error, returned with a prefix telling which step failed.
 */
#include "frontend/output.hpp"

#include "frontend/paths.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::frontend {

std::optional<std::string> writeOutput(const std::string& path, std::string_view text,
                                       const Host& host) {
  if (unicode::isBlank(path)) return std::nullopt;
  if (auto error = host.makeDirectories(dirOf(path, host.pathStyle()))) {
    return "failed to create dir: " + *error;
  }
  if (auto error = host.writeFile(path, text)) return "failed to write output: " + *error;
  return std::nullopt;
}

}  // namespace yamlgen::frontend
