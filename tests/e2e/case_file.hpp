// The case-file format of the end-to-end tests: one file holds one or more
// cases, each naming the arguments, standard input and files of one run of
// the program and the exact outputs, status and files expected from it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host.hpp"

namespace yamlgen::e2e {

// Standard input is a character device (the null device) unless the case
// gives a text to pipe in; the program picks its input mode from that.
enum class StdinKind { NullDevice, Pipe };

// A path relative to the case's working directory with the text it holds.
struct FileText {
  std::string path;
  std::string text;
};

struct Case {
  std::string name;
  int line = 0;  // of the "===" line, for reports
  std::vector<std::string> args;
  std::string argv0 = "yamlgen";
  StdinKind stdinKind = StdinKind::NullDevice;
  std::string stdinText;
  std::vector<FileText> files;
  std::vector<std::string> dirs;
  std::string programCopy;  // empty: run the built program where it is
  std::string cwd;          // empty: the temporary directory itself
  std::string expectedStdout;
  std::string expectedStderr;
  int expectedStatus = 0;
  std::vector<FileText> expectedFiles;
  std::vector<std::string> absentFiles;
  std::optional<std::string> skipReason;
};

struct ParseError {
  int line = 0;
  std::string message;
};

struct CaseFile {
  std::vector<Case> cases;
  std::optional<ParseError> error;  // set: the file is unusable as a whole
};

// Directives written for another host than `host` are checked, then dropped;
// those written for `host` replace the plain ones.
CaseFile parseCaseFile(std::string_view text, Host host = Host::Linux);

// Replaces {TMP} and {EXEDIR}, the two values known only at run time.
std::string expandPlaceholders(std::string_view text, std::string_view tmpDir,
                               std::string_view exeDir);

}  // namespace yamlgen::e2e
