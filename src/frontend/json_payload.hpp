#pragma once
// Piped mode: the Payload from one JSON document.

#include <optional>
#include <string>
#include <string_view>

#include "frontend/payload.hpp"

namespace yamlgen::frontend {

struct PayloadResult {
  Payload payload;
  std::optional<std::string> error;  // a syntax error or the first type mismatch
};

PayloadResult payloadFromJson(std::string_view document);

}  // namespace yamlgen::frontend
