#include "template/builtins.hpp"

#include <string>

#include "format/escape.hpp"
#include "format/formatter.hpp"
#include "template/compare.hpp"
#include "template/eval_value.hpp"
#include "value/default_form.hpp"

namespace yamlgen::tmpl {
namespace {

using value::Value;
using value::ValueKind;

constexpr Signature kValues1{1, ParamClass::Value, false, ParamClass::Value};
constexpr Signature kValues2{2, ParamClass::Value, false, ParamClass::Value};
constexpr Signature kValuesAtLeast1{1, ParamClass::Value, true, ParamClass::Value};
constexpr Signature kOperands{0, ParamClass::Operand, true, ParamClass::Operand};
constexpr Signature kFormatAndOperands{1, ParamClass::Text, true, ParamClass::Operand};

std::string withNumber(std::string_view message, std::int64_t number) {
  std::string text(message);
  value::appendInt(text, number);
  return text;
}

std::string withType(std::string_view message, const Value& v) {
  std::string text(message);
  text += value::typeName(v);
  return text;
}

Failure length(const Value& arg, Value& result) {
  if (isNilElement(arg)) return "len of nil pointer";
  const Value item = openValue(arg);
  switch (item.kind()) {
    case ValueKind::String:
      result = Value::integer(static_cast<std::int64_t>(item.asString().size()));
      return std::nullopt;
    case ValueKind::List:
      result = Value::integer(static_cast<std::int64_t>(item.asList().items.size()));
      return std::nullopt;
    case ValueKind::Map:
      result = Value::integer(static_cast<std::int64_t>(item.asMap().size()));
      return std::nullopt;
    case ValueKind::Missing:
      return "len of untyped nil";
    default:
      return withType("len of type ", item);
  }
}

// A position into a list or text, checked against `size`.
Failure listPosition(const Value& position, std::size_t size, std::size_t& at) {
  if (position.isMissing()) return "cannot index slice/array with nil";
  if (position.kind() != ValueKind::Int) {
    return withType("cannot index slice/array with type ", position);
  }
  const std::int64_t x = position.asInt();
  if (x < 0 || static_cast<std::uint64_t>(x) >= size) return withNumber("index out of range: ", x);
  at = static_cast<std::size_t>(x);
  return std::nullopt;
}

// One step of index: the element of `item` at `position` (already opened).
Failure indexStep(Value& item, const Value& position) {
  if (isNilElement(item)) return "index of nil pointer";
  item = item.unslotted();
  std::size_t at = 0;
  switch (item.kind()) {
    case ValueKind::List: {
      if (Failure failure = listPosition(position, item.asList().items.size(), at)) return failure;
      item = item.asList().items[at].asSlot();
      return std::nullopt;
    }
    case ValueKind::String: {
      if (Failure failure = listPosition(position, item.asString().size(), at)) return failure;
      item = Value::byte(static_cast<std::uint8_t>(item.asString()[at]));
      return std::nullopt;
    }
    case ValueKind::Map: {
      if (position.isMissing()) return "value is nil; should be of type string";
      if (position.kind() != ValueKind::String) {
        return withType("value has type ", position) + "; should be string";
      }
      const Value* entry = item.find(position.asString());
      item = entry != nullptr ? entry->asSlot() : Value::nil().asSlot();
      return std::nullopt;
    }
    default:
      return withType("can't index item of type ", item);
  }
}

Failure index(std::span<const Value> args, Value& result) {
  Value item = openValue(args[0]);
  if (item.isMissing()) return "index of untyped nil";
  for (const Value& position : args.subspan(1)) {
    if (Failure failure = indexStep(item, openValue(position))) return failure;
  }
  result = std::move(item);
  return std::nullopt;
}

// Slice indexes are taken as passed: a slot value is not an integer here.
Failure sliceIndex(const Value& index, std::size_t bound, std::size_t& at) {
  if (index.isSlot()) return "cannot index slice/array with type interface {}";
  if (index.isMissing()) return "cannot index slice/array with nil";
  if (index.kind() != ValueKind::Int) return withType("cannot index slice/array with type ", index);
  const std::int64_t x = index.asInt();
  if (x < 0 || static_cast<std::uint64_t>(x) > bound) return withNumber("index out of range: ", x);
  at = static_cast<std::size_t>(x);
  return std::nullopt;
}

std::string invalidSliceIndex(std::size_t low, std::size_t high) {
  std::string text = withNumber("invalid slice index: ", static_cast<std::int64_t>(low));
  text += " > ";
  value::appendInt(text, static_cast<std::int64_t>(high));
  return text;
}

// Slicing at most as item[low:high:max].
constexpr std::size_t kMaxSliceIndexes = 3;

Failure slice(std::span<const Value> args, Value& result) {
  const Value item = openValue(args[0]);
  if (item.isMissing()) return "slice of untyped nil";
  const std::span<const Value> indexes = args.subspan(1);
  if (indexes.size() > kMaxSliceIndexes) {
    return withNumber("too many slice indexes: ", static_cast<std::int64_t>(indexes.size()));
  }
  std::size_t bound = 0;
  std::size_t length = 0;
  if (item.kind() == ValueKind::String) {
    if (indexes.size() == kMaxSliceIndexes) return "cannot 3-index slice a string";
    bound = length = item.asString().size();
  } else if (item.kind() == ValueKind::List) {
    bound = item.asList().capacity;
    length = item.asList().items.size();
  } else {
    return withType("can't slice item of type ", item);
  }
  std::size_t bounds[kMaxSliceIndexes] = {0, length, 0};
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (Failure failure = sliceIndex(indexes[i], bound, bounds[i])) return failure;
  }
  const auto [low, high, max] = bounds;
  if (low > high) return invalidSliceIndex(low, high);
  if (indexes.size() == kMaxSliceIndexes && high > max) return invalidSliceIndex(high, max);
  if (item.kind() == ValueKind::String) {
    result = Value::string(item.asString().substr(low, high - low));
  } else {
    const std::size_t capacity = (indexes.size() == kMaxSliceIndexes ? max : bound) - low;
    result = Value::sliceOf(item, low, high, capacity);
  }
  return std::nullopt;
}

// No value of a template is a function, so call can only explain why not.
Failure call(const Value& callee, std::string_view calleeName) {
  const Value function = openValue(callee);
  if (function.isMissing()) return "call of nil";
  std::string text = "non-function ";
  text += calleeName;
  text += " of type ";
  text += value::typeName(function);
  return text;
}

Value formatted(Builtin builtin, std::span<const Value> args) {
  std::string out;
  switch (builtin) {
    case Builtin::Printf:
      format::formatPrintf(out, args[0].asString(), args.subspan(1));
      break;
    case Builtin::Println:
      format::formatPrintln(out, args);
      break;
    case Builtin::Html:
      format::appendHtmlEscaped(out, args);
      break;
    case Builtin::Js:
      format::appendJsEscaped(out, args);
      break;
    case Builtin::Urlquery:
      format::appendUrlQueryEscaped(out, args);
      break;
    default:
      format::formatPrint(out, args);
      break;
  }
  return Value::string(out);
}

}  // namespace

Signature signatureOf(Builtin builtin) {
  switch (builtin) {
    case Builtin::Not:
    case Builtin::Len:
      return kValues1;
    case Builtin::Ne:
    case Builtin::Lt:
    case Builtin::Le:
    case Builtin::Gt:
    case Builtin::Ge:
      return kValues2;
    case Builtin::And:
    case Builtin::Or:
    case Builtin::Index:
    case Builtin::Slice:
    case Builtin::Call:
    case Builtin::Eq:
      return kValuesAtLeast1;
    case Builtin::Html:
    case Builtin::Js:
    case Builtin::Urlquery:
    case Builtin::Print:
    case Builtin::Println:
      return kOperands;
    case Builtin::Printf:
      return kFormatAndOperands;
  }
  return kValues1;
}

Value nilOperand() {
  return Value::nil();
}

Failure callBuiltin(Builtin builtin, std::span<const Value> args, std::string_view calleeName,
                    Value& result) {
  switch (builtin) {
    case Builtin::Not:
      result = Value::boolean(!isTrue(args[0]));
      return std::nullopt;
    case Builtin::Len:
      return length(args[0], result);
    case Builtin::Index:
      return index(args, result);
    case Builtin::Slice:
      return slice(args, result);
    case Builtin::Call:
      return call(args[0], calleeName);
    case Builtin::Eq:
      return compareValues(Comparison::Eq, args, result);
    case Builtin::Ne:
      return compareValues(Comparison::Ne, args, result);
    case Builtin::Lt:
      return compareValues(Comparison::Lt, args, result);
    case Builtin::Le:
      return compareValues(Comparison::Le, args, result);
    case Builtin::Gt:
      return compareValues(Comparison::Gt, args, result);
    case Builtin::Ge:
      return compareValues(Comparison::Ge, args, result);
    case Builtin::Print:
    case Builtin::Printf:
    case Builtin::Println:
    case Builtin::Html:
    case Builtin::Js:
    case Builtin::Urlquery:
      result = formatted(builtin, args);
      return std::nullopt;
    case Builtin::And:
    case Builtin::Or:
      break;  // short-circuited by the evaluator
  }
  return std::nullopt;
}

}  // namespace yamlgen::tmpl
