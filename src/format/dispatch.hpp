#pragma once
// Which formatter serves a verb for an operand, and the forms for verbs that
// do not suit it.

#include <string>

#include "format/directive.hpp"
#include "value/value.hpp"

namespace yamlgen::format {

// Formats one printf operand under `d`: the verbs T and p, the nil operand,
// every kind, and the bad-verb form "%!verb(type=value)".
void appendOperand(std::string& out, const value::Value& operand, const Directive& d);

// A value met inside a List or Map: a nil element is "<nil>" (or
// "interface {}(nil)" in the literal-syntax form) whatever the verb.
void appendElement(std::string& out, const value::Value& element, const Directive& d);

}  // namespace yamlgen::format
