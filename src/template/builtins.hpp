#pragma once
// The built-in functions: how many values each takes, how its arguments are
// prepared, and what it does with them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "template/ast.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl {

// How an argument is handed to a function.
enum class ParamClass : std::uint8_t {
  Value,    // as evaluated: slot values and Missing included
  Operand,  // for the formatter: slots opened, Missing and nil elements as the nil operand
  Text,     // a String is required (printf's format)
};

struct Signature {
  std::uint8_t fixedCount;
  ParamClass fixedClass;
  bool variadic;
  ParamClass tailClass;

  ParamClass classOf(std::size_t position) const {
    return position < fixedCount ? fixedClass : tailClass;
  }
};

Signature signatureOf(Builtin builtin);

// A function's failure, in the words that "error calling NAME: " wraps.
using Failure = std::optional<std::string>;

// Runs every built-in except and/or, which the evaluator short-circuits.
// `args` are prepared by their parameter classes and the count already fits
// the signature. `calleeName` is only read by call.
Failure callBuiltin(Builtin builtin, std::span<const value::Value> args,
                    std::string_view calleeName, value::Value& result);

// What the formatter receives for Missing, a nil element or the nil literal.
value::Value nilOperand();

}  // namespace yamlgen::tmpl
