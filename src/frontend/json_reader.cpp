#include "frontend/json_reader.hpp"

#include <cstdint>
#include <vector>

#include "frontend/json_scan.hpp"

namespace yamlgen::frontend {
namespace {

using json_scan::isDigit;
using json_scan::isHexDigit;
using json_scan::isSpace;

constexpr std::string_view kUnexpectedEnd = "unexpected end of JSON input";

// The offending byte as messages show it. Bytes 0x80 to 0xFF stand for the
// code points of the same number, so a stray UTF-8 lead byte shows as Latin-1.
std::string quoteByte(unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  static constexpr std::string_view kControlEscapes[] = {"\\a", "\\b", "\\t", "\\n",
                                                         "\\v", "\\f", "\\r"};
  std::string text = "'";
  if (byte == '\'') {
    text += "\\'";
  } else if (byte == '\\') {
    text += "\\\\";
  } else if (byte >= 0x20 && byte < 0x7F) {
    text += static_cast<char>(byte);
  } else if (byte >= 0xA1 && byte != 0xAD) {
    text += static_cast<char>(0xC0 | (byte >> 6));
    text += static_cast<char>(0x80 | (byte & 0x3F));
  } else if (byte >= 0x07 && byte <= 0x0D) {
    text += kControlEscapes[byte - 0x07];
  } else if (byte < 0x80) {
    text += "\\x";
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  } else {
    text += "\\u00";
    text += kHex[byte >> 4];
    text += kHex[byte & 0xF];
  }
  text += '\'';
  return text;
}

enum class Container : std::uint8_t { Array, Object };

// What the next bytes must be.
enum class Expect : std::uint8_t {
  Value,            // at the start, after ":" and after "," in an array
  ValueOrArrayEnd,  // after "["
  KeyOrObjectEnd,   // after "{"
  Key,              // after "," in an object
  Colon,            // after a member name
  AfterValue,       // after any complete value
  Done,
  Failed,
};

// An iterative test with an explicit stack of open containers, so the native
// stack never grows with the nesting of the document. The end of the input
// reads as one space: where a space is invalid (inside a number, a literal or
// an escape) that position's error names ' ', elsewhere the document is
// merely unfinished.
class WellFormednessTest {
 public:
  explicit WellFormednessTest(std::string_view bytes) : bytes_(bytes) {}

  // The syntax message, or empty when the document is well formed.
  std::string run() {
    Expect expect = Expect::Value;
    while (expect != Expect::Done && expect != Expect::Failed)
      expect = step(expect);
    return error_;
  }

 private:
  Expect step(Expect expect) {
    switch (expect) {
      case Expect::Value:
        return skipToToken() ? beginValue() : unexpectedEnd();
      case Expect::ValueOrArrayEnd:
        if (!skipToToken()) return unexpectedEnd();
        return current() == ']' ? closeContainer() : beginValue();
      case Expect::KeyOrObjectEnd:
        if (!skipToToken()) return unexpectedEnd();
        return current() == '}' ? closeContainer() : key();
      case Expect::Key:
        return skipToToken() ? key() : unexpectedEnd();
      case Expect::Colon:
        if (!skipToToken()) return unexpectedEnd();
        if (current() != ':') return fail(current(), "after object key");
        ++pos_;
        return Expect::Value;
      case Expect::AfterValue:
        return afterValue();
      default:
        return expect;
    }
  }

  // The byte at `at`, or the space that stands for the end of the input.
  unsigned char byteAt(std::size_t at) const {
    return at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : ' ';
  }
  unsigned char current() const { return byteAt(pos_); }

  // Skips white space; false at the end of the input.
  bool skipToToken() {
    while (pos_ < bytes_.size() && isSpace(current()))
      ++pos_;
    return pos_ < bytes_.size();
  }

  Expect fail(unsigned char byte, std::string_view context) {
    error_ = "invalid character " + quoteByte(byte) + " ";
    error_ += context;
    return Expect::Failed;
  }
  Expect unexpectedEnd() {
    error_ = kUnexpectedEnd;
    return Expect::Failed;
  }

  Expect beginValue() {
    const unsigned char c = current();
    switch (c) {
      case '{':
        return openContainer(Container::Object, Expect::KeyOrObjectEnd);
      case '[':
        return openContainer(Container::Array, Expect::ValueOrArrayEnd);
      case '"':
        return string(Expect::AfterValue);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        if (c == '-' || isDigit(c)) return number();
        return fail(c, "looking for beginning of value");
    }
  }

  Expect openContainer(Container container, Expect next) {
    if (open_.size() == kMaxJsonDepth) return fail(current(), "exceeded max depth");
    open_.push_back(container);
    ++pos_;
    return next;
  }

  Expect closeContainer() {
    open_.pop_back();
    ++pos_;
    return Expect::AfterValue;
  }

  Expect key() {
    if (current() != '"') return fail(current(), "looking for beginning of object key string");
    return string(Expect::Colon);
  }

  Expect afterValue() {
    const bool more = skipToToken();
    if (open_.empty()) {
      return more ? fail(current(), "after top-level value") : Expect::Done;
    }
    if (!more) return unexpectedEnd();
    const unsigned char c = current();
    if (open_.back() == Container::Object) {
      if (c == '}') return closeContainer();
      if (c != ',') return fail(c, "after object key:value pair");
      ++pos_;
      return Expect::Key;
    }
    if (c == ']') return closeContainer();
    if (c != ',') return fail(c, "after array element");
    ++pos_;
    return Expect::Value;
  }

  // "-"? ("0" | [1-9][0-9]*) ("." [0-9]+)? ([eE] [+-]? [0-9]+)?
  Expect number() {
    if (current() == '-') {
      ++pos_;
      if (!isDigit(current())) return fail(current(), "in numeric literal");
    }
    if (current() == '0') {
      ++pos_;
    } else {
      skipDigits();
    }
    if (current() == '.') {
      ++pos_;
      if (!isDigit(current())) return fail(current(), "after decimal point in numeric literal");
      skipDigits();
    }
    if (current() == 'e' || current() == 'E') {
      ++pos_;
      if (current() == '+' || current() == '-') ++pos_;
      if (!isDigit(current())) return fail(current(), "in exponent of numeric literal");
      skipDigits();
    }
    return Expect::AfterValue;
  }

  void skipDigits() {
    while (isDigit(current()))
      ++pos_;
  }

  Expect literal(std::string_view word) {
    for (std::size_t i = 1; i < word.size(); ++i) {
      const unsigned char c = byteAt(pos_ + i);
      if (c != static_cast<unsigned char>(word[i])) {
        std::string context = "in literal ";
        context += word;
        context += " (expecting '";
        context += word[i];
        context += "')";
        return fail(c, context);
      }
    }
    pos_ += word.size();
    return Expect::AfterValue;
  }

  // A string from its opening quote; bytes from 0x20 up pass whether or not
  // they form valid UTF-8 (decoding replaces the invalid ones later).
  Expect string(Expect next) {
    ++pos_;
    for (;;) {
      pos_ = json_scan::skipPlainStringBytes<false>(bytes_, pos_);
      if (pos_ >= bytes_.size()) return unexpectedEnd();
      const unsigned char c = current();
      if (c == '"') {
        ++pos_;
        return next;
      }
      if (c != '\\') return fail(c, "in string literal");
      if (!escape()) return Expect::Failed;
    }
  }

  // One escape from its backslash.
  bool escape() {
    const unsigned char c = byteAt(pos_ + 1);
    if (c == 'u') {
      for (std::size_t i = 2; i < 6; ++i) {
        const unsigned char digit = byteAt(pos_ + i);
        if (!isHexDigit(digit)) {
          fail(digit, "in \\u hexadecimal character escape");
          return false;
        }
      }
      pos_ += 6;
      return true;
    }
    if (std::string_view("\"\\/bfnrt").find(static_cast<char>(c)) == std::string_view::npos) {
      fail(c, "in string escape code");
      return false;
    }
    pos_ += 2;
    return true;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::vector<Container> open_;
  std::string error_;
};

}  // namespace

JsonReadResult readJsonDocument(std::string_view bytes) {
  JsonReadResult result;
  result.error = WellFormednessTest(bytes).run();
  if (result.error.empty()) result.document = JsonDocument(bytes);
  return result;
}

}  // namespace yamlgen::frontend
