#pragma once
// Piped mode: the Payload from one JSON document.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/payload.hpp"

namespace yamlgen::frontend {

struct PayloadResult {
  Payload payload;
  std::optional<std::string> error;  // a syntax error or the first type mismatch
};

// Texts in Vars view the document's bytes, so the payload keeps the document.
PayloadResult payloadFromJson(std::shared_ptr<const std::string> document);
// The same for a document the caller keeps: its bytes are copied first.
PayloadResult payloadFromJson(std::string_view document);

}  // namespace yamlgen::frontend
