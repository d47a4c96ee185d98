#pragma once
// Lists and maps under any verb: the directive reaches every element and key.

#include <string>

#include "format/directive.hpp"
#include "value/value.hpp"

namespace yamlgen::format {

// "[e1 e2]", or "[]interface {}{e1, e2}" in the literal-syntax form.
void appendList(std::string& out, const value::Value& list, const Directive& d);

// "map[k1:v1 k2:v2]" in key order, or "map[string]interface {}{"k1":v1, ...}"
// in the literal-syntax form; an absent map there is "map[string]interface {}(nil)".
void appendMap(std::string& out, const value::Value& map, const Directive& d);

}  // namespace yamlgen::format
