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
  // Writes `data` whole to `path`, opened as a shell's `>` opens it (a new
  // file gets 0644 less the umask). An existing regular file is replaced by
  // rename where that loses nothing about it, else written in place; a FIFO,
  // terminal or device is only written. The host's implementation states
  // the policy in full. Error: "open|write|close PATH: DESCRIPTION".
  virtual std::optional<std::string> writeFile(const std::string& path,
                                               std::string_view data) const = 0;
};

}  // namespace yamlgen::frontend
