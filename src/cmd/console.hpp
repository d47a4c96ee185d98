#pragma once
// The process's standard streams, behind an interface so that the run
// sequence can be tested without a real console.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/byte_buffer.hpp"

namespace yamlgen::cmd {

// A piped file's reported size is only a hint: a sparse or growing file may
// claim far more than it holds. Beyond this, the buffer grows as bytes arrive.
inline constexpr std::size_t kMaxTrustedStdinBytes = std::size_t{64} << 20;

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
  // The system's description of a failure that loses output, such as a full
  // disk. A reader that closed the pipe early, or a closed standard output,
  // is no failure: the run goes on to write its output file and succeed.
  virtual std::optional<std::string> writeStdout(std::string_view text) = 0;
  // Failures are ignored: there is no one left to tell.
  virtual void writeStderr(std::string_view text) = 0;
};

}  // namespace yamlgen::cmd
