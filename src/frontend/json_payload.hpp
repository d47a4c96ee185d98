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

}  // namespace yamlgen::frontend
