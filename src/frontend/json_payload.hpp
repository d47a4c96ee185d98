#pragma once
// Piped mode: the Payload from one JSON document.

#include <optional>
#include <string>
#include <string_view>

#include "frontend/payload.hpp"
#include "support/byte_buffer.hpp"

namespace yamlgen::frontend {

struct PayloadResult {
  Payload payload;
  std::optional<std::string> error;  // a syntax error or the first type mismatch
};

// Texts in Vars view the document's bytes, so the payload keeps their owner.
PayloadResult payloadFromJson(support::SharedBytes document);
// The same for bytes the caller keeps: they are copied first.
PayloadResult payloadFromJson(std::string_view document);

// A Payload with only Vars, from a document that is the "vars" member's value
// alone: an object, or null for absent variables; anything else is a type
// mismatch for Payload.vars. The bytes are copied first.
PayloadResult payloadFromVarsJson(std::string_view document);

// What the command line prints before a syntax error or a type mismatch.
inline constexpr std::string_view kInvalidJsonPrefix = "invalid JSON: ";

}  // namespace yamlgen::frontend
