// yamlgen: renders a text (typically YAML) from a template and variables.

#include <csignal>
#include <string_view>
#include <vector>

#include "cmd/posix_platform.hpp"
#include "cmd/run.hpp"

int main(int argc, char** argv) {
  // A reader that closed standard output must not stop the output file from
  // being written: writes then fail and are ignored.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  yamlgen::cmd::PosixConsole console;
  yamlgen::cmd::PosixHost host;
  return yamlgen::cmd::run(argc > 0 ? argv[0] : "", args, console, host);
}
