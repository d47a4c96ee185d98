// yamlgen: renders a text (typically YAML) from a template and variables.

#include <malloc.h>

#include <csignal>
#include <string_view>
#include <vector>

#include "cmd/posix_platform.hpp"
#include "cmd/run.hpp"

int main(int argc, char** argv) {
  // A reader that closed standard output must not stop the output file from
  // being written: writes then fail and are ignored.
  std::signal(SIGPIPE, SIG_IGN);
#ifdef M_ARENA_MAX
  // The engine has a thread of its own only for its large stack; this
  // thread waits meanwhile. A second heap for it would only cost its set-up
  // and growth a page at a time, and could not reuse what reading freed.
  mallopt(M_ARENA_MAX, 1);
#endif
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  yamlgen::cmd::PosixConsole console;
  yamlgen::cmd::PosixHost host;
  return yamlgen::cmd::run(argc > 0 ? argv[0] : "", args, console, host);
}
