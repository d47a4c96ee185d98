#include "frontend/json_payload.hpp"

namespace yamlgen::frontend {

// Placeholder until the JSON reader lands: only the empty document is judged.
PayloadResult payloadFromJson(std::string_view document) {
  PayloadResult result;
  if (document.empty()) result.error = "unexpected end of JSON input";
  return result;
}

}  // namespace yamlgen::frontend
