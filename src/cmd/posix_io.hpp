#pragma once
// The small pieces of POSIX input and output the console and the file
// services share.

#include <string>
#include <string_view>

namespace yamlgen::cmd {

// "OP PATH: DESCRIPTION", the form of every file error.
std::string fileError(std::string_view op, std::string_view path, int err);

// Writes `text` whole, waiting while a non-blocking descriptor is not ready;
// returns errno on failure, 0 on success.
int writeAll(int fd, std::string_view text);

// A path is handed to the system as a C string: an embedded NUL would cut it
// short and name a different file, so such a path is refused.
bool holdsNul(const std::string& path);

}  // namespace yamlgen::cmd
