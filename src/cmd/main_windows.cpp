// yamlgen: renders a text (typically YAML) from a template and variables.
// The Windows entry point: the command line arrives in UTF-16, split by the
// C runtime's conventional quoting rules, and each argument becomes UTF-8.
// The standard streams are used through their system handles, which pass
// bytes unchanged: the C runtime's text mode (LF to CR LF) never applies.

#include <string>
#include <string_view>
#include <vector>

#include "cmd/run.hpp"
#include "cmd/windows_platform.hpp"

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
  for (int i = 0; i < argc; ++i) {
    texts.push_back(yamlgen::cmd::utf8FromWide(argv[i]));
  }
  const std::string argv0 = texts.empty() ? std::string() : texts.front();
  std::vector<std::string_view> args(texts.begin() + (texts.empty() ? 0 : 1), texts.end());
  yamlgen::cmd::WindowsConsole console;
  yamlgen::cmd::WindowsHost host;
  return yamlgen::cmd::run(argv0, args, console, host);
}
