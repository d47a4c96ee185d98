#pragma once
// The process's standard streams, behind an interface so that the run
// sequence can be tested without a real console.

#include <optional>
#include <string>
#include <string_view>

#include "support/byte_buffer.hpp"

namespace yamlgen::cmd {

struct StdinRead {
  support::SharedBytes bytes;
  std::optional<std::string> error;  // "read /dev/stdin: DESCRIPTION"
};

class Console {
 public:
  virtual ~Console() = default;
  // A character device (a terminal or the null device) selects console mode.
  virtual bool stdinIsCharacterDevice() const = 0;
  virtual StdinRead readStdin() = 0;
  // Failures are ignored: a closed standard output must not stop the run.
  virtual void writeStdout(std::string_view text) = 0;
  virtual void writeStderr(std::string_view text) = 0;
};

}  // namespace yamlgen::cmd
