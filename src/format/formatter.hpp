#pragma once
// The value formatter behind print, println and printf. It never fails: a
// directive that does not fit its operand becomes an error form such as
// "%!d(string=x)" or "%!d(MISSING)" inside the output, and formatting goes on.
//
// Operands are values as a template holds them; the evaluator opens slot
// values before they get here. An operand that isNothing() is the nil
// operand, shown as "<nil>". Output is appended to `out`.

#include <span>
#include <string>
#include <string_view>

#include "value/value.hpp"

namespace yamlgen::format {

// Default forms in order, one space between two neighbours when neither is a String.
void formatPrint(std::string& out, std::span<const value::Value> operands);

// Default forms separated by single spaces, then a newline.
void formatPrintln(std::string& out, std::span<const value::Value> operands);

// The format with each directive replaced by its formatted operand.
void formatPrintf(std::string& out, std::string_view format,
                  std::span<const value::Value> operands);

// `v` as the %s directive shows it, for messages: a String as it is, a List
// as "[a b]", a Float as "%!s(float64=1.5)", the nil operand as "%!s(<nil>)".
void appendPercentSForm(std::string& out, const value::Value& v);

}  // namespace yamlgen::format
