#include "format/formatter.hpp"

#include <cstdint>

#include "format/directive.hpp"
#include "format/dispatch.hpp"
#include "support/ascii.hpp"
#include "support/fast_paths.hpp"
#include "unicode/unicode.hpp"
#include "value/default_form.hpp"

namespace yamlgen::format {
namespace {

using value::Value;
using value::ValueKind;

// Widths, precisions and argument indexes stop growing past this value: the
// next digit rejects the number, so no format can ask for unbounded padding.
// The largest number that can be written is therefore 10000009.
constexpr int kNumberLimit = 1000000;

// A width or precision taken from an operand is held to the same bound;
// anything larger is refused as a bad width or precision.
constexpr std::int64_t kStarLimit = 1000000;

void appendDefault(std::string& out, const Value& v) {
  appendOperand(out, v, Directive{});
}

// A letter right after "%" is the verb: no flag, width, precision or index.
bool isPlainVerb(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

struct ParsedNumber {
  int value = 0;
  bool present = false;
  std::size_t next = 0;
};

// Digits of `text` from `start`, stopping before `end`. A number past the
// limit is rejected and `next` jumps to `end`.
ParsedNumber parseNumber(std::string_view text, std::size_t start, std::size_t end) {
  ParsedNumber n;
  n.next = start;
  if (start >= end) {
    n.next = end;
    return n;
  }
  for (; n.next < end && support::isAsciiDigit(text[n.next]); ++n.next) {
    if (n.value > kNumberLimit) return {0, false, end};
    n.value = n.value * 10 + (text[n.next] - '0');
    n.present = true;
  }
  return n;
}

void appendVerbError(std::string& out, char32_t verb, std::string_view what) {
  out += "%!";
  unicode::appendUtf8(out, verb);
  out += '(';
  out += what;
  out += ')';
}

// Operands come as values, or as the addresses of values read where they are.
const Value& operandAt(std::span<const Value> operands, std::size_t i) {
  return operands[i];
}
const Value& operandAt(std::span<const Value* const> operands, std::size_t i) {
  return *operands[i];
}

// Operands from `cursor` on, which no directive used; there is at least one.
template <typename Operands>
void reportExtraOperands(std::string& out, Operands operands, std::size_t cursor) {
  out += "%!(EXTRA ";
  for (std::size_t i = cursor; i < operands.size(); ++i) {
    if (i > cursor) out += ", ";
    const Value& operand = operandAt(operands, i);
    if (!operand.isNothing()) {
      out += value::typeName(operand);
      out += '=';
    }
    appendDefault(out, operand);
  }
  out += ')';
}

// Under v the sharp flag asks for the literal-syntax form, and the plus flag
// has nothing to act on for these kinds.
void settleVerbV(Directive& d) {
  if (d.verb == 'v' || d.verb == 'w') {
    d.literal = d.sharp;
    d.sharp = false;
    d.plus = false;
  }
}

// One printf call: the format is read left to right while a cursor walks the
// operands. Given a list to record into, it formats no operand: it writes the
// text between directives and records each directive that takes an operand.
class PrintfRun {
 public:
  PrintfRun(std::string& out, std::string_view format, std::span<const Value> operands,
            std::vector<PlannedDirective>* recording = nullptr)
      : out_(out), format_(format), operands_(operands), recording_(recording) {}

  // Inlined into each caller, so that the run's state lives in registers.
  [[gnu::always_inline]] void run() {
    while (pos_ < format_.size()) {
      copyText();
      if (pos_ == format_.size()) break;
      ++pos_;  // the '%'
      if (!formatDirective()) break;
    }
    const bool unused = cursor_ < operands_.size();  // tested here: the usual case needs no call
    if (unused && recording_ == nullptr && !reordered_)
      reportExtraOperands(out_, operands_, cursor_);
  }

  // An index or a star makes a directive depend on the operands.
  bool dependsOnOperands() const { return reordered_ || starred_; }

 private:
  bool atEnd() const { return pos_ >= format_.size(); }
  bool next(char c) const { return !atEnd() && format_[pos_] == c; }

  void copyText() {
    const std::size_t percent = format_.find('%', pos_);
    const std::size_t end = percent == std::string_view::npos ? format_.size() : percent;
    out_.append(format_.substr(pos_, end - pos_));
    pos_ = end;
  }

  // False when the format ran out before the verb, which abandons the rest.
  bool formatDirective() {
    Directive d;
    goodIndex_ = true;
    // The common "%s", "%v", "%d".
    if (support::fast_paths::kPlainVerbs && !atEnd() && isPlainVerb(format_[pos_])) {
      d.verb = static_cast<unsigned char>(format_[pos_++]);
      applyVerb(d);
      return true;
    }
    readFlags(d);
    readIndex();
    readWidth(d);
    readPrecision(d);
    if (!afterIndex_) readIndex();
    if (atEnd()) {
      out_ += "%!(NOVERB)";
      return false;
    }
    d.verb = readVerb();
    applyVerb(d);
    return true;
  }

  void readFlags(Directive& d) {
    for (; !atEnd(); ++pos_) {
      switch (format_[pos_]) {
        case '#':
          d.sharp = true;
          break;
        case '0':
          d.zero = true;
          break;
        case '+':
          d.plus = true;
          break;
        case '-':
          d.minus = true;
          break;
        case ' ':
          d.space = true;
          break;
        default:
          return;
      }
    }
  }

  // "[n]" moves the cursor to operand n (counted from 1). Any bracket, even a
  // malformed one, marks the call as reordered.
  void readIndex() {
    afterIndex_ = false;
    if (!next('[')) return;
    reordered_ = true;
    const std::string_view rest = format_.substr(pos_);
    const std::size_t close = rest.size() < 3 ? std::string_view::npos : rest.find(']', 1);
    if (close == std::string_view::npos) {
      ++pos_;
      goodIndex_ = false;
      return;
    }
    pos_ += close + 1;
    const ParsedNumber n = parseNumber(rest, 1, close);
    if (!n.present || n.next != close) {
      goodIndex_ = false;
      return;
    }
    afterIndex_ = true;
    if (n.value >= 1 && static_cast<std::size_t>(n.value) <= operands_.size()) {
      cursor_ = static_cast<std::size_t>(n.value) - 1;
    } else {
      goodIndex_ = false;
    }
  }

  struct StarValue {
    int value = 0;
    bool ok = false;
  };

  // "*" takes the next operand as a number; it must be an Int within the limit.
  StarValue readStar() {
    ++pos_;
    starred_ = true;
    afterIndex_ = false;
    if (cursor_ >= operands_.size()) return {};
    const Value& operand = operands_[cursor_++];
    if (operand.kind() != ValueKind::Int) return {};
    const std::int64_t n = operand.asInt();
    if (n < -kStarLimit || n > kStarLimit) return {};
    return {static_cast<int>(n), true};
  }

  void readWidth(Directive& d) {
    if (next('*')) {
      const StarValue star = readStar();
      if (!star.ok) {
        out_ += "%!(BADWIDTH)";
        return;
      }
      d.hasWidth = true;
      d.width = star.value;
      if (d.width < 0) {
        d.width = -d.width;
        d.minus = true;
        d.zero = false;
      }
      return;
    }
    const ParsedNumber n = parseNumber(format_, pos_, format_.size());
    pos_ = n.next;
    d.hasWidth = n.present;
    d.width = n.value;
    if (afterIndex_ && d.hasWidth) goodIndex_ = false;  // "%[3]2d"
  }

  // A point is a precision only when something follows it.
  void readPrecision(Directive& d) {
    if (pos_ + 1 >= format_.size() || format_[pos_] != '.') return;
    ++pos_;
    if (afterIndex_) goodIndex_ = false;  // "%[3].2d"
    readIndex();
    if (next('*')) {
      const StarValue star = readStar();
      if (!star.ok || star.value < 0) {
        out_ += "%!(BADPREC)";
        return;
      }
      d.hasPrecision = true;
      d.precision = star.value;
      return;
    }
    const ParsedNumber n = parseNumber(format_, pos_, format_.size());
    pos_ = n.next;
    d.hasPrecision = true;
    d.precision = n.value;
  }

  // A whole UTF-8 character; an invalid byte is U+FFFD and consumes one byte.
  char32_t readVerb() {
    const auto byte = static_cast<unsigned char>(format_[pos_]);
    if (byte < 0x80) {
      ++pos_;
      return byte;
    }
    const unicode::Decoded decoded = unicode::decodeUtf8(format_, pos_);
    pos_ += decoded.width;
    return decoded.rune;
  }

  void applyVerb(Directive& d) {
    if (d.verb == '%') {
      out_ += '%';
    } else if (recording_ != nullptr) {
      settleVerbV(d);
      recording_->push_back({out_.size(), d, plainNumberOf(d)});
    } else if (!goodIndex_) {
      appendVerbError(out_, d.verb, "BADINDEX");
    } else if (cursor_ >= operands_.size()) {
      appendVerbError(out_, d.verb, "MISSING");
    } else {
      settleVerbV(d);
      appendOperand(out_, operands_[cursor_++], d);
    }
  }

  std::string& out_;
  std::string_view format_;
  std::span<const Value> operands_;
  std::size_t pos_ = 0;
  std::size_t cursor_ = 0;
  std::vector<PlannedDirective>* recording_;
  bool reordered_ = false;  // operands leaving some unused is then legitimate
  bool starred_ = false;
  bool goodIndex_ = true;
  bool afterIndex_ = false;
};

// Where a fixed plan writes: a string.
class StringOut {
 public:
  explicit StringOut(std::string& out) : out_(out) {}
  void text(std::string_view text) { out_.append(text); }
  bool plain(const Value&, const PlannedDirective&) { return false; }
  template <typename Form>
  void form(Form&& form) {
    form(out_);
  }

 private:
  std::string& out_;
};

// Or a page buffer, where plain numbers go directly and every other form
// is built in a scratch string first.
class PageOut {
 public:
  PageOut(support::ByteBuffer& out, std::string& scratch) : out_(out), scratch_(scratch) {}
  void text(std::string_view text) { out_.append(text); }
  bool plain(const Value& operand, const PlannedDirective& planned) {
    return support::fast_paths::kPlainNumberDirectives && planned.plain != PlainNumber::None &&
           writePlainNumber(out_, operand, planned.plain, planned.directive);
  }
  template <typename Form>
  void form(Form&& form) {
    scratch_.clear();
    form(scratch_);
    out_.append(scratch_);
  }

 private:
  support::ByteBuffer& out_;
  std::string& scratch_;
};

// A fixed plan's text and directives, with each directive's operand formatted.
template <typename Out, typename Operands>
void applyFixedPlan(Out out, std::string_view text, std::span<const PlannedDirective> directives,
                    Operands operands) {
  std::size_t written = 0;
  std::size_t cursor = 0;
  for (const PlannedDirective& planned : directives) {
    if (planned.textEnd != written) out.text(text.substr(written, planned.textEnd - written));
    written = planned.textEnd;
    if (cursor >= operands.size()) {
      out.form([&](std::string& to) { appendVerbError(to, planned.directive.verb, "MISSING"); });
      continue;
    }
    const Value& operand = operandAt(operands, cursor++);
    if (!out.plain(operand, planned)) {
      out.form([&](std::string& to) { appendOperand(to, operand, planned.directive); });
    }
  }
  if (written != text.size()) out.text(text.substr(written));
  if (cursor < operands.size()) {
    out.form([&](std::string& to) { reportExtraOperands(to, operands, cursor); });
  }
}

}  // namespace

void formatPrint(std::string& out, std::span<const Value> operands) {
  bool previousIsString = false;
  for (std::size_t i = 0; i < operands.size(); ++i) {
    const bool isString = operands[i].kind() == ValueKind::String;
    if (i > 0 && !isString && !previousIsString) out += ' ';
    appendDefault(out, operands[i]);
    previousIsString = isString;
  }
}

void formatPrintln(std::string& out, std::span<const Value> operands) {
  for (std::size_t i = 0; i < operands.size(); ++i) {
    if (i > 0) out += ' ';
    appendDefault(out, operands[i]);
  }
  out += '\n';
}

void formatPrintf(std::string& out, std::string_view format, std::span<const Value> operands) {
  PrintfRun(out, format, operands).run();
}

PrintfPlan::PrintfPlan(std::string_view format) {
  PrintfRun reading(text_, format, {}, &directives_);
  reading.run();
  if (reading.dependsOnOperands()) {
    // Such formats are read again on every call, as they come.
    text_ = format;
    directives_.clear();
    dynamic_ = true;
  }
}

void PrintfPlan::apply(std::string& out, std::span<const Value> operands) const {
  if (dynamic_) {
    formatPrintf(out, text_, operands);
    return;
  }
  applyFixedPlan(StringOut(out), text_, directives_, operands);
}

void PrintfPlan::apply(std::string& out, std::span<const Value* const> operands) const {
  applyFixedPlan(StringOut(out), text_, directives_, operands);
}

void PrintfPlan::apply(support::ByteBuffer& out, std::string& scratch,
                       std::span<const Value* const> operands) const {
  applyFixedPlan(PageOut(out, scratch), text_, directives_, operands);
}

void appendPercentSForm(std::string& out, const Value& v) {
  Directive d;
  d.verb = 's';
  appendOperand(out, v, d);
}

}  // namespace yamlgen::format
