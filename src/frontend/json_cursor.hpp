#pragma once
// A walk over the tokens of a well-formed JSON document, in document order.
// Because the document already passed the test, the walk only tells tokens
// apart: separators are skipped and the caller knows from its own position
// whether a string is a member name or a value.

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/json_reader.hpp"

namespace yamlgen::frontend {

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
  End,  // past the top-level value
};

class JsonCursor {
 public:
  explicit JsonCursor(const JsonDocument& document) : bytes_(document.bytes()) {}

  JsonToken next();

  // After a String token: its unescaped text. Points into the document when
  // nothing needed rewriting, else into `scratch`.
  std::string_view string(std::string& scratch) const;
  // Whether string() returns the document's own bytes.
  bool stringIsVerbatim() const { return !stringNeedsDecoding_; }

  // After a Number token: the number exactly as written.
  std::string_view number() const { return token_; }

  // Skips the rest of the value whose first token was `first`, unconverted.
  void skipValue(JsonToken first);

 private:
  void scanString();
  void scanNumber();

  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::string_view token_;  // a string's bytes between the quotes, or a number's text
  bool stringNeedsDecoding_ = false;
};

// Appends the text of a string's raw bytes (between its quotes): escapes
// resolved, surrogate pairs combined, every lone surrogate and every byte that
// is not part of valid UTF-8 replaced by U+FFFD.
void appendJsonStringText(std::string_view raw, std::string& out);

}  // namespace yamlgen::frontend
