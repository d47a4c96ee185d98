#pragma once
// The output file on a POSIX host: opened as a shell's redirection opens it,
// then replaced whole where that loses nothing about the file, else written
// in place.

#include <optional>
#include <string>
#include <string_view>

namespace yamlgen::cmd {

struct OutputFileOptions {
  // Off: the new text goes to a named temporary file, as on a file system
  // without unnamed ones (how tests reach that code).
  bool unnamedTemporaryFiles = true;
};

// Error: "open|write|close PATH: DESCRIPTION".
std::optional<std::string> writeOutputFile(const std::string& path, std::string_view data,
                                           const OutputFileOptions& options);

}  // namespace yamlgen::cmd
