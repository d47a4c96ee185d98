/*
 * Turns the text of an end-to-end case file into Case records, stopping at the first error, and
 * fills in run-time placeholders. A Parser walks a list of line views with one cursor: parse hands
 * a line to parseLine, which starts a case or reads a directive, and a directive that opens a
 * block moves the same cursor past the block's lines. Setters write through current(), so a
 * directive tagged with a host lands in a side layer, which finishCase later puts over the plain
 * case. Claims on keywords and paths last for one case, names for the whole file.
 */
#include "case_file.hpp"

#include <algorithm>
#include <charconv>
#include <set>
#include <utility>

namespace yamlgen::e2e {
namespace {

constexpr std::string_view kCaseMarker = "===";
constexpr std::string_view kBlockMarker = "<<";
constexpr int kMaxStatus = 255;
// The escapes of `esc` blocks and double-quoted arguments: letter, then byte.
constexpr std::string_view kEscapeLetters = "ntr0\\\"";
// Matched by index with kEscapeLetters: position 3 pairs '0' with the NUL byte. The explicit
// length is needed because a view made from the bare literal would end at that NUL.
constexpr std::string_view kEscapedBytes{"\n\t\r\0\\\"", 6};

bool isBlank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

bool isKeywordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

bool isTagChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Takes spaces and tabs off both ends. The result views the same characters, so it must not
// outlive the text passed in.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  // An all-blank text would otherwise reach substr with npos as its start, which throws.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Splits at line feeds; a final line feed does not start another line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    // For "a\n\nb\n" the views are "a", "" and "b". On a last line without a line feed, end is
    // npos and substr takes the whole rest.
    lines.push_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return lines;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the escape starting at text[i] (a backslash), appends its byte to
// `out` and moves `i` to the escape's last character. Returns an error message
// for an unknown or cut-off escape.
std::optional<std::string> appendEscape(std::string_view text, size_t& i, std::string& out) {
  if (i + 1 >= text.size()) return "backslash at the end of the line";
  const char kind = text[++i];
  if (const auto at = kEscapeLetters.find(kind); at != std::string_view::npos) {
    out += kEscapedBytes[at];
    return std::nullopt;
  }
  if (kind != 'x') return std::string("unknown escape \\") + kind;
  // For \x41 with the backslash at 0, i is now 1, the digits are 4 and 1, and 4 * 16 + 1 = 65 is
  // appended as 'A'. A digit past the end of the text counts as -1, the same as a wrong one.
  const int high = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
  const int low = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
  if (high < 0 || low < 0) return "\\x needs two hexadecimal digits";
  out += static_cast<char>(high * 16 + low);
  i += 2;
  return std::nullopt;
}

struct Unescaped {
  std::string text;
  std::optional<std::string> error;
};

Unescaped unescape(std::string_view text) {
  Unescaped result;
  // The index is shared with appendEscape, which leaves it on the escape's last character for ++i
  // to pass.
  for (size_t i = 0; i < text.size() && !result.error; ++i) {
    if (text[i] == '\\') {
      result.error = appendEscape(text, i, result.text);
    } else {
      result.text += text[i];
    }
  }
  return result;
}

struct SplitArgs {
  std::vector<std::string> words;
  std::optional<std::string> error;
};

// Appends the quoted part that starts at text[i] (a quote) and moves `i` to
// its closing quote. Single quotes take everything literally; double quotes
// allow the escapes of `esc` blocks.
std::optional<std::string> appendQuoted(std::string_view text, size_t& i, std::string& word) {
  const char quote = text[i];
  // An escaped quote inside double quotes is consumed by appendEscape, so this test sees only a
  // quote that really closes the part.
  for (++i; i < text.size() && text[i] != quote; ++i) {
    if (quote == '"' && text[i] == '\\') {
      if (auto error = appendEscape(text, i, word)) return error;
    } else {
      word += text[i];
    }
  }
  if (i >= text.size()) return std::string("unterminated ") + quote + " quote";
  return std::nullopt;
}

// Shell-like word splitting without any other shell feature: blanks separate
// words, quoted parts join the word they touch, "" is an empty word.
SplitArgs splitArgs(std::string_view text) {
  SplitArgs result;
  std::string word;
  // Tells an empty word from no word: after "" the word is empty yet must be pushed. For example,
  // a"b c"d "" gives two words, ab cd and an empty one.
  bool inWord = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '\t') {
      if (inWord) result.words.push_back(std::exchange(word, {}));
      inWord = false;
      continue;
    }
    inWord = true;
    if (c != '"' && c != '\'') {
      word += c;
    } else if (auto error = appendQuoted(text, i, word)) {
      result.error = error;
      return result;
    }
  }
  if (inWord) result.words.push_back(word);
  // Checked on the decoded words, since \0 and \x00 become NUL bytes only by unescaping. Program
  // arguments are NUL-terminated strings, which such a byte would cut short.
  for (const auto& arg : result.words) {
    if (arg.find('\0') != std::string::npos) result.error = "an argument cannot hold a NUL byte";
  }
  return result;
}

// Paths in a case are relative to its temporary directory and may not leave it.
std::optional<std::string> checkRelativePath(std::string_view path) {
  if (path.empty()) return "a path is needed";
  if (path.front() == '/') return "the path must be relative: " + std::string(path);
  // Compares whole components, so "a..b" passes. For "a/../b" the rounds see "a" at 0 and then
  // ".." at 2, which is refused. After the last component end is the size, and start moves past it
  // to end the loop.
  for (size_t start = 0; start <= path.size();) {
    const auto end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") {
      return "the path must stay inside the temporary directory: " + std::string(path);
    }
    start = end + 1;
  }
  return std::nullopt;
}

// "[PATH] <<TAG [nonl] [esc]", the argument of a directive that opens a block.
struct BlockOpener {
  // Both views point into the case file's text. The path is empty when the argument starts with
  // the marker; applyArgument decides whether the keyword allows that.
  std::string_view path;
  std::string_view tag;
  bool dropFinalNewline = false;
  bool escapes = false;
};

// With neither member set, the caller reads the argument as a plain path.
struct OpenerScan {
  std::optional<BlockOpener> opener;  // absent: the argument opens no block
  std::optional<std::string> error;
};

std::optional<std::string> scanModifiers(std::string_view mods, BlockOpener& opener) {
  // Each round drops the blanks before a modifier and then the modifier itself, so the text
  // shrinks until it is empty. The order of the modifiers does not matter, and a repeated one
  // changes nothing.
  while (!(mods = trim(mods)).empty()) {
    const auto end = std::min(mods.find(' '), mods.size());
    const auto mod = mods.substr(0, end);
    if (mod == "nonl") {
      opener.dropFinalNewline = true;
    } else if (mod == "esc") {
      opener.escapes = true;
    } else {
      return "unknown block modifier '" + std::string(mod) + "' (known: nonl, esc)";
    }
    mods.remove_prefix(end);
  }
  return std::nullopt;
}

OpenerScan scanBlockOpener(std::string_view argument) {
  size_t at = 0;
  if (!argument.starts_with(kBlockMarker)) {
    // The marker counts only at the start or after a space, so the path a<<b opens no block. For
    // "out.txt <<END nonl" the find gives 7 and ++at makes it 8: the path is "out.txt", the tag
    // "END", and " nonl" goes to scanModifiers.
    at = argument.find(" " + std::string(kBlockMarker));
    if (at == std::string_view::npos) return {};
    ++at;
  }
  BlockOpener opener;
  opener.path = trim(argument.substr(0, at));
  const auto words = argument.substr(at + kBlockMarker.size());
  const auto tagEnd = std::min(words.find(' '), words.size());
  opener.tag = words.substr(0, tagEnd);
  if (opener.tag.empty()) return {{}, "a block tag is needed right after '<<'"};
  for (char c : opener.tag) {
    if (!isTagChar(c)) return {{}, "a block tag is made of letters, digits and '_'"};
  }
  if (auto error = scanModifiers(words.substr(tagEnd), opener)) return {{}, error};
  return {opener, std::nullopt};
}

// Keywords that need the colon form. applyArgument uses this to answer the other form with the
// expected one instead of calling the keyword unknown.
bool isValueKeyword(std::string_view keyword) {
  return keyword == "args" || keyword == "argv0" || keyword == "program" || keyword == "cwd" ||
         keyword == "status" || keyword == "skip";
}

bool isStreamKeyword(std::string_view keyword) {
  return keyword == "stdin" || keyword == "stdout" || keyword == "stderr";
}

bool isPathKeyword(std::string_view keyword) {
  return keyword == "file" || keyword == "dir" || keyword == "expect-file" ||
         keyword == "expect-no-file";
}

// The directives that may be written for one host: what the program shows
// differs between hosts, what the case sets up does not.
bool hasHostForm(std::string_view keyword) {
  return keyword == "stdout" || keyword == "stderr" || keyword == "status" ||
         keyword == "expect-file" || keyword == "expect-no-file";
}

// dir and expect-no-file are left out: they name a path but carry no text.
bool takesBlock(std::string_view keyword) {
  return isStreamKeyword(keyword) || keyword == "file" || keyword == "expect-file";
}

std::string quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// The forms a keyword takes, for messages about a wrong form.
std::string formsOf(std::string_view keyword) {
  const std::string k(keyword);
  // The later tests overwrite this general form. For file the result is "expected 'file PATH' or
  // 'file PATH <<END'".
  std::string forms = quoted(k + ": value");
  if (isStreamKeyword(keyword)) forms = quoted(k + ": text") + " or " + quoted(k + " <<END");
  if (takesBlock(keyword) && !isStreamKeyword(keyword)) {
    forms = quoted(k + " PATH") + " or " + quoted(k + " PATH <<END");
  }
  if (isPathKeyword(keyword) && !takesBlock(keyword)) forms = quoted(k + " PATH");
  return "expected " + forms;
}

// Good for one parse() only, which moves the cases out and leaves the cursor at the end. The lines
// are views, so the text must outlive the object.
class Parser {
 public:
  Parser(std::string_view text, Host host) : lines_(splitLines(text)), host_(host) {}

  CaseFile parse() {
    CaseFile file;
    while (next_ < lines_.size() && !file.error) {
      // next_ is an index from 0 and advances before the line is parsed, so its new value is the
      // line's number from 1, and readBlock finds it already on the line after the opener.
      line_ = static_cast<int>(++next_);
      file.error = parseLine(lines_[next_ - 1]);
    }
    // The last case has no following '===' line to complete it, so its host layer is applied here.
    finishCase();
    if (!file.error && cases_.empty()) {
      file.error = ParseError{1, "no case in this file (a case starts with '=== name')"};
    }
    // Cases are handed over only when the whole file parsed, so a caller gets either cases or an
    // error.
    if (!file.error) file.cases = std::move(cases_);
    return file;
  }

 private:
  using Error = std::optional<ParseError>;

  Error fail(std::string message) const { return ParseError{line_, std::move(message)}; }

  Error parseLine(std::string_view line) {
    // Tested before comments are skipped, so a carriage return is refused there too; a file with
    // CRLF line ends fails at its first line.
    if (line.find('\r') != std::string_view::npos) return failCarriageReturn();
    // isBlank must come first, because front() needs a line that is not empty. A '#' starts a
    // comment only in the first column.
    if (isBlank(line) || line.front() == '#') return std::nullopt;
    if (line.starts_with(kCaseMarker)) return startCase(line.substr(kCaseMarker.size()));
    if (cases_.empty()) return fail("expected '=== name' before the first directive");
    return parseDirective(line);
  }

  Error failCarriageReturn() const {
    return fail("carriage return in the case file (write \\r in an 'esc' block)");
  }

  Error startCase(std::string_view rest) {
    const auto name = trim(rest);
    // Refuses "===name" and "====" as well as a bare "===".
    if (!rest.starts_with(' ') || name.empty()) return fail("expected '=== name'");
    if (!names_.insert(std::string(name)).second) {
      return fail("a case named " + quoted(name) + " is already in this file");
    }
    // Must run before the push: cases_.back() is still the previous case here, the one the host
    // layer belongs to. Before the first case it returns at once.
    finishCase();
    Case next;
    next.name = name;
    next.line = line_;
    cases_.push_back(std::move(next));
    // A new case may repeat the directives and paths of the one before; names_ is kept, since
    // names must differ across the file.
    seenKeywords_.clear();
    seenPaths_.clear();
    return std::nullopt;
  }

  // Where directives land: the case itself, or while a directive written
  // for one host is read, that host's layer.
  Case& current() { return layer_ != nullptr ? *layer_ : cases_.back(); }

  // "keyword[@host]: value" or "keyword[@host] argument".
  Error parseDirective(std::string_view line) {
    size_t end = 0;
    while (end < line.size() && isKeywordChar(line[end])) {
      ++end;
    }
    const auto keyword = line.substr(0, end);
    std::optional<std::string_view> hostTag;
    if (end < line.size() && line[end] == '@') {
      const size_t start = ++end;
      while (end < line.size() && isKeywordChar(line[end])) {
        ++end;
      }
      hostTag = line.substr(start, end - start);
    }
    // A line that ends right after the keyword counts as followed by a space, so a bare "dir"
    // reaches applyArgument with an empty argument and is refused there for its missing path.
    const char after = end < line.size() ? line[end] : ' ';
    if (keyword.empty() || (after != ':' && after != ' ')) {
      return fail("expected a directive such as 'args: ...' or 'stdout <<END'");
    }
    if (hostTag) {
      if (auto error = enterHostLayer(keyword, *hostTag)) return error;
    }
    Error error;
    if (after == ' ') {
      // substr throws when its start lies past the end, which end + 1 would on a line with nothing
      // after the keyword.
      error = applyArgument(keyword, line.substr(std::min(end + 1, line.size())));
    } else {
      auto value = line.substr(end + 1);
      // Just one space belongs to the syntax; further ones are part of the value, so a second
      // space before an expected output is expected too.
      if (value.starts_with(' ')) value.remove_prefix(1);
      error = applyValue(keyword, value);
    }
    // Without this reset the next plain directive would land in the host's layer and claim its
    // keyword with the host's suffix.
    layer_ = nullptr;
    hostSuffix_.clear();
    return error;
  }

  // A directive for the host under test goes to the layer that replaces the
  // plain directives when the case is complete; one for another host is
  // checked all the same, then dropped.
  Error enterHostLayer(std::string_view keyword, std::string_view hostTag) {
    if (!hasHostForm(keyword)) {
      return fail(quoted(keyword) +
                  " has no host form (those are: stdout, stderr, status, expect-file, "
                  "expect-no-file)");
    }
    const auto host = hostNamed(hostTag);
    if (!host) {
      return fail("unknown host " + quoted(hostTag) + " (known: " + std::string(kHostNames) + ")");
    }
    // Becomes part of the claims, so a plain stdout and one for a host may stand in the same case,
    // but neither of them twice.
    hostSuffix_ = "@" + std::string(hostTag);
    if (*host == host_) {
      layer_ = &hostLayer_;
      // Recorded separately because the layer cannot show it: an expected empty output or status 0
      // looks the same as a fresh Case.
      hostKeywords_.insert(std::string(keyword));
    } else {
      layer_ = &otherHostLayer_;
    }
    return std::nullopt;
  }

  // Puts the host layer over the case just read.
  void finishCase() {
    if (cases_.empty()) return;
    Case& c = cases_.back();
    // A keyword the host did not name keeps its plain value, wherever in the case the two forms
    // were written.
    if (hostKeywords_.count("stdout") != 0) c.expectedStdout = hostLayer_.expectedStdout;
    if (hostKeywords_.count("stderr") != 0) c.expectedStderr = hostLayer_.expectedStderr;
    if (hostKeywords_.count("status") != 0) c.expectedStatus = hostLayer_.expectedStatus;
    // A file may be somewhere else on another host: the host's files, when
    // it names any, replace the plain ones as a whole.
    if (hostKeywords_.count("expect-file") != 0 || hostKeywords_.count("expect-no-file") != 0) {
      // Both lists are replaced even if the host named only one kind: a lone expect-no-file for
      // the host also drops the plain expect-file entries.
      c.expectedFiles = std::move(hostLayer_.expectedFiles);
      c.absentFiles = std::move(hostLayer_.absentFiles);
    }
    // The layers serve one case at a time; anything left in them would leak into the next.
    hostLayer_ = Case{};
    otherHostLayer_ = Case{};
    hostKeywords_.clear();
  }

  Error claimOnce(std::string_view keyword) {
    // The member second of insert's result says whether the entry is new, so one call both tests
    // and records it.
    const std::string claimed = std::string(keyword) + hostSuffix_;
    if (seenKeywords_.insert(claimed).second) return std::nullopt;
    return fail(quoted(claimed) + " is given twice in this case");
  }

  Error applyValue(std::string_view keyword, std::string_view value) {
    if (keyword == "args") return setArgs(value);
    if (keyword == "argv0") return setString(keyword, value, current().argv0);
    if (keyword == "stdin") return setStdinValue(value);
    if (keyword == "program") return setPath(keyword, value, current().programCopy);
    if (keyword == "cwd") return setPath(keyword, value, current().cwd);
    if (keyword == "stdout") return setString(keyword, value, current().expectedStdout);
    if (keyword == "stderr") return setString(keyword, value, current().expectedStderr);
    if (keyword == "status") return setStatus(value);
    if (keyword == "skip") return setSkip(value);
    // A known keyword in the wrong form: paths are written without a colon.
    if (isPathKeyword(keyword)) return fail(formsOf(keyword));
    return fail("unknown directive " + quoted(keyword));
  }

  // Stores the value as it stands and adds no line feed: "stdout: ok" expects exactly "ok", while
  // a block holding that line expects a line feed after it unless it says nonl.
  Error setString(std::string_view keyword, std::string_view value, std::string& field) {
    if (auto error = claimOnce(keyword)) return error;
    field = value;
    return std::nullopt;
  }

  Error setPath(std::string_view keyword, std::string_view value, std::string& field) {
    if (auto message = checkRelativePath(value)) return fail(*message);
    return setString(keyword, value, field);
  }

  Error setArgs(std::string_view value) {
    auto split = splitArgs(value);
    if (split.error) return fail("args: " + *split.error);
    if (auto error = claimOnce("args")) return error;
    current().args = std::move(split.words);
    return std::nullopt;
  }

  Error setStdinValue(std::string_view value) {
    if (value != "console" && value != "empty") {
      return fail("stdin: expected 'console', 'empty' or a block (stdin <<END)");
    }
    if (auto error = claimOnce("stdin")) return error;
    // "empty" is a pipe without bytes, as stdinText keeps its empty default. The block form claims
    // the same keyword, so a case cannot give both.
    current().stdinKind = value == "console" ? StdinKind::NullDevice : StdinKind::Pipe;
    return std::nullopt;
  }

  Error setStatus(std::string_view value) {
    int status = -1;
    const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), status);
    // from_chars stops at the first character that is no digit, so end is checked as well: "12x"
    // reads as 12 but is refused. An empty or overflowing value sets code, and 256 reads well but
    // fails the range.
    if (code != std::errc{} || end != value.data() + value.size() || status < 0 ||
        status > kMaxStatus) {
      return fail("status: expected a number from 0 to 255");
    }
    if (auto error = claimOnce("status")) return error;
    current().expectedStatus = status;
    return std::nullopt;
  }

  Error setSkip(std::string_view value) {
    if (trim(value).empty()) return fail("skip: give the reason");
    if (auto error = claimOnce("skip")) return error;
    current().skipReason = std::string(trim(value));
    return std::nullopt;
  }

  Error applyArgument(std::string_view keyword, std::string_view argument) {
    if (isValueKeyword(keyword)) return fail(formsOf(keyword));
    if (!isStreamKeyword(keyword) && !isPathKeyword(keyword)) {
      return fail("unknown directive " + quoted(keyword));
    }
    const auto scan = scanBlockOpener(argument);
    if (scan.error) return fail(*scan.error);
    if (!scan.opener) {
      // Without a block a stream has nothing to take, whereas file and expect-file go on with an
      // empty text, so "file PATH" stands for an empty file.
      if (isStreamKeyword(keyword)) return fail(formsOf(keyword));
      return addPath(keyword, trim(argument), "");
    }
    const bool pathGiven = !scan.opener->path.empty();
    // A stream must come without a path and a file with one, so equal answers mean a wrong form:
    // "stdout x <<END" compares true with true, "file <<END" false with false.
    if (!takesBlock(keyword) || pathGiven == isStreamKeyword(keyword)) {
      return fail(formsOf(keyword));
    }
    std::string text;
    // The block is read before its directive is claimed, so a second "stdout <<END" is reported at
    // its closing tag, where line_ then stands.
    if (auto error = readBlock(*scan.opener, text)) return error;
    if (isStreamKeyword(keyword)) return setStream(keyword, std::move(text));
    return addPath(keyword, scan.opener->path, std::move(text));
  }

  Error setStream(std::string_view keyword, std::string text) {
    if (auto error = claimOnce(keyword)) return error;
    if (keyword == "stdin") {
      current().stdinKind = StdinKind::Pipe;
      current().stdinText = std::move(text);
    } else {
      (keyword == "stdout" ? current().expectedStdout : current().expectedStderr) = std::move(text);
    }
    return std::nullopt;
  }

  Error addPath(std::string_view keyword, std::string_view path, std::string text) {
    if (auto message = checkRelativePath(path)) return fail(*message);
    // The claim joins keyword, host and path, so "file a" and "expect-file a" can stand in one
    // case, while a second "file a" is refused.
    const std::string claimed = std::string(keyword) + hostSuffix_ + ' ' + std::string(path);
    if (!seenPaths_.insert(claimed).second) {
      return fail(quoted(claimed) + " is given twice in this case");
    }
    Case& c = current();
    if (keyword == "file") c.files.push_back({std::string(path), std::move(text)});
    if (keyword == "expect-file") c.expectedFiles.push_back({std::string(path), std::move(text)});
    if (keyword == "dir") c.dirs.emplace_back(path);
    if (keyword == "expect-no-file") c.absentFiles.emplace_back(path);
    return std::nullopt;
  }

  // Takes the lines up to the one that is exactly the tag; each keeps its
  // line feed. A missing tag is reported at the opening line, a bad escape at
  // its own line.
  Error readBlock(const BlockOpener& opener, std::string& text) {
    const int openerLine = line_;
    // The comparison is exact, so an indented tag is content. Blank lines, '#' lines and '==='
    // lines are content too, because parseLine does not see the lines taken here.
    for (; next_ < lines_.size() && lines_[next_] != opener.tag; ++next_) {
      line_ = static_cast<int>(next_) + 1;
      const auto line = lines_[next_];
      if (line.find('\r') != std::string_view::npos) return failCarriageReturn();
      auto decoded = opener.escapes ? unescape(line) : Unescaped{std::string(line), {}};
      if (decoded.error) return fail(*decoded.error);
      // The line feed is added after unescaping: with esc, a line a\tb gives a, a tab, b and then
      // the feed.
      text.append(decoded.text).push_back('\n');
    }
    // The lines ran out, so line_ stands at the end of the file and is set back to point at the
    // opener.
    if (next_ >= lines_.size()) {
      line_ = openerLine;
      return fail("block is never closed: no line " + quoted(opener.tag) + " follows");
    }
    // Steps over the tag line, so that parse goes on with the line after it.
    line_ = static_cast<int>(++next_);
    // Takes off just the feed added last: lines "a" and "b" give "a\nb". A block without lines has
    // none to take, and pop_back on an empty string is undefined.
    if (opener.dropFinalNewline && !text.empty()) text.pop_back();
    return std::nullopt;
  }

  // Views into the text given to the constructor; nothing is copied until a directive stores its
  // value.
  std::vector<std::string_view> lines_;
  size_t next_ = 0;  // index of the next line to read
  int line_ = 0;     // number of the line being parsed, from 1
  std::vector<Case> cases_;
  // Case names seen so far, never cleared while the file is read.
  std::set<std::string> names_;
  // Keywords given in the current case, with the host suffix where there is one. Directives with a
  // path are claimed in seenPaths_ instead, since they may repeat with other paths.
  std::set<std::string> seenKeywords_;
  std::set<std::string> seenPaths_;
  const Host host_;
  Case* layer_ = nullptr;               // set while a host's directive is read
  std::string hostSuffix_;              // "@host" while a host's directive is read
  Case hostLayer_;                      // the directives for host_ in the current case
  Case otherHostLayer_;                 // those for other hosts, checked and dropped
  std::set<std::string> hostKeywords_;  // the keywords in hostLayer_
};

}  // namespace

CaseFile parseCaseFile(std::string_view text, Host host) {
  // The views end with this call, but the cases own their strings, so the caller may drop the text
  // afterwards.
  return Parser(text, host).parse();
}

std::string expandPlaceholders(std::string_view text, std::string_view tmpDir,
                               std::string_view exeDir) {
  constexpr std::string_view kTmp = "{TMP}";
  constexpr std::string_view kExeDir = "{EXEDIR}";
  std::string out;
  // One pass from left to right: inserted text is not scanned again, so a directory whose name
  // contains {TMP} stays as it is. Any other brace is copied like an ordinary character.
  for (size_t i = 0; i < text.size();) {
    if (text.substr(i).starts_with(kTmp)) {
      out += tmpDir;
      i += kTmp.size();
    } else if (text.substr(i).starts_with(kExeDir)) {
      out += exeDir;
      i += kExeDir.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace yamlgen::e2e
