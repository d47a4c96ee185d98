// Runs every end-to-end case under a directory against the built program
// and reports each failure with a readable difference, then
// "N passed, M failed". See tests/cases/README.md for the case format.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "case_file.hpp"
#include "host.hpp"
#include "process.hpp"
#include "text_diff.hpp"
#include "workspace.hpp"

namespace yamlgen::e2e {
namespace {

namespace fs = std::filesystem;

// Generous enough for a sanitizer build on a loaded machine, yet a hung
// case still ends the run in reasonable time.
constexpr int kDefaultTimeoutSeconds = 20;
constexpr std::string_view kCaseExtension = ".case";
constexpr std::string_view kKeepVariable = "YAMLGEN_E2E_KEEP";
constexpr std::string_view kIndent = "    ";
// The status is 1 when at least one failure was counted and 2 when the run stopped before its
// first case, for bad arguments, unusable inputs or a directory that cannot be listed.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kWrapperFailed = 125;

constexpr std::string_view kUsageLine =
    "usage: e2e_runner --program PATH --cases DIR [--filter TEXT] [--keep] [--timeout SECONDS]\n"
    "                  [--retries N] [--host linux|windows] [--wrapper WORD]... [--emulator "
    "PATH]\n";
// The default of 20 seconds is typed in by hand here and must follow kDefaultTimeoutSeconds.
constexpr std::string_view kOptionsHelp =
    "  --program PATH     the program under test\n"
    "  --cases DIR        run every *.case file under DIR\n"
    "  --filter TEXT      run only cases whose file path or name contains TEXT\n"
    "  --keep             keep each case's temporary directory (also: YAMLGEN_E2E_KEEP=1)\n"
    "  --timeout SECONDS  time limit of one case (default 20)\n"
    "  --retries N        run a case up to N more times while it fails without a word (a\n"
    "                     nonzero status and no output) or its wrapper fails (status 125)\n"
    "  --host NAME        linux (default) or windows: picks the directives written for that\n"
    "                     host (stderr@windows) and how placeholders show paths\n"
    "  --wrapper WORD     run WORD (repeat for more words), then the program, argument 0 and\n"
    "                     the arguments: the wrapper starts the program with that argument 0\n"
    "  --emulator PATH    run PATH -0 ARGV0 PROGRAM ARGS... (a user-mode emulator's form):\n"
    "                     the emulator starts the program, or a case's copy, with argument 0\n";

// The wrapper and the emulator exclude each other. The program path is as typed until checkInputs
// replaces it with the resolved one, while the cases path stays as typed.
struct Options {
  fs::path program;
  fs::path cases;
  std::string filter;
  bool keep = false;
  int timeoutSeconds = kDefaultTimeoutSeconds;
  // Extra runs after the first one, so 0 means that a case runs once.
  int retries = 0;
  Host host = Host::Linux;
  std::vector<std::string> wrapper;  // empty: the program runs directly
  std::string emulator;              // empty: none
};

// Help wins over an error found after it, because run looks at it first: "--help --bogus" prints
// the help, but "--bogus --help" stops at the unknown argument.
struct ParsedOptions {
  Options options;
  std::string error;  // not empty: a usage error
  bool help = false;
};

// Only plain digits pass, so "+5" and "-1" are refused, and six of them at most (999999), which
// keeps std::stoi from throwing. "0" is refused too, but only after it was stored in the value.
bool parsePositive(std::string_view text, int& value) {
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), isDigit)) {
    return false;
  }
  value = std::stoi(std::string(text));
  return value > 0;
}

// One pass from left to right that stops at the first error. An option given twice keeps its last
// value, except --wrapper, which collects its words in order. A value is taken whatever it looks
// like: "--filter --keep" filters for the text "--keep".
ParsedOptions parseOptions(const std::vector<std::string_view>& args) {
  ParsedOptions parsed;
  Options& options = parsed.options;
  for (size_t i = 0; i < args.size() && parsed.error.empty(); ++i) {
    const auto arg = args[i];
    // Each option that reads args[++i] below must be listed here, since this check is what keeps
    // that index inside the list.
    const bool takesValue = arg == "--program" || arg == "--cases" || arg == "--filter" ||
                            arg == "--timeout" || arg == "--retries" || arg == "--host" ||
                            arg == "--wrapper" || arg == "--emulator";
    if (takesValue && i + 1 >= args.size()) {
      parsed.error = std::string(arg) + " needs a value";
      break;
    }
    if (arg == "--help" || arg == "-h") {
      parsed.help = true;
    } else if (arg == "--keep") {
      options.keep = true;
    } else if (arg == "--program") {
      options.program = args[++i];
    } else if (arg == "--cases") {
      options.cases = args[++i];
    } else if (arg == "--filter") {
      options.filter = args[++i];
    } else if (arg == "--timeout") {
      if (!parsePositive(args[++i], options.timeoutSeconds)) parsed.error = "bad --timeout";
    } else if (arg == "--retries") {
      if (!parsePositive(args[++i], options.retries)) parsed.error = "bad --retries";
    } else if (arg == "--host") {
      const auto host = hostNamed(args[++i]);
      if (!host) parsed.error = "bad --host (known: " + std::string(kHostNames) + ")";
      // The fallback only keeps the dereference valid for an unknown name; the error set above
      // ends the run before the host is used.
      options.host = host.value_or(Host::Linux);
    } else if (arg == "--wrapper") {
      options.wrapper.emplace_back(args[++i]);
    } else if (arg == "--emulator") {
      options.emulator = args[++i];
    } else {
      parsed.error = "unknown argument: " + std::string(arg);
    }
  }
  if (parsed.error.empty() && !parsed.help && (options.program.empty() || options.cases.empty())) {
    parsed.error = "--program and --cases are required";
  }
  if (parsed.error.empty() && !options.wrapper.empty() && !options.emulator.empty()) {
    parsed.error = "--wrapper and --emulator exclude each other";
  }
  return parsed;
}

// Checks the program and cases directory, resolving the program's path so
// that {EXEDIR} is what the program itself sees.
std::string checkInputs(Options& options) {
  std::error_code error;
  // The absolute path matters as well: the child enters the case's directory before it executes
  // the program, so a relative path would be looked up from there.
  const auto program = fs::canonical(options.program, error);
  // Directories usually carry the execute permission too, so the access check alone would accept
  // one.
  if (error || !fs::is_regular_file(program) || ::access(program.c_str(), X_OK) != 0) {
    return "not an executable program: " + options.program.string();
  }
  options.program = program;
  if (!fs::is_directory(options.cases, error)) {
    return "not a directory: " + options.cases.string();
  }
  return {};
}

// Every *.case file below the directory, in a stable order.
std::vector<fs::path> findCaseFiles(const fs::path& dir, std::string& error) {
  // After an error the list may hold the files found so far, so the caller has to look at the
  // error before using it.
  std::vector<fs::path> files;
  std::error_code code;
  const auto options = fs::directory_options::follow_directory_symlink;
  for (fs::recursive_directory_iterator it(dir, options, code), end; !code && it != end;
       it.increment(code)) {
    // A directory named like "x.case" is not taken as a file, but the files inside it are still
    // found. A file named just ".case" has no extension by the library's rules and is passed over.
    if (it->path().extension() == kCaseExtension && !it->is_directory()) {
      files.push_back(it->path());
    }
  }
  if (code) error = "cannot list " + dir.string() + ": " + code.message();
  std::sort(files.begin(), files.end());
  return files;
}

bool readWholeFile(const fs::path& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The findings of one case: each entry is a block of indented lines.
struct CaseReport {
  // Empty means that the case passed; there is no separate flag.
  std::vector<std::string> problems;
  // Set for passing cases as well when directories are kept, though only a failure line shows it.
  std::string keptDir;
  bool worthRetrying = false;
};

// The two ways in which an emulator now and then fails a run that is not
// the program's fault: the program ends in failure without writing a
// byte, or the wrapper cannot run it (125, by the convention of env and
// timeout). Any other failure is the program's own, and never retried.
bool failedWithoutAWord(const ProcessOutcome& outcome, bool wrapped) {
  // A program killed at the deadline or by a signal may have written nothing either, but these
  // endings are not put down to the emulator.
  if (!outcome.startError.empty() || outcome.timedOut || outcome.signal != 0) return false;
  // What was written does not matter here, as the wrapper may have explained its failure. Without
  // a wrapper, 125 is an ordinary status and needs two empty outputs like any other.
  if (wrapped && outcome.exitStatus == kWrapperFailed) return true;
  return outcome.exitStatus != 0 && outcome.out.empty() && outcome.err.empty();
}

std::string describeOutcome(const ProcessOutcome& outcome, int timeoutSeconds) {
  // The time limit is tested first because the kill at the deadline normally leaves a signal in
  // the outcome too, and "killed by signal 9" would hide the real cause.
  if (outcome.timedOut) return "timed out after " + std::to_string(timeoutSeconds) + " s (killed)";
  if (outcome.signal != 0) {
    return "killed by signal " + std::to_string(outcome.signal) + " (" +
           ::strsignal(outcome.signal) + ")";
  }
  return std::to_string(outcome.exitStatus);
}

// The comparison is byte for byte, so a missing last newline counts as a difference. The described
// difference ends its own lines, which is why no newline is added here.
void compareText(std::string_view what, std::string_view expected, std::string_view actual,
                 CaseReport& report) {
  if (expected == actual) return;
  report.problems.push_back(std::string(kIndent) + std::string(what) +
                            " differs (- expected, + actual):\n" +
                            describeDifference(expected, actual, std::string(kIndent) + "  "));
}

void compareStatus(const Case& c, const ProcessOutcome& outcome, int timeoutSeconds,
                   CaseReport& report) {
  // A timeout fails the case even if the program exited just before the kill reached it and so
  // left the expected status behind.
  if (!outcome.timedOut && outcome.signal == 0 && outcome.exitStatus == c.expectedStatus) return;
  report.problems.push_back(std::string(kIndent) + "status: expected " +
                            std::to_string(c.expectedStatus) + ", got " +
                            describeOutcome(outcome, timeoutSeconds) + "\n");
}

// One instance serves a whole run: it fills in the arguments and standard input as well as the
// expected outputs and files, so both sides name the same directories. Its two paths are already
// in the host's form. The files that setUp writes do not pass through it.
struct Placeholders {
  std::string tmp;
  std::string exeDir;
  std::string operator()(std::string_view text) const {
    return expandPlaceholders(text, tmp, exeDir);
  }
};

void compareFiles(const Case& c, const Workspace& workspace, const Placeholders& expand,
                  CaseReport& report) {
  for (const auto& expected : c.expectedFiles) {
    const auto found = workspace.readFile(expected.path);
    const std::string what = "file " + expected.path;
    // A file that is missing or cannot be read is reported by its reason instead of as a
    // difference against empty text, and the remaining files are still checked.
    if (!found.exists || !found.error.empty()) {
      const auto why = found.exists ? found.error : std::string("does not exist");
      report.problems.push_back(std::string(kIndent) + what + ": " + why + "\n");
      continue;
    }
    compareText(what, expand(expected.text), found.text, report);
  }
  for (const auto& path : c.absentFiles) {
    if (workspace.readFile(path).exists) {
      report.problems.push_back(std::string(kIndent) + "file " + path +
                                ": exists but should not\n");
    }
  }
}

// Creates the case's directories and files, and the program copy if any.
std::string setUp(const Case& c, const Options& options, const Workspace& workspace) {
  // The first error wins: once it is set, each later step is skipped, and the empty string
  // returned at the end stands for success. The working directory has to exist before the program
  // starts, because the child enters it first.
  std::optional<std::string> error;
  for (const auto& dir : c.dirs) {
    if (!error) error = workspace.makeDirs(dir);
  }
  for (const auto& file : c.files) {
    if (!error) error = workspace.writeFile(file.path, file.text);
  }
  if (!error && !c.programCopy.empty()) {
    error = workspace.copyProgram(options.program, c.programCopy);
  }
  if (!error && !c.cwd.empty()) error = workspace.makeDirs(c.cwd);
  return error.value_or("");
}

// The built program, or its copy inside the temporary directory.
fs::path programPath(const Case& c, const Options& options, const Workspace& workspace) {
  if (c.programCopy.empty()) return options.program;
  // Normalizing turns "a/../bin/prog" into "bin/prog", so that the parent directory used for
  // {EXEDIR} has no such detours. It works on the text alone, which lets runCase ask for the path
  // before setUp has made the copy.
  return (workspace.root() / c.programCopy).lexically_normal();
}

// Builds one of three command lines. Directly, the program is executed with the case's argument 0
// in front; with an emulator E it is "E -0 ARGV0 PROGRAM"; with wrapper words W1 W2 it is "W1 W2
// PROGRAM ARGV0". The case's own arguments follow in each form.
ProcessSpec makeSpec(const Case& c, const Options& options, const Workspace& workspace,
                     const Placeholders& expand) {
  ProcessSpec spec;
  const auto program = programPath(c, options, workspace);
  if (!options.emulator.empty()) {
    // The program a case copied is the one emulated, so that it finds what
    // the case put beside it.
    spec.program = options.emulator;
    spec.argv = {options.emulator, "-0", c.argv0, program.string()};
  } else if (options.wrapper.empty()) {
    spec.program = program.string();
    spec.argv.push_back(c.argv0);
  } else {
    spec.program = options.wrapper.front();
    spec.argv = options.wrapper;
    // The wrapper gets the path as the host's programs write it: for windows, /tmp/x/prog becomes
    // Z:\tmp\x\prog.
    spec.argv.push_back(hostPath(program.string(), options.host));
    spec.argv.push_back(c.argv0);
  }
  for (const auto& arg : c.args) {
    spec.argv.push_back(expand(arg));
  }
  // With an empty cwd this is the root of the workspace.
  spec.workingDir = (workspace.root() / c.cwd).string();
  // Left unset, standard input is the null device. An empty text for a pipe is something else: the
  // program gets a pipe that is closed at once.
  if (c.stdinKind == StdinKind::Pipe) spec.stdinText = expand(c.stdinText);
  spec.timeout = std::chrono::seconds(options.timeoutSeconds);
  return spec;
}

// A program that did not start has nothing to compare, so its start error stands alone. In all
// other cases every check runs, even after a timeout, so that one report shows the status, the
// outputs and the files together.
void checkOutcome(const Case& c, const ProcessOutcome& outcome, const Options& options,
                  const Workspace& workspace, const Placeholders& expand, CaseReport& report) {
  if (!outcome.startError.empty()) {
    report.problems.push_back(std::string(kIndent) + outcome.startError + "\n");
    return;
  }
  compareStatus(c, outcome, options.timeoutSeconds, report);
  compareText("stdout", expand(c.expectedStdout), outcome.out, report);
  compareText("stderr", expand(c.expectedStderr), outcome.err, report);
  // Needed on its own: if the expected text equals exactly the part that was captured, the
  // comparison above finds nothing although the program wrote more.
  if (outcome.outputCut) {
    report.problems.push_back(std::string(kIndent) + "output was cut at the capture limit\n");
  }
  compareFiles(c, workspace, expand, report);
}

// Each call creates a workspace of its own, so a retry does not build on the files of the run
// before. Failures to create or fill the workspace are reported as problems but leave
// worthRetrying false.
CaseReport runCase(const Case& c, const Options& options) {
  CaseReport report;
  auto created = Workspace::create();
  if (!created.workspace) {
    report.problems.push_back(std::string(kIndent) + created.error + "\n");
    return report;
  }
  Workspace& workspace = *created.workspace;
  const auto program = programPath(c, options, workspace);
  const Placeholders expand{hostPath(workspace.root().string(), options.host),
                            hostPath(program.parent_path().string(), options.host)};
  if (const auto error = setUp(c, options, workspace); !error.empty()) {
    report.problems.push_back(std::string(kIndent) + "setting up: " + error + "\n");
  } else {
    const auto outcome = runProcess(makeSpec(c, options, workspace, expand));
    checkOutcome(c, outcome, options, workspace, expand, report);
    // Both conditions count: a case that expects status 3 and no output looks like a silent
    // failure, but it has no problems and so is not run again.
    report.worthRetrying =
        !report.problems.empty() &&
        failedWithoutAWord(outcome, !options.wrapper.empty() || !options.emulator.empty());
  }
  // Also reached when setting up failed, so that a half-filled directory can be inspected.
  if (options.keep) {
    workspace.keep();
    report.keptDir = workspace.root().string();
  }
  return report;
}

// Matched counts the cases that passed the filter, skipped ones included. Failed also counts case
// files that cannot be read or parsed and a filter without a match, so it can be larger than
// matched.
struct Tally {
  int passed = 0;
  int failed = 0;
  int skipped = 0;
  int matched = 0;
};

// A plain substring test that respects case. A match in the file's path selects all the cases in
// that file.
bool matchesFilter(const std::string& filter, const std::string& file, const Case& c) {
  return filter.empty() || file.find(filter) != std::string::npos ||
         c.name.find(filter) != std::string::npos;
}

void runCaseFile(const fs::path& path, const Options& options, Tally& tally) {
  // The paths found begin with the directory as it was given, so this works on text alone:
  // tests/cases/a/b.case under tests/cases is shown as a/b.case.
  const auto shown = path.lexically_relative(options.cases).string();
  std::string text;
  if (!readWholeFile(path, text)) {
    std::cout << "FAIL " << shown << ": cannot be read\n";
    ++tally.failed;
    return;
  }
  const auto file = parseCaseFile(text, options.host);
  // A file that does not parse counts as one failure whatever the filter says, since its cases are
  // not known yet.
  if (file.error) {
    std::cout << "FAIL " << shown << ":" << file.error->line << ": " << file.error->message << "\n";
    ++tally.failed;
    return;
  }
  for (const auto& c : file.cases) {
    if (!matchesFilter(options.filter, shown, c)) continue;
    // Counted before the skip test, so a filter that finds only skipped cases is not reported as
    // matching nothing.
    ++tally.matched;
    const auto where = shown + ":" + std::to_string(c.line) + ": " + c.name;
    if (c.skipReason) {
      std::cout << "SKIP " << where << " (" << *c.skipReason << ")\n";
      ++tally.skipped;
      continue;
    }
    auto report = runCase(c, options);
    // With --retries 2 a case runs three times at most. While the retries fail too, the first
    // run's problems stay in the report and only worthRetrying is updated, so a retry that fails
    // in another way ends the loop.
    for (int attempt = 1; attempt <= options.retries && report.worthRetrying; ++attempt) {
      const auto retried = runCase(c, options);
      if (!retried.problems.empty()) {
        report.worthRetrying = retried.worthRetrying;
        continue;
      }
      // Shown, so that a flaky environment does not go unnoticed.
      std::cout << "FLAKY " << where << " (passed on run " << attempt + 1 << ")\n";
      // These are the problems of the first run, printed before the passing report replaces them.
      for (const auto& problem : report.problems) {
        std::cout << problem;
      }
      // The passing report has no problems and is not worth retrying, so the loop ends and the
      // case counts as passed.
      report = retried;
    }
    if (!report.keptDir.empty() && !report.problems.empty()) {
      std::cout << "FAIL " << where << "  [kept " << report.keptDir << "]\n";
    } else if (!report.problems.empty()) {
      std::cout << "FAIL " << where << "\n";
    }
    for (const auto& problem : report.problems) {
      std::cout << problem;
    }
    // The conditional yields the counter itself, not a copy, so the increment reaches the tally.
    ++(report.problems.empty() ? tally.passed : tally.failed);
    // Flushed after each case, so that finished results are visible while a later case is still
    // running.
    std::cout.flush();
  }
}

// A runner started with a closed standard stream would hand that descriptor
// number to a pipe, which the child's dup2 would then mishandle.
void openClosedStandardStreams() {
  // Opening a file returns the lowest free descriptor, so going upwards fills exactly the gap just
  // found: with only 1 closed, the null device becomes 1.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", O_RDWR);
  }
}

int run(const std::vector<std::string_view>& args) {
  auto parsed = parseOptions(args);
  if (parsed.help) {
    std::cout << kUsageLine << kOptionsHelp;
    return 0;
  }
  if (parsed.error.empty()) parsed.error = checkInputs(parsed.options);
  if (!parsed.error.empty()) {
    std::cerr << "e2e_runner: " << parsed.error << "\n" << kUsageLine;
    return kExitUsage;
  }
  Options& options = parsed.options;
  const char* keep = std::getenv(std::string(kKeepVariable).c_str());
  // Any value that is not empty turns keeping on, even "0", and the variable cannot turn off a
  // --keep that was given.
  if (keep != nullptr && *keep != '\0') options.keep = true;

  std::string error;
  const auto files = findCaseFiles(options.cases, error);
  if (!error.empty()) {
    std::cerr << "e2e_runner: " << error << "\n";
    return kExitUsage;
  }
  Tally tally;
  for (const auto& path : files) {
    runCaseFile(path, options, tally);
  }
  // A mistyped filter would otherwise end as "0 passed, 0 failed" with a status of success.
  if (!options.filter.empty() && tally.matched == 0) {
    std::cout << "no case matches --filter " << options.filter << "\n";
    ++tally.failed;
  }
  std::cout << tally.passed << " passed, " << tally.failed << " failed";
  if (tally.skipped > 0) std::cout << ", " << tally.skipped << " skipped";
  std::cout << std::endl;
  return tally.failed > 0 ? kExitFailed : 0;
}

}  // namespace
}  // namespace yamlgen::e2e

// The standard streams are filled before anything else opens a descriptor. Ignoring SIGPIPE turns
// a broken pipe into a failed write, on which the runner closes its end; the child restores the
// default before it executes the program.
int main(int argc, char** argv) {
  yamlgen::e2e::openClosedStandardStreams();
  // The runner writes to pipes of programs that may exit without reading.
  ::signal(SIGPIPE, SIG_IGN);
  return yamlgen::e2e::run(std::vector<std::string_view>(argv + 1, argv + argc));
}
