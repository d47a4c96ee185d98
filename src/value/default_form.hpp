#pragma once
// Type names and the default text of every kind of value.

#include <string>
#include <string_view>

#include "value/value.hpp"

namespace yamlgen::value {

// The one vocabulary of type names, for %T and for every message that
// names a type.

// The name %T prints: "int", "uint8", "float64", "[]interface {}", ...
// Nil (and Missing, which has no type) give "<nil>".
std::string_view typeName(const Value& v);
// The same for a kind; Int is "int".
std::string_view typeName(ValueKind kind);
// The type of a list element, a map entry or a variable, where a message
// names the place rather than what it holds.
inline constexpr std::string_view kElementTypeName = "interface {}";

// The default form; a Nil or Missing value (also inside containers) gives "<nil>".
void appendDefaultForm(std::string& out, const Value& v);
std::string defaultForm(const Value& v);

void appendInt(std::string& out, std::int64_t i);

}  // namespace yamlgen::value
