/*
 * Reduces slot values to plain ones and decides truth; evalPipeline closes each command's result
 * before piping it on, while isTrue also accepts values still marked as slots.
 */
#include "template/eval_value.hpp"

namespace yamlgen::tmpl {

using value::Value;
using value::ValueKind;

Value openValue(const Value& v) {
  if (v.isNil()) return Value::missing();
  return v.isSlot() ? v.unslotted() : v;
}

void closeSlot(Value& v) {
  // Nil is tested before the slot mark, so a nil element ends as Missing, which prepareArg then
  // turns into nil for Operand parameters.
  if (v.isNil()) {
    v = Value::missing();
  } else if (v.isSlot()) {
    v = v.unslotted();
  }
}

bool isTrue(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Missing:
    case ValueKind::Nil:
      return false;
    case ValueKind::Bool:
      return v.asBool();
    case ValueKind::Int:
      return v.asInt() != 0;
    case ValueKind::Float:
      return v.asFloat() != 0;  // NaN is true, -0 false
    // One nonzero part is enough: 0+2i is true.
    case ValueKind::Complex: {
      const value::Complex c = v.asComplex();
      return c.re != 0 || c.im != 0;
    }
    case ValueKind::String:
      return !v.asString().empty();
    case ValueKind::List:
      return !v.asList().items.empty();
    case ValueKind::Map:
      return !v.asMap().empty();
  }
  return false;
}

}  // namespace yamlgen::tmpl
