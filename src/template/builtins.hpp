#pragma once
// The built-in functions: one row each, with the name a template calls it
// by, how many values it takes, how its arguments are prepared, and what it
// does with them.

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
  Value,    // slots opened, a nil element as Missing
  Element,  // as evaluated, still marked when it is a list element or map entry:
            // for the functions whose messages tell those apart (len, slice's indexes)
  Operand,  // for the formatter: slots opened, Missing and nil elements as the nil operand
  Text,     // a String is required (printf's format)
};

struct Signature {
  std::uint8_t fixedCount;
  ParamClass fixedClass;
  bool variadic;
  ParamClass tailClass;

  constexpr ParamClass classOf(std::size_t position) const {
    return position < fixedCount ? fixedClass : tailClass;
  }
};

// A function's failure, in the words that "error calling NAME: " wraps.
using Failure = std::optional<std::string>;

// The call as written, for the function (call) that names its callee: the
// explicit argument operands, and the value piped in (or null).
struct CallSite {
  std::span<const Operand> args;
  const value::Value* final = nullptr;
};

// `args` are prepared by their parameter classes and their count already
// fits the signature.
using BuiltinImpl = Failure (*)(std::span<const value::Value> args, const CallSite& site,
                                value::Value& result);

// and/or evaluate their arguments one at a time and stop at the first false
// (and) or true (or) one; the evaluator does that, as only it can evaluate.
enum class ShortCircuit : std::uint8_t { None, AtFalse, AtTrue };

struct BuiltinFunction {
  Builtin id;
  std::string_view name;
  Signature signature;
  ShortCircuit shortCircuit;
  BuiltinImpl run;  // null when the function short-circuits
};

const BuiltinFunction& builtinFunction(Builtin id);

// The functions whose value is the text they write (print, printf, println
// and the escapers): an action that is one such call writes that text
// straight into the output. Null for every other function.
using TextWriter = void (*)(std::string& out, std::span<const value::Value> args);
TextWriter textWriter(Builtin id);
std::optional<Builtin> lookupBuiltin(std::string_view name);

}  // namespace yamlgen::tmpl
