// Running the program under test once: its standard input fed from a text
// or the null device, both outputs captured, and a time limit.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace yamlgen::e2e {

struct ProcessSpec {
  std::string program;            // the file executed; looked up in PATH without a '/'
  std::vector<std::string> argv;  // argument 0 first, given exactly
  std::string workingDir;
  std::optional<std::string> stdinText;  // absent: the null device
  std::chrono::milliseconds timeout{0};
};

struct ProcessOutcome {
  std::string startError;  // not empty: the program did not run
  std::string out;
  std::string err;
  bool outputCut = false;  // an output passed the capture limit
  bool timedOut = false;
  int exitStatus = -1;  // -1 unless the program exited by itself
  int signal = 0;       // the signal that ended it, or 0
};

ProcessOutcome runProcess(const ProcessSpec& spec);

}  // namespace yamlgen::e2e
