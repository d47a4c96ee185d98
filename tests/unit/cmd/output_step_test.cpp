// The last step of a run: the rendered text goes to standard output, then to
// the output file when one is named.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmd/console.hpp"
#include "cmd/run.hpp"
#include "frontend/host.hpp"

namespace yamlgen::cmd {
namespace {

// Console and host share one log, so the order of effects can be checked.
using Log = std::vector<std::string>;

// Stands in for the terminal: it logs each write and says standard input is a character device, so
// a run that still reads it fails the test.
class FakeConsole final : public Console {
 public:
  explicit FakeConsole(Log& log) : log_(log) {}
  bool stdinIsCharacterDevice() const override { return true; }
  StdinRead readStdin() override {
    ADD_FAILURE() << "console mode never reads standard input";
    return {};
  }
  // Returned by writeStdout after the text is logged, so even a failing write leaves its entry.
  std::optional<std::string> stdoutError;
  std::optional<std::string> writeStdout(std::string_view text) override {
    append("stdout ", text);
    return stdoutError;
  }
  void writeStderr(std::string_view text) override { append("stderr ", text); }

 private:
  // Consecutive writes to one stream form one entry: how a message is cut
  // into writes does not matter.
  void append(const std::string& stream, std::string_view text) {
    // "stderr a" followed by a stderr write of "b" becomes "stderr ab". An empty text still opens
    // an entry, which is how a write of nothing can be seen in the log.
    if (log_.empty() || !log_.back().starts_with(stream)) log_.push_back(stream);
    log_.back() += text;
  }

  Log& log_;
};

// Serves templates from a map and logs directory and file writes without touching the disk. Reads
// are not logged, so the log holds effects only.
class FakeHost final : public frontend::Host {
 public:
  FakeHost(Log& log, frontend::PathStyle style) : log_(log), style_(style) {}

  std::map<std::string, std::string> templates;
  std::optional<std::string> mkdirError;
  std::optional<std::string> writeError;

  frontend::PathStyle pathStyle() const override { return style_; }
  frontend::FileRead readFile(const std::string& path) const override {
    auto it = templates.find(path);
    // Has the wording of a system error, because the test for a missing template compares the
    // whole message.
    if (it == templates.end()) return {{}, "open " + path + ": No such file or directory"};
    return {it->second, {}};
  }
  std::string executablePath() const override { return {}; }
  std::string workingDirectory() const override { return {}; }
  std::optional<std::string> makeDirectories(const std::string& path) const override {
    // Logged before the set error is returned, so a failed attempt shows too. The log is held by
    // reference, which lets this const method append to it.
    log_.push_back("mkdir " + path);
    return mkdirError;
  }
  std::optional<std::string> writeFile(const std::string& path,
                                       std::string_view data) const override {
    log_.push_back("write " + path + " " + std::string(data));
    return writeError;
  }

 private:
  Log& log_;
  frontend::PathStyle style_;
};

struct Outcome {
  int status;
  Log log;
};

// Runs the command once with templateText served as t.tmpl. An error left empty means that step
// succeeds.
Outcome runWith(std::vector<std::string_view> args, const std::string& templateText,
                frontend::PathStyle style = frontend::PathStyle::Slash,
                std::optional<std::string> mkdirError = {},
                std::optional<std::string> writeError = {},
                std::optional<std::string> stdoutError = {}) {
  // Declared before both fakes because they write into its log by reference.
  Outcome outcome;
  FakeConsole console(outcome.log);
  console.stdoutError = std::move(stdoutError);
  FakeHost host(outcome.log, style);
  host.templates = {{"t.tmpl", templateText}};
  host.mkdirError = std::move(mkdirError);
  host.writeError = std::move(writeError);
  outcome.status = run("yamlgen", args, console, host);
  return outcome;
}

TEST(OutputStepTest, PrintsThenCreatesTheDirectoryThenWritesTheFile) {
  struct Row {
    const char* name;
    frontend::PathStyle style;
    std::string_view output;
    std::string directory;
  };
  // The directory is what precedes the file name, or "." when nothing does. In the Windows row the
  // directory comes out with backslashes only, while the file is written under the path exactly as
  // given. Blanks around " app.yaml " stay part of the name.
  const std::vector<Row> rows = {
      {"missing parents", frontend::PathStyle::Slash, "out/sub/app.yaml", "out/sub"},
      {"bare file name", frontend::PathStyle::Slash, "app.yaml", "."},
      {"untrimmed", frontend::PathStyle::Slash, " app.yaml ", "."},
      {"windows", frontend::PathStyle::Windows, "C:\\out/sub\\app.yaml", "C:\\out\\sub"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome =
        runWith({"-template-file", "t.tmpl", "-output", row.output}, "a: 1", row.style);
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_EQ(outcome.log, (Log{"stdout a: 1", "mkdir " + row.directory,
                                "write " + std::string(row.output) + " a: 1"}));
  }
}

// Empty output is not skipped: both writes happen, and the blank ending each entry is just the
// log's separator.
TEST(OutputStepTest, EmptyTextStillWritesTheFile) {
  const Outcome outcome = runWith({"-template-file", "t.tmpl", "-output", "o.yaml"}, "");
  EXPECT_EQ(outcome.status, kExitOk);
  EXPECT_EQ(outcome.log, (Log{"stdout ", "mkdir .", "write o.yaml "}));
}

// An output made only of blanks counts as not given, even with U+3000, the ideographic space. The
// exact log shows that no directory is made either.
TEST(OutputStepTest, BlankOutputWritesNoFile) {
  for (std::string_view output : {"", "   ", "\t", "\u3000"}) {
    SCOPED_TRACE("output: [" + std::string(output) + "]");
    const Outcome outcome = runWith({"-template-file", "t.tmpl", "-output", output}, "x");
    EXPECT_EQ(outcome.status, kExitOk);
    EXPECT_EQ(outcome.log, Log{"stdout x"});
  }
}

// Each failure ends the run at its step: after the failed mkdir there is no write entry. The text
// is already on standard output by then.
TEST(OutputStepTest, FileErrorsComeAfterTheTextWithStatusOne) {
  const Outcome mkdirFails = runWith({"-template-file", "t.tmpl", "-output", "f/x.yaml"}, "x",
                                     frontend::PathStyle::Slash, "mkdir f: not a directory");
  EXPECT_EQ(mkdirFails.status, kExitFailure);
  EXPECT_EQ(mkdirFails.log, (Log{"stdout x", "mkdir f",
                                 "stderr failed to create dir: mkdir f: not a directory\n"}));

  // The empty mkdir error lets this run get as far as the write.
  const Outcome writeFails = runWith({"-template-file", "t.tmpl", "-output", "d"}, "x",
                                     frontend::PathStyle::Slash, {}, "open d: is a directory");
  EXPECT_EQ(writeFails.status, kExitFailure);
  EXPECT_EQ(writeFails.log, (Log{"stdout x", "mkdir .", "write d x",
                                 "stderr failed to write output: open d: is a directory\n"}));
}

// A failed standard output does not keep the file from being written, but the run still ends with
// a failure status.
TEST(OutputStepTest, AFailedStandardOutputIsReportedAfterTheFile) {
  const std::vector<std::string_view> args = {"-template-file", "t.tmpl", "-output", "o.yaml"};
  const Outcome full = runWith(args, "x", frontend::PathStyle::Slash, {}, {}, "No space left");
  EXPECT_EQ(full.status, kExitFailure);
  EXPECT_EQ(full.log, (Log{"stdout x", "mkdir .", "write o.yaml x",
                           "stderr failed to write stdout: No space left\n"}));

  // The file's own failure is the one reported.
  const Outcome both =
      runWith(args, "x", frontend::PathStyle::Slash, {}, "open o.yaml: denied", "No space left");
  EXPECT_EQ(both.status, kExitFailure);
  // Consecutive stderr writes share one entry, so a standard output message next to this one would
  // make the comparison fail.
  EXPECT_EQ(both.log.back(), "stderr failed to write output: open o.yaml: denied\n");
}

// The template is read before any output, so the only entry is the error: no text, directory or
// file.
TEST(OutputStepTest, NothingIsWrittenWhenTheTemplateIsMissing) {
  const Outcome outcome = runWith({"-template-file", "gone.tmpl", "-output", "o.yaml"}, "x");
  EXPECT_EQ(outcome.status, kExitFailure);
  EXPECT_EQ(outcome.log, (Log{"stderr read template_file failed: open gone.tmpl: No such file or "
                              "directory\n"}));
}

}  // namespace
}  // namespace yamlgen::cmd
