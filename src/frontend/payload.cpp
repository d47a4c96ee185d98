/*
 * Turns console option values into a Payload and ties a variable map to the storage its values may
 * view. parseVars builds the map and payloadFromOptions wraps it in Variables. Variables keeps
 * map, bytes and arena in one shared Owned, destroyed when the last copy goes.
 */
#include "frontend/payload.hpp"

#include <vector>

#include "unicode/unicode.hpp"

namespace yamlgen::frontend {

using value::MapEntry;
using value::Value;

Variables::Owned::Owned(Value m, std::shared_ptr<const void> b, std::unique_ptr<support::Arena> a)
    : bytes(std::move(b)), arena(std::move(a)), map(std::move(m)) {}

// The values go first, whatever the order of the members.
Variables::Owned::~Owned() {
  // Members are destroyed only after this body, so bytes and arena are still alive while the old
  // map is dropped.
  map = Value();
}

Variables::Variables(Value map) : Variables(std::move(map), nullptr, nullptr) {}

Variables::Variables(Value map, std::shared_ptr<const void> bytes,
                     std::unique_ptr<support::Arena> arena)
    : owned_(std::make_shared<const Owned>(std::move(map), std::move(bytes), std::move(arena))) {}

Payload payloadFromOptions(std::string templateFile, std::string templateKey, std::string output,
                           std::string_view vars) {
  Payload payload;
  payload.TemplateFile = std::move(templateFile);
  payload.Template = std::move(templateKey);
  payload.Output = std::move(output);
  payload.Vars = Variables(parseVars(vars));
  return payload;
}

Value parseVars(std::string_view text) {
  std::vector<MapEntry> entries;
  std::string_view rest = unicode::trimSpace(text);
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view piece = rest.substr(0, comma);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    // Only the first "=" splits: "a=b=c" gives key "a" and value "b=c", while "=x" gives an empty
    // key.
    const std::size_t eq = piece.find('=');
    if (eq == std::string_view::npos) continue;
    entries.push_back({Value::string(unicode::trimSpace(piece.substr(0, eq))),
                       Value::string(unicode::trimSpace(piece.substr(eq + 1)))});
  }
  // Value::map keeps the last of repeated keys.
  return Value::map(std::move(entries));
}

}  // namespace yamlgen::frontend
