/*
 * Turns template text into tokens on demand: a cursor moves forward through the source while a
 * mode decides whether the bytes ahead are literal text, the inside of an action, or finished.
 * Opening an action switches the mode, its closing delimiter switches it back, and an error or the
 * end of the text ends the scan for good. The scan functions find where a token ends and pass the
 * range to emit, which moves the cursor and works out the line. Trimming yields no token; the
 * cursor just skips the white space. Token texts are views, so the source must outlive them.
 */
#include "template/scanner.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "format/quote.hpp"
#include "support/ascii.hpp"
#include "support/fast_paths.hpp"
#include "template/lexical.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::tmpl {
namespace {

constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";
constexpr std::string_view kLeftComment = "/*";
constexpr std::string_view kRightComment = "*/";
// A trim marker is "-" plus one white-space character, on either side.
constexpr std::size_t kTrimMarkerLength = 2;

struct WordEntry {
  std::string_view word;
  TokenKind kind;
};

constexpr std::array<WordEntry, 13> kWords = {{
    {"block", TokenKind::Block},
    {"break", TokenKind::Break},
    {"continue", TokenKind::Continue},
    {"define", TokenKind::Define},
    {"else", TokenKind::Else},
    {"end", TokenKind::End},
    {"if", TokenKind::If},
    {"nil", TokenKind::Nil},
    {"range", TokenKind::Range},
    {"template", TokenKind::Template},
    {"with", TokenKind::With},
    {"true", TokenKind::Bool},
    {"false", TokenKind::Bool},
}};

// The whole word must match, case included, so "ending" is an Identifier. "true" and "false" share
// one kind and are told apart by the token's text.
TokenKind wordKind(std::string_view word) {
  for (const WordEntry& entry : kWords) {
    if (entry.word == word) return entry.kind;
  }
  return TokenKind::Identifier;
}

using support::isAsciiDigit;

bool isAsciiWordByte(char c) {
  return isAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

// "=" is not in this set, so "$x:=1" scans but "$x=1" fails as a bad character and needs a space
// before the "=". A closing "}}" is checked separately in atTerminator, which leaves a single "}"
// a bad character too.
bool isTerminatorByte(char c) {
  switch (c) {
    case '.':
    case ',':
    case '|':
    case ':':
    case '(':
    case ')':
      return true;
    default:
      return isTemplateSpace(c);
  }
}

// Line feeds eight bytes at a time: in a long text without actions this and
// the search for "{{" are all the work there is.
std::size_t countLineFeeds(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7F;
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FF;
  // Each byte lane counts to at most 255 before the lanes are summed.
  constexpr std::size_t kWordsPerBlock = 255;
  std::size_t count = 0;
  std::size_t i = 0;
  while (support::fast_paths::kWordCounts && text.size() - i >= sizeof(std::uint64_t)) {
    // The cap keeps a byte lane from overflowing into its neighbour, since a word adds at most 1
    // to each lane.
    const std::size_t words = std::min((text.size() - i) / sizeof(std::uint64_t), kWordsPerBlock);
    std::uint64_t lanes = 0;
    for (std::size_t w = 0; w < words; ++w, i += sizeof(std::uint64_t)) {
      std::uint64_t word;
      // The copy allows a load from any address; the text need not be aligned to eight bytes.
      std::memcpy(&word, text.data() + i, sizeof word);
      const std::uint64_t x = word ^ (kOnes * '\n');  // zero bytes where the line feeds are
      // Adding 0x7F to the low seven bits sets the top bit unless they are all zero, and cannot
      // carry into the next byte (0x7F + 0x7F = 0xFE). Or-ing x in covers bytes whose top bit was
      // already set. For "a", 0x61 ^ 0x0A = 0x6B and 0x6B + 0x7F = 0xEA, so it is not counted; a
      // line feed gives 0x7F, top bit clear, and counts as 1.
      const std::uint64_t nonZero = ((x & kLow7) + kLow7) | x;
      lanes += (~nonZero >> 7) & kOnes;
    }
    // Neighbouring lanes are added into four 16-bit sums of at most 510. The multiplication then
    // gathers all four in the top 16 bits, where the largest total, 2040, still fits.
    const std::uint64_t pairs = (lanes & kEvenBytes) + ((lanes >> 8) & kEvenBytes);
    count += (pairs * 0x0001000100010001) >> 48;
  }
  // Takes the last bytes that do not fill a word, or the whole text when word counting is switched
  // off.
  for (; i < text.size(); ++i)
    count += text[i] == '\n';
  return count;
}

std::string unicodeForm(char32_t rune) {
  std::string out;
  format::appendUnicodeForm(out, static_cast<std::int64_t>(rune));
  return out;
}

}  // namespace

Scanner::Scanner(std::string_view source) : source_(source) {}

Token Scanner::next() {
  switch (mode_) {
    case Mode::Text:
      return nextInText();
    case Mode::Action:
      return nextInAction();
    case Mode::Done:
      break;
  }
  return endOfText();
}

// Text up to the next "{{" (less trailing white space before a left trim
// marker), then the delimiter; comments are skipped here entirely.
Token Scanner::nextInText() {
  for (;;) {
    const std::size_t delim = source_.find(kLeftDelim, pos_);
    const std::size_t textEnd = delim == std::string_view::npos ? source_.size() : delim;
    // The white space after "-" is required, which keeps "{{-3}}" an action holding the number -3
    // instead of a trim marker followed by 3.
    const bool trimLeft = delim != std::string_view::npos && hasLeftTrimMarker(delim);
    std::size_t kept = textEnd;
    if (trimLeft) {
      while (kept > pos_ && isTemplateSpace(source_[kept - 1]))
        --kept;
    }
    // Text that trimming leaves empty yields no token. Otherwise the cursor then jumps over the
    // trimmed white space to the delimiter, so the next call finds nothing to keep and goes on to
    // the "{{".
    if (kept > pos_) {
      const Token text = emit(TokenKind::Text, pos_, kept);
      pos_ = textEnd;
      return text;
    }
    if (delim == std::string_view::npos) {
      pos_ = source_.size();
      mode_ = Mode::Done;
      return endOfText();
    }
    const std::size_t inside = delim + kLeftDelim.size() + (trimLeft ? kTrimMarkerLength : 0);
    if (source_.substr(inside).starts_with(kLeftComment)) {
      if (std::optional<Token> failure = skipComment(inside)) return *failure;
      continue;
    }
    // The token covers the braces alone, so the cursor is moved again afterwards to pass a trim
    // marker.
    const Token open = emit(TokenKind::LeftDelim, delim, delim + kLeftDelim.size());
    pos_ = inside;
    mode_ = Mode::Action;
    parenDepth_ = 0;
    return open;
  }
}

// A comment runs to the first "*/", which must be followed by the right
// delimiter at once.
std::optional<Token> Scanner::skipComment(std::size_t open) {
  const std::size_t close = source_.find(kRightComment, open + kLeftComment.size());
  if (close == std::string_view::npos) return error(open, "unclosed comment");
  const RightDelimAt delim = rightDelimAt(close + kRightComment.size());
  if (!delim.found) return error(open, "comment ends before closing delimiter");
  pos_ = delim.braces + kRightDelim.size();
  if (delim.trimmed) pos_ = skipSpace(pos_);
  return std::nullopt;
}

Token Scanner::nextInAction() {
  // This check has to come first: otherwise the space of " -}}" would be scanned as white space
  // and its "-" as the start of a number.
  const RightDelimAt delim = rightDelimAt(pos_);
  if (delim.found) {
    if (parenDepth_ > 0) return error(pos_, "unclosed left paren");
    return leaveAction(delim);
  }
  if (pos_ >= source_.size()) return error(source_.size(), "unclosed action");
  const char c = source_[pos_];
  if (isTemplateSpace(c)) return scanSpace();
  switch (c) {
    case '=':
      return emit(TokenKind::Assign, pos_, pos_ + 1);
    case ':':
      return scanDeclare();
    case '|':
      return emit(TokenKind::Pipe, pos_, pos_ + 1);
    case '"':
      return scanQuoted('"', TokenKind::String, "unterminated quoted string");
    case '\'':
      return scanQuoted('\'', TokenKind::CharConstant, "unterminated character constant");
    case '`':
      return scanRawString();
    case '$':
      return scanVariable();
    case '.':
      return scanDotOrField();
    case '(':
      ++parenDepth_;
      return emit(TokenKind::LeftParen, pos_, pos_ + 1);
    case ')':
      if (parenDepth_ == 0) return error(pos_, "unexpected right paren");
      --parenDepth_;
      return emit(TokenKind::RightParen, pos_, pos_ + 1);
    case '+':
    case '-':
      return scanNumber();
    default:
      break;
  }
  if (isAsciiDigit(c)) return scanNumber();
  return scanUnrecognized();
}

Token Scanner::leaveAction(const RightDelimAt& delim) {
  const std::size_t after = delim.braces + kRightDelim.size();
  const Token close = emit(TokenKind::RightDelim, delim.braces, after);
  pos_ = delim.trimmed ? skipSpace(after) : after;
  mode_ = Mode::Text;
  return close;
}

// A white-space run ends before the character that starts a right trim marker.
Token Scanner::scanSpace() {
  // In "x  -}}" the run is two spaces long: the first becomes the Space token and the second stays
  // for rightDelimAt. The token cannot be empty, because a single space before "-}}" was already
  // taken as the delimiter.
  std::size_t end = skipSpace(pos_);
  if (source_.substr(end).starts_with("-}}")) --end;
  return emit(TokenKind::Space, pos_, end);
}

Token Scanner::scanDeclare() {
  if (pos_ + 1 < source_.size() && source_[pos_ + 1] == '=') {
    return emit(TokenKind::Declare, pos_, pos_ + 2);
  }
  return error(pos_, "expected :=");
}

// Character constants and quoted strings: a backslash takes the next
// character with it, and neither may span lines.
Token Scanner::scanQuoted(char quote, TokenKind kind, std::string_view unterminated) {
  const std::size_t start = pos_;
  std::size_t p = start + 1;
  for (;;) {
    if (p >= source_.size() || source_[p] == '\n') return error(start, std::string(unterminated));
    if (source_[p] == quote) break;
    if (source_[p] == '\\') {
      ++p;
      // Checked here because the step below would otherwise carry the scan over the line feed.
      // Which escapes are valid is not decided here; the token keeps its quotes and backslashes.
      if (p >= source_.size() || source_[p] == '\n') {
        return error(start, std::string(unterminated));
      }
    }
    ++p;
  }
  return emit(kind, start, p + 1);
}

Token Scanner::scanRawString() {
  // No escapes apply and line feeds are allowed; the token reports the line of its opening quote.
  const std::size_t close = source_.find('`', pos_ + 1);
  if (close == std::string_view::npos) return error(pos_, "unterminated raw quoted string");
  return emit(TokenKind::RawString, pos_, close + 1);
}

Token Scanner::scanVariable() {
  // A "$" with no word behind it is a Variable too, with the text "$".
  return endWord(TokenKind::Variable, pos_, wordEnd(pos_ + 1));
}

// "." before a decimal digit, or as the last character, starts a number.
Token Scanner::scanDotOrField() {
  if (pos_ + 1 >= source_.size() || isAsciiDigit(source_[pos_ + 1])) return scanNumber();
  const std::size_t end = wordEnd(pos_ + 1);
  return endWord(end == pos_ + 1 ? TokenKind::Dot : TokenKind::Field, pos_, end);
}

Token Scanner::scanWord() {
  const std::size_t end = wordEnd(pos_);
  return endWord(wordKind(source_.substr(pos_, end - pos_)), pos_, end);
}

Token Scanner::endWord(TokenKind kind, std::size_t start, std::size_t end) {
  if (atTerminator(end)) return emit(kind, start, end);
  // The error is placed at the start of the word but names the character that stopped it. That
  // character exists, since the end of the text counts as a terminator.
  return error(start, "bad character " + unicodeForm(unicode::decodeUtf8(source_, end).rune));
}

// One number, or two joined by a sign of which the second is imaginary (1+2i).
Token Scanner::scanNumber() {
  const std::size_t start = pos_;
  NumberPart part = scanNumberPart(source_, start);
  // In "1+2i" the first part stops at "+", and the second is scanned from that sign on. "1+2" is
  // refused because it does not end in "i", and the message quotes both parts.
  if (part.complete && part.end < source_.size() &&
      (source_[part.end] == '+' || source_[part.end] == '-')) {
    part = scanNumberPart(source_, part.end);
    part.complete = part.complete && source_[part.end - 1] == 'i';
  }
  if (!part.complete) {
    return error(start,
                 "bad number syntax: " + format::quoted(source_.substr(start, part.end - start)));
  }
  return emit(TokenKind::Number, start, part.end);
}

// Letters and digits of any script start a word; printable ASCII is
// punctuation; anything else (invalid UTF-8 reading as U+FFFD) is rejected.
Token Scanner::scanUnrecognized() {
  const unicode::Decoded decoded = unicode::decodeUtf8(source_, pos_);
  // Must precede the range test below, which also covers the ASCII letters.
  if (isWordRune(decoded.rune)) return scanWord();
  if (decoded.rune >= 0x21 && decoded.rune <= 0x7E) {
    return emit(TokenKind::Punctuation, pos_, pos_ + 1);
  }
  return error(pos_, "unrecognized character in action: " + unicodeForm(decoded.rune));
}

bool Scanner::hasLeftTrimMarker(std::size_t leftDelim) const {
  const std::size_t marker = leftDelim + kLeftDelim.size();
  return marker + 1 < source_.size() && source_[marker] == '-' &&
         isTemplateSpace(source_[marker + 1]);
}

Scanner::RightDelimAt Scanner::rightDelimAt(std::size_t pos) const {
  // The clamp matters because substr throws for a position past the end.
  const std::string_view rest = source_.substr(std::min(pos, source_.size()));
  if (rest.starts_with(kRightDelim)) return {true, false, pos};
  if (!rest.empty() && isTemplateSpace(rest[0]) && rest.substr(1).starts_with("-}}")) {
    return {true, true, pos + kTrimMarkerLength};
  }
  return {};
}

bool Scanner::atTerminator(std::size_t pos) const {
  // An unfinished "{{x" therefore still yields its word, and the following call reports the
  // unclosed action.
  if (pos >= source_.size()) return true;
  return isTerminatorByte(source_[pos]) || source_.substr(pos).starts_with(kRightDelim);
}

// Returns `pos` unchanged when no word character stands there, which is how scanDotOrField tells a
// lone dot from a field.
std::size_t Scanner::wordEnd(std::size_t pos) const {
  while (pos < source_.size()) {
    const char c = source_[pos];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (!isAsciiWordByte(c)) break;
      ++pos;
      continue;
    }
    const WordRuneAt rune = wordRuneAt(source_, pos);
    if (!rune.isWord) break;
    pos += rune.width;
  }
  return pos;
}

std::size_t Scanner::skipSpace(std::size_t pos) const {
  while (pos < source_.size() && isTemplateSpace(source_[pos]))
    ++pos;
  return pos;
}

Token Scanner::emit(TokenKind kind, std::size_t start, std::size_t end) {
  pos_ = end;
  return Token{kind, source_.substr(start, end - start), start, lineAt(start)};
}

Token Scanner::error(std::size_t start, std::string message) {
  // The token's text is a view of this member, so it holds as long as the scanner stays alive and
  // in place. Done mode keeps a later error from overwriting it.
  errorMessage_ = std::move(message);
  mode_ = Mode::Done;
  pos_ = source_.size();
  return Token{TokenKind::Error, errorMessage_, start, lineAt(start)};
}

Token Scanner::endOfText() {
  return Token{TokenKind::EndOfText, source_.substr(source_.size()), source_.size(),
               lineAt(source_.size())};
}

// Tokens come in source order, so each line feed is counted once.
int Scanner::lineAt(std::size_t pos) {
  const auto lineFeeds = [this](std::size_t from, std::size_t to) {
    return static_cast<int>(countLineFeeds(source_.substr(from, to - from)));
  };
  if (pos >= linesCountedTo_) {
    line_ += lineFeeds(linesCountedTo_, pos);
  } else {
    line_ -= lineFeeds(pos, linesCountedTo_);
  }
  linesCountedTo_ = pos;
  return line_;
}

}  // namespace yamlgen::tmpl
