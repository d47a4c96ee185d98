#pragma once
// The Windows implementations of the console and the file services. Texts
// are UTF-8 inside the program; paths and the console are UTF-16 at the
// system's edge.

#include <string>
#include <string_view>

#include "cmd/console.hpp"
#include "frontend/host.hpp"

namespace yamlgen::cmd {

// The arguments as UTF-8: each wide argument converted on its own.
std::string utf8FromWide(std::wstring_view wide);

class WindowsConsole final : public Console {
 public:
  bool stdinIsCharacterDevice() const override;
  StdinRead readStdin() override;
  std::optional<std::string> writeStdout(std::string_view text) override;
  void writeStderr(std::string_view text) override;
};

class WindowsHost final : public frontend::Host {
 public:
  frontend::PathStyle pathStyle() const override { return frontend::PathStyle::Windows; }
  frontend::FileRead readFile(const std::string& path) const override;
  std::string executablePath() const override;
  std::string workingDirectory() const override;
  std::optional<std::string> makeDirectories(const std::string& path) const override;
  std::optional<std::string> writeFile(const std::string& path,
                                       std::string_view data) const override;
};

}  // namespace yamlgen::cmd
