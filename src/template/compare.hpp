#pragma once
// The comparison functions eq, ne, lt, le, gt and ge.

#include <span>

#include "template/builtins.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl {

enum class Comparison : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

// eq takes one or more values to compare the first with; the others exactly two.
Failure compareValues(Comparison comparison, std::span<const value::Value> args,
                      value::Value& result);

}  // namespace yamlgen::tmpl
