#pragma once
// The JSON reader (RFC 8259): a pull reader that tests well-formedness as it
// hands out tokens. A caller builds from the tokens as they come and drops
// everything when an Error token arrives, so nothing from a document with an
// error, even one near its end, is ever used.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

  // Reads the rest of the value whose first token was `first`, unconverted.
  void skipValue(JsonToken first);

 private:
  enum class Container : std::uint8_t { Array, Object };

  // What the next bytes must be.
  enum class Expect : std::uint8_t {
    Value,            // at the start, and after "," in an array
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
  JsonToken scanString(Expect then);
  bool scanEscape();
  JsonToken scanNumber();
  void readDigits(std::uint64_t& mantissa);
  void skipDigits();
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

}  // namespace yamlgen::frontend
