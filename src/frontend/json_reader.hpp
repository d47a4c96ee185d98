#pragma once
// The well-formedness test of one JSON document (RFC 8259). The whole input is
// tested before anything is decoded, so a document with an error near its end
// yields no values at all; only a document that passed can be walked.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace yamlgen::frontend {

// Arrays and objects open at the same time. Bounds the container stack of the
// reader and the depth of the values built from the document, which are
// released recursively.
inline constexpr std::size_t kMaxJsonDepth = 10000;

struct JsonReadResult;

// Messages: "unexpected end of JSON input", or "invalid character " + the
// offending byte in single quotes + " " + what the reader was doing there.
JsonReadResult readJsonDocument(std::string_view bytes);

// A byte sequence that passed readJsonDocument. It views the bytes it was
// read from, which must outlive it.
class JsonDocument {
 public:
  std::string_view bytes() const { return bytes_; }

 private:
  friend JsonReadResult readJsonDocument(std::string_view bytes);
  explicit JsonDocument(std::string_view bytes) : bytes_(bytes) {}

  std::string_view bytes_;
};

struct JsonReadResult {
  std::optional<JsonDocument> document;  // set when the input is one well-formed value
  std::string error;                     // the syntax message otherwise
};

}  // namespace yamlgen::frontend
