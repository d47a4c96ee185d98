#pragma once
// The file services a run needs from the operating system, behind one
// interface so that tests can stand in for them.

#include <optional>
#include <string>
#include <string_view>

namespace yamlgen::frontend {

// Which separator rules paths follow: "/" only, or the Windows rules.
enum class PathStyle { Slash, Windows };

struct FileRead {
  std::string contents;
  std::optional<std::string> error;  // "open PATH: DESCRIPTION" or "read PATH: DESCRIPTION"
};

class Host {
 public:
  virtual ~Host() = default;
  virtual PathStyle pathStyle() const = 0;
  virtual FileRead readFile(const std::string& path) const = 0;
  // Empty when the system cannot tell.
  virtual std::string executablePath() const = 0;
  virtual std::string workingDirectory() const = 0;
  // Creates `path` and its missing parents (0755); existing directories are
  // fine. Error: "mkdir PATH: DESCRIPTION" naming the component that failed.
  virtual std::optional<std::string> makeDirectories(const std::string& path) const = 0;
  // Writes `data` as the whole of `path`. A regular file (new, or existing
  // and reached through any links) is replaced at once, by a file written
  // beside it and renamed over it, so that a reader sees the old text or the
  // new one, never a part; anything else (a device, a pipe), or a file in a
  // folder that may not be added to, is written in place. A replaced file
  // keeps its permissions (and, where allowed, its owner); a new one gets
  // 0644 less the umask.
  // Error: "open|write|close|rename PATH: DESCRIPTION".
  virtual std::optional<std::string> writeFile(const std::string& path,
                                               std::string_view data) const = 0;
};

}  // namespace yamlgen::frontend
