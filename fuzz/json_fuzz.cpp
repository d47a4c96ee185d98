// Decodes arbitrary bytes as a piped-mode document and checks what the run
// relies on: a syntax error comes exactly when the well-formedness test
// fails, anything else is success or a type mismatch, and decoded texts are
// valid UTF-8.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/json_payload.hpp"
#include "frontend/json_reader.hpp"
#include "unicode/unicode.hpp"

namespace {

void check(bool condition) {
  if (!condition) __builtin_trap();
}

using yamlgen::unicode::isValidUtf8;

void checkValue(const yamlgen::value::Value& v) {
  using yamlgen::value::ValueKind;
  switch (v.kind()) {
    case ValueKind::String:
      check(isValidUtf8(v.asString()));
      break;
    case ValueKind::List:
      for (const auto& item : v.asList().items)
        checkValue(item);
      break;
    case ValueKind::Map:
      for (const auto& entry : v.asMap()) {
        check(isValidUtf8(entry.key.asString()));
        checkValue(entry.value);
      }
      break;
    case ValueKind::Float:
      check(std::isfinite(v.asFloat()));
      break;
    default:
      check(v.kind() == ValueKind::Nil || v.kind() == ValueKind::Bool);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string syntaxError = yamlgen::frontend::jsonSyntaxError(bytes);
  const yamlgen::frontend::PayloadResult result = yamlgen::frontend::payloadFromJson(bytes);
  if (!syntaxError.empty()) {
    check(result.error == syntaxError);
    return 0;
  }
  if (result.error) {
    check(result.error->rfind("type mismatch: ", 0) == 0);
    return 0;
  }
  const yamlgen::frontend::Payload& p = result.payload;
  check(isValidUtf8(p.Template) && isValidUtf8(p.TemplateFile) && isValidUtf8(p.Output));
  // Vars nests no deeper than the reader allows, so this recursion is bounded.
  checkValue(p.Vars.get());
  return 0;
}
