#include "text_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace yamlgen::e2e {
namespace {

// Lines of context around the changed lines.
constexpr size_t kContextLines = 2;
// Bytes shown as a backslash and a letter, as `esc` blocks write them.
constexpr std::string_view kEscapedBytes{"\n\t\r\0\\", 5};
constexpr std::string_view kEscapeLetters = "ntr0\\";
// Beyond this many changed lines the rest is only counted: the start of a
// difference explains it, and a runaway output must not flood the report.
constexpr size_t kMaxShownLines = 60;
// The line diff keeps a table of this many entries at most (16 MiB); longer
// outputs show their differing middle as one removed and one added block.
constexpr size_t kMaxDiffCells = size_t{4} << 20;

struct Utf8Char {
  char32_t codePoint = 0;
  size_t length = 0;  // 0: not a valid sequence
};

// Decodes one UTF-8 sequence, rejecting overlong forms, surrogates and code
// points past U+10FFFF.
Utf8Char decodeUtf8(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (lead >= 0xF8 || length == 0 || text.size() < length) return {};
  char32_t codePoint = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return {};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (codePoint < kSmallest[length] || codePoint > 0x10FFFF ||
      (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return {};
  }
  return {codePoint, length};
}

// Characters that print as nothing or as a plain space on a terminal.
bool isInvisible(char32_t c) {
  return c <= 0xA0 || c == 0xAD || c == 0x34F || c == 0x61C || c == 0x1680 || c == 0x180E ||
         (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
         (c >= 0x205F && c <= 0x206F) || c == 0x3000 || (c >= 0xFE00 && c <= 0xFE0F) ||
         c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xE0000 && c <= 0xE0FFF);
}

void appendHexEscape(std::string& out, unsigned char byte) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// Appends the escape for an ASCII byte, or returns false when it needs none.
bool appendAsciiEscape(std::string& out, char c) {
  if (const auto at = kEscapedBytes.find(c); at != std::string_view::npos) {
    out += '\\';
    out += kEscapeLetters[at];
    return true;
  }
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte != 0x7F) return false;
  appendHexEscape(out, byte);
  return true;
}

std::vector<std::string_view> splitKeepingNewlines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = std::min(text.find('\n'), text.size() - 1) + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

size_t countCodePoints(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// Where the first byte of difference shows, as a column of the escaped line.
size_t differenceColumn(std::string_view expected, std::string_view actual) {
  size_t common = static_cast<size_t>(
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end()).first -
      expected.begin());
  // Both lines share the prefix; the longer one has a byte after it.
  const auto longer = common < expected.size() ? expected : actual;
  while (common > 0 && (static_cast<unsigned char>(longer[common]) & 0xC0) == 0x80) {
    --common;
  }
  return countCodePoints(escapeText(expected.substr(0, common), false));
}

enum class Edit { Keep, Remove, Add };

struct Step {
  Edit edit;
  std::string_view line;
};

using Lines = std::vector<std::string_view>;

// A longest-common-subsequence diff of two line lists, as steps.
void appendLcsSteps(const Lines& want, const Lines& got, std::vector<Step>& steps) {
  const size_t width = got.size() + 1;
  if (want.size() * got.size() > kMaxDiffCells) {
    for (auto line : want) {
      steps.push_back({Edit::Remove, line});
    }
    for (auto line : got) {
      steps.push_back({Edit::Add, line});
    }
    return;
  }
  // common[i * width + j]: length of the common subsequence of want[i..] and got[j..].
  std::vector<uint32_t> common((want.size() + 1) * width, 0);
  for (size_t i = want.size(); i-- > 0;) {
    for (size_t j = got.size(); j-- > 0;) {
      common[i * width + j] =
          want[i] == got[j] ? common[(i + 1) * width + j + 1] + 1
                            : std::max(common[(i + 1) * width + j], common[i * width + j + 1]);
    }
  }
  size_t i = 0, j = 0;
  while (i < want.size() || j < got.size()) {
    if (i < want.size() && j < got.size() && want[i] == got[j]) {
      steps.push_back({Edit::Keep, want[i++]});
      ++j;
    } else if (j == got.size() ||
               (i < want.size() && common[(i + 1) * width + j] >= common[i * width + j + 1])) {
      steps.push_back({Edit::Remove, want[i++]});
    } else {
      steps.push_back({Edit::Add, got[j++]});
    }
  }
}

// The common first and last lines are kept without entering the table.
std::vector<Step> diffLines(const Lines& want, const Lines& got) {
  const size_t shorter = std::min(want.size(), got.size());
  size_t prefix = 0;
  while (prefix < shorter && want[prefix] == got[prefix]) {
    ++prefix;
  }
  size_t suffix = 0;
  while (suffix < shorter - prefix &&
         want[want.size() - 1 - suffix] == got[got.size() - 1 - suffix]) {
    ++suffix;
  }
  std::vector<Step> steps;
  for (size_t i = 0; i < prefix; ++i) {
    steps.push_back({Edit::Keep, want[i]});
  }
  appendLcsSteps(Lines(want.begin() + prefix, want.end() - suffix),
                 Lines(got.begin() + prefix, got.end() - suffix), steps);
  for (size_t i = want.size() - suffix; i < want.size(); ++i) {
    steps.push_back({Edit::Keep, want[i]});
  }
  return steps;
}

// Which kept lines are close enough to a change to be shown as context.
std::vector<bool> contextMask(const std::vector<Step>& steps) {
  std::vector<bool> shown(steps.size(), false);
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].edit == Edit::Keep) continue;
    const size_t from = i - std::min(i, kContextLines);
    const size_t to = std::min(steps.size(), i + kContextLines + 1);
    for (size_t k = from; k < to; ++k) {
      shown[k] = true;
    }
  }
  // Eliding a single line would save nothing.
  for (size_t i = 0; i < shown.size(); ++i) {
    const bool before = i == 0 || shown[i - 1];
    const bool after = i + 1 == shown.size() || shown[i + 1];
    if (before && after) shown[i] = true;
  }
  return shown;
}

class DiffWriter {
 public:
  explicit DiffWriter(std::string_view indent) : indent_(indent) {}

  // Writes the steps; a run of changes shows its removed lines, then its
  // added lines, then a caret when one line became another.
  void write(const std::vector<Step>& steps) {
    const auto shown = contextMask(steps);
    bool gapWritten = false;
    for (size_t i = 0; i < steps.size();) {
      if (steps[i].edit == Edit::Keep) {
        if (shown[i]) line("  ", steps[i].line);
        if (!shown[i] && !gapWritten) note("  ...");
        gapWritten = !shown[i];
        ++i;
        continue;
      }
      const size_t end = changeRunEnd(steps, i);
      writeChangeRun(steps, i, end);
      gapWritten = false;
      i = end;
    }
    if (hiddenChanges_ > 0) {
      note("... and " + std::to_string(hiddenChanges_) + " more changed lines");
    }
  }

  std::string take() { return std::move(out_); }

 private:
  static size_t changeRunEnd(const std::vector<Step>& steps, size_t i) {
    while (i < steps.size() && steps[i].edit != Edit::Keep) {
      ++i;
    }
    return i;
  }

  void writeChangeRun(const std::vector<Step>& steps, size_t from, size_t to) {
    std::vector<std::string_view> removed, added;
    for (size_t i = from; i < to; ++i) {
      (steps[i].edit == Edit::Remove ? removed : added).push_back(steps[i].line);
    }
    for (auto text : removed) {
      changedLine("- ", text);
    }
    for (auto text : added) {
      changedLine("+ ", text);
    }
    if (removed.size() == 1 && added.size() == 1 && hiddenChanges_ == 0) {
      note(std::string(2 + differenceColumn(removed[0], added[0]), ' ') + "^");
    }
  }

  void changedLine(std::string_view marker, std::string_view text) {
    if (shownChanges_ == kMaxShownLines) {
      ++hiddenChanges_;
      return;
    }
    ++shownChanges_;
    line(marker, text);
  }

  void line(std::string_view marker, std::string_view text) {
    const bool hasNewline = text.ends_with('\n');
    if (hasNewline) text.remove_suffix(1);
    note(std::string(marker) + escapeText(text, true) + (hasNewline ? "\\n" : ""));
  }

  void note(std::string_view text) {
    out_ += indent_;
    out_ += text;
    out_ += '\n';
  }

  std::string_view indent_;
  std::string out_;
  size_t shownChanges_ = 0;
  size_t hiddenChanges_ = 0;
};

}  // namespace

std::string escapeText(std::string_view text, bool atLineEnd) {
  const size_t trailingFrom =
      atLineEnd ? text.find_last_not_of(' ') + 1 : std::string_view::npos;  // npos + 1 == 0
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      if (i >= trailingFrom && text[i] == ' ') {
        out += "\\x20";
      } else if (!appendAsciiEscape(out, text[i])) {
        out += text[i];
      }
      ++i;
      continue;
    }
    const auto decoded = decodeUtf8(text.substr(i));
    if (decoded.length == 0) {
      appendHexEscape(out, static_cast<unsigned char>(text[i++]));
      continue;
    }
    const auto bytes = text.substr(i, decoded.length);
    for (char byte : bytes) {
      if (isInvisible(decoded.codePoint)) {
        appendHexEscape(out, static_cast<unsigned char>(byte));
      } else {
        out += byte;
      }
    }
    i += decoded.length;
  }
  return out;
}

std::string describeDifference(std::string_view expected, std::string_view actual,
                               std::string_view indent) {
  DiffWriter writer(indent);
  writer.write(diffLines(splitKeepingNewlines(expected), splitKeepingNewlines(actual)));
  return writer.take();
}

}  // namespace yamlgen::e2e
