#pragma once
// The JSON reader (RFC 8259): a pull reader that tests well-formedness as it
// hands out tokens. A caller builds from the tokens as they come and drops
// everything when an Error token arrives, so nothing from a document with an
// error, even one near its end, is ever used.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/json_names.hpp"
#include "frontend/json_scan.hpp"
#include "support/fast_paths.hpp"

namespace yamlgen::frontend {

// Arrays and objects open at the same time. Bounds the container stack of the
// reader and the depth of the values built from the document, which are
// released recursively.
inline constexpr std::size_t kMaxJsonDepth = 10000;

enum class JsonToken : std::uint8_t {
  BeginObject,
  EndObject,
  BeginArray,
  EndArray,
  String,
  Number,
  True,
  False,
  Null,
  End,    // past the top-level value, which was followed by nothing but white space
  Error,  // the bytes are not well formed; see error()
};

class JsonReader {
 public:
  // Views `bytes`, which must outlive the reader and the texts it returns.
  explicit JsonReader(std::string_view bytes) : bytes_(bytes) {}

  // The next token. After an Error, every call returns Error again.
  JsonToken next();

  // After an Error token, the syntax message: "unexpected end of JSON input",
  // or "invalid character " + the offending byte in single quotes + " " +
  // what the reader was doing there.
  const std::string& error() const { return error_; }

  // After a String token: its unescaped text. Points into the document when
  // nothing needed rewriting, else into `scratch`.
  std::string_view string(std::string& scratch) const;
  // Whether string() returns the document's own bytes.
  bool stringIsVerbatim() const { return !stringNeedsDecoding_; }

  // After a Number token: the number exactly as written.
  std::string_view number() const { return token_; }
  // After a Number token: its value when the number is short enough for the
  // reader to know it exactly, else nullopt (then convert number()).
  std::optional<double> smallNumber() const { return smallNumber_; }

  // In an object, after its "{" or after a member's value: when the bytes
  // ahead are the member name `name` and its colon (after a comma if a value
  // came last), takes them and returns true, and the next token is that
  // member's value. Otherwise reads nothing and returns false. `name` must
  // have no quote, backslash or control byte, so that it reads as itself.
  // `seen` holds the bytes taken the last time for the same name (empty at
  // first): records mostly repeat them exactly, white space included, and
  // then one comparison takes them. It is set to the bytes taken, a view of
  // the document.
  bool takeMember(std::string_view name, std::string_view& seen);

  // Reads the rest of the value whose first token was `first`, unconverted.
  void skipValue(JsonToken first);

 private:
  enum class Container : std::uint8_t { Array, Object };

  // What the next bytes must be.
  enum class Expect : std::uint8_t {
    Value,            // at the start, after "," in an array, and after takeMember
    ValueOrArrayEnd,  // after "["
    KeyOrObjectEnd,   // after "{"
    Colon,            // after a member name; a value follows it
    AfterValue,       // after any complete value
    Done,
    Failed,
  };

  unsigned char byteAt(std::size_t at) const;
  unsigned char current() const { return byteAt(pos_); }
  bool skipSpace();

  JsonToken beginValue();
  JsonToken memberName();
  JsonToken afterValue();
  JsonToken open(Container container);
  JsonToken close();
  bool matchMember(std::string_view name, bool afterValue);
  JsonToken scanString(Expect then);
  JsonToken scanSpecialString(std::size_t start, Expect then);
  bool scanEscape();
  JsonToken scanNumber();
  JsonToken literal(std::string_view word, JsonToken token);
  JsonToken fail(unsigned char byte, std::string_view context);
  JsonToken unexpectedEnd();

  std::string_view bytes_;
  std::size_t pos_ = 0;
  Expect expect_ = Expect::Value;
  std::vector<Container> open_;
  std::string_view token_;  // a string's bytes between the quotes, or a number's text
  bool stringNeedsDecoding_ = false;
  std::optional<double> smallNumber_;
  std::string error_;
};

// The syntax message for `bytes`, or empty when they are one well-formed value.
std::string jsonSyntaxError(std::string_view bytes);

// The steps of next() that every token takes are defined here, so that a
// caller reading a whole document gets them inlined into its loop.

// The end of the input reads as one space: where a space is invalid (inside a
// number, a literal or an escape) that position's error names ' ', elsewhere
// the document is merely unfinished.
inline unsigned char JsonReader::byteAt(std::size_t at) const {
  return at < bytes_.size() ? static_cast<unsigned char>(bytes_[at]) : ' ';
}

// Skips white space; false at the end of the input.
inline bool JsonReader::skipSpace() {
  // Most tokens follow nothing or one space: every white space byte is at most ' '.
  if (pos_ < bytes_.size() && static_cast<unsigned char>(bytes_[pos_]) > ' ') return true;
  while (pos_ < bytes_.size() && json_scan::isSpace(static_cast<unsigned char>(bytes_[pos_])))
    ++pos_;
  return pos_ < bytes_.size();
}

inline JsonToken JsonReader::next() {
  switch (expect_) {
    case Expect::Value:
      return skipSpace() ? beginValue() : unexpectedEnd();
    case Expect::ValueOrArrayEnd:
      if (!skipSpace()) return unexpectedEnd();
      return current() == ']' ? close() : beginValue();
    case Expect::KeyOrObjectEnd:
      if (!skipSpace()) return unexpectedEnd();
      return current() == '}' ? close() : memberName();
    case Expect::Colon:
      if (!skipSpace()) return unexpectedEnd();
      if (current() != ':') return fail(current(), "after object key");
      ++pos_;
      return skipSpace() ? beginValue() : unexpectedEnd();
    case Expect::AfterValue:
      return afterValue();
    case Expect::Done:
      return JsonToken::End;
    case Expect::Failed:
      break;
  }
  return JsonToken::Error;
}

inline JsonToken JsonReader::beginValue() {
  const unsigned char c = current();
  switch (c) {
    case '{':
      return open(Container::Object);
    case '[':
      return open(Container::Array);
    case '"':
      return scanString(Expect::AfterValue);
    case 't':
      return literal("true", JsonToken::True);
    case 'f':
      return literal("false", JsonToken::False);
    case 'n':
      return literal("null", JsonToken::Null);
    default:
      if (c == '-' || json_scan::isDigit(c)) return scanNumber();
      return fail(c, "looking for beginning of value");
  }
}

inline JsonToken JsonReader::memberName() {
  if (current() != '"') return fail(current(), "looking for beginning of object key string");
  return scanString(Expect::Colon);
}

// Records repeat their member names, so a caller that knows the next one
// spares the reader a token: comma, name and colon are matched in one pass.
[[gnu::always_inline]] inline bool JsonReader::takeMember(std::string_view name,
                                                          std::string_view& seen) {
  const bool afterValue = expect_ == Expect::AfterValue;
  if (afterValue ? open_.empty() || open_.back() != Container::Object
                 : expect_ != Expect::KeyOrObjectEnd) {
    return false;
  }
  // A view kept from another document would be stale.
  assert(seen.empty() ||
         (std::less_equal<>()(bytes_.data(), seen.data()) &&
          std::less_equal<>()(seen.data() + seen.size(), bytes_.data() + bytes_.size())));
  // `seen` starts with the comma exactly when a value came before it.
  if (support::fast_paths::kJsonRepeatedMemberBytes && !seen.empty() &&
      (seen.front() == ',') == afterValue && bytes_.size() - pos_ >= seen.size() &&
      sameShortText(std::string_view(bytes_.data() + pos_, seen.size()), seen)) {
    pos_ += seen.size();
    expect_ = Expect::Value;
    return true;
  }
  const std::size_t start = pos_;
  if (!matchMember(name, afterValue)) return false;
  seen = std::string_view(bytes_.data() + start, pos_ - start);
  return true;
}

inline JsonToken JsonReader::afterValue() {
  const bool more = skipSpace();
  if (open_.empty()) {
    if (more) return fail(current(), "after top-level value");
    expect_ = Expect::Done;
    return JsonToken::End;
  }
  if (!more) return unexpectedEnd();
  const unsigned char c = current();
  if (open_.back() == Container::Object) {
    if (c == '}') return close();
    if (c != ',') return fail(c, "after object key:value pair");
    ++pos_;
    return skipSpace() ? memberName() : unexpectedEnd();
  }
  if (c == ']') return close();
  if (c != ',') return fail(c, "after array element");
  ++pos_;
  return skipSpace() ? beginValue() : unexpectedEnd();
}

inline JsonToken JsonReader::open(Container container) {
  if (open_.size() == kMaxJsonDepth) return fail(current(), "exceeded max depth");
  open_.push_back(container);
  ++pos_;
  if (container == Container::Object) {
    expect_ = Expect::KeyOrObjectEnd;
    return JsonToken::BeginObject;
  }
  expect_ = Expect::ValueOrArrayEnd;
  return JsonToken::BeginArray;
}

inline JsonToken JsonReader::close() {
  const Container closed = open_.back();
  open_.pop_back();
  ++pos_;
  expect_ = Expect::AfterValue;
  return closed == Container::Object ? JsonToken::EndObject : JsonToken::EndArray;
}

// A string from its opening quote. Bytes from 0x20 up pass whether or not
// they form valid UTF-8; string() replaces the invalid ones.
inline JsonToken JsonReader::scanString(Expect then) {
  const std::size_t start = ++pos_;
  // Most strings are plain ASCII up to their closing quote.
  pos_ = json_scan::skipPlainStringBytes<true>(bytes_, start);
  if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
    token_ = bytes_.substr(start, pos_ - start);
    ++pos_;
    stringNeedsDecoding_ = false;
    expect_ = then;
    return JsonToken::String;
  }
  return scanSpecialString(start, then);
}

}  // namespace yamlgen::frontend
