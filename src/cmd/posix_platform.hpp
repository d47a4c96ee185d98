/*
 * Serves console and file requests through POSIX calls, handing most failures back as values for
 * the caller to report.
 */
#pragma once
// The Linux (POSIX) implementations of the console and the file services.

#include "cmd/console.hpp"
#include "cmd/posix_output_file.hpp"
#include "frontend/host.hpp"

namespace yamlgen::cmd {

class PosixConsole final : public Console {
 public:
  bool stdinIsCharacterDevice() const override;
  // After a read error, the bytes gathered so far are dropped and only the error is set.
  StdinRead readStdin() override;
  std::optional<std::string> writeStdout(std::string_view text) override;
  void writeStderr(std::string_view text) override;
};

class PosixHost final : public frontend::Host {
 public:
  explicit PosixHost(OutputFileOptions outputFileOptions = {})
      : outputFileOptions_(outputFileOptions) {}
  frontend::PathStyle pathStyle() const override { return frontend::PathStyle::Slash; }
  frontend::FileRead readFile(const std::string& path) const override;
  // Empty if the link cannot be read or fills all PATH_MAX bytes, as it may be cut.
  std::string executablePath() const override;
  std::string workingDirectory() const override;
  // For "/a/b" this checks or creates "/a", then "/a/b"; an empty path succeeds and creates
  // nothing.
  std::optional<std::string> makeDirectories(const std::string& path) const override;
  std::optional<std::string> writeFile(const std::string& path,
                                       std::string_view data) const override;

 private:
  OutputFileOptions outputFileOptions_;
};

}  // namespace yamlgen::cmd
