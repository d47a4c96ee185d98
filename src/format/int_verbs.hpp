#pragma once
// The printf verbs of an Int: d v b o O x X as numbers, c q U as characters.

#include <cstdint>
#include <string>

#include "format/directive.hpp"
#include "value/value.hpp"

namespace yamlgen::format {

// How the digits of an integer are written.
struct IntegerStyle {
  int base = 10;
  bool upperCase = false;    // digits A-F and the prefix 0X
  bool octalPrefix = false;  // "0o" in front, as the verb O asks
};

// The integer layout: digits of `magnitude`, zeros up to the precision (or,
// under the zero flag, up to the width), the sharp prefix, the sign, then
// spaces out to the width.
void appendInteger(std::string& out, std::uint64_t magnitude, bool negative, IntegerStyle style,
                   const Directive& d);

// Formats an Int of either flavour; false when the verb does not apply.
bool appendIntVerb(std::string& out, const value::Value& v, const Directive& d);

}  // namespace yamlgen::format
