/*
 * Implements the functions a template can call and the constant table through which they are
 * found. A name is turned into its Builtin by lookupBuiltin, builtinFunction gives the row for it,
 * and the row's signature says how the arguments must be prepared before its run pointer is
 * called. The implementations rely on that preparation and read args[0] without checking that it
 * exists. They share no state: success is an empty Failure with the value stored in `result`, and
 * a failure is message text with `result` left untouched. The rows of and/or hold a null run, so
 * their shortCircuit field has to be looked at before calling.
 */
#include "template/builtins.hpp"

#include <array>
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

std::string withNumber(std::string_view message, std::int64_t number) {
  std::string text(message);
  value::appendInt(text, number);
  return text;
}

std::string withType(std::string_view message, std::string_view type) {
  std::string text(message);
  text += type;
  return text;
}

std::string withType(std::string_view message, const Value& v) {
  return withType(message, value::typeName(v));
}

Failure len(std::span<const Value> args, const CallSite&, Value& result) {
  const Value& arg = args[0];
  // The argument comes in still marked as an element, so a nil element can be told from a plain
  // nil. This test has to come before openValue, which takes the marking off.
  if (arg.isNilElement()) return "len of nil pointer";
  const Value item = openValue(arg);
  switch (item.kind()) {
    case ValueKind::String:
      // Text is measured in bytes, not characters: "é" in UTF-8 has length 2.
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
  // The sign is tested first, because a negative number cast to unsigned would become a huge one.
  // The size itself is refused: with size 3, positions 0 to 2 pass and 3 gives "index out of
  // range: 3".
  if (x < 0 || static_cast<std::uint64_t>(x) >= size) return withNumber("index out of range: ", x);
  at = static_cast<std::size_t>(x);
  return std::nullopt;
}

// One step of index: the element of `item` at `position` (already opened).
Failure indexStep(Value& item, const Value& position) {
  // `item` is both input and output, so each step starts from the element the previous one found.
  // The nil test needs the slot marking, which the next line removes.
  if (item.isNilElement()) return "index of nil pointer";
  item = item.unslotted();
  std::size_t at = 0;
  switch (item.kind()) {
    case ValueKind::List: {
      if (Failure failure = listPosition(position, item.asList().items.size(), at)) return failure;
      // The element is marked as a slot again, so that a following step, or the function receiving
      // the result, can still recognize a nil element.
      item = item.asList().items[at].asSlot();
      return std::nullopt;
    }
    case ValueKind::String: {
      if (Failure failure = listPosition(position, item.asString().size(), at)) return failure;
      // Indexing text yields one byte as a number, not a one-character string; comparisons then
      // class it as unsigned.
      item = Value::byte(static_cast<std::uint8_t>(item.asString()[at]));
      return std::nullopt;
    }
    case ValueKind::Map: {
      if (position.isMissing()) return "value is nil; should be of type string";
      if (position.kind() != ValueKind::String) {
        return withType("value has type ", position) + "; should be string";
      }
      const Value* entry = item.find(position.asString());
      // An absent key is not a failure: it gives a nil marked as a slot, just as a present entry
      // is marked.
      item = entry != nullptr ? entry->asSlot() : Value::nil().asSlot();
      return std::nullopt;
    }
    default:
      return withType("can't index item of type ", item);
  }
}

Failure index(std::span<const Value> args, const CallSite&, Value& result) {
  Value item = args[0];
  // Only the starting value is tested here; what later steps reach is judged by indexStep. With no
  // positions the loop does not run and the value is returned as it came.
  if (item.isMissing()) return "index of untyped nil";
  for (const Value& position : args.subspan(1)) {
    if (Failure failure = indexStep(item, position)) return failure;
  }
  result = std::move(item);
  return std::nullopt;
}

// Slice indexes are taken as passed: a slot value is not an integer here.
Failure sliceIndex(const Value& index, std::size_t bound, std::size_t& at) {
  // The slot test comes first because the kind of a marked element may well be Int, which the
  // later test would accept.
  if (index.isSlot())
    return withType("cannot index slice/array with type ", value::kElementTypeName);
  if (index.isMissing()) return "cannot index slice/array with nil";
  if (index.kind() != ValueKind::Int) return withType("cannot index slice/array with type ", index);
  const std::int64_t x = index.asInt();
  // Unlike listPosition, this accepts the bound itself, since a slice may end right after the last
  // element: with bound 4, 4 passes and 5 fails.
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

Failure slice(std::span<const Value> args, const CallSite&, Value& result) {
  const Value& item = args[0];
  if (item.isMissing()) return "slice of untyped nil";
  const std::span<const Value> indexes = args.subspan(1);
  if (indexes.size() > kMaxSliceIndexes) {
    return withNumber("too many slice indexes: ", static_cast<std::int64_t>(indexes.size()));
  }
  // `bound` is the largest index allowed and `length` the default end. They differ for a list,
  // whose indexes may reach into its spare capacity: with 3 items and capacity 5, indexes 1 and 5
  // are accepted.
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
  // Defaults for the indexes not given: start at 0, end at the length. The third is read only when
  // all three were passed.
  std::size_t bounds[kMaxSliceIndexes] = {0, length, 0};
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    if (Failure failure = sliceIndex(indexes[i], bound, bounds[i])) return failure;
  }
  const auto [low, high, max] = bounds;
  // Each index was checked only against the bound, so their order is checked here. A start alone
  // can fail too: with 3 items and capacity 5, a start of 4 passes the bound but exceeds the
  // default end, giving "invalid slice index: 4 > 3".
  if (low > high) return invalidSliceIndex(low, high);
  if (indexes.size() == kMaxSliceIndexes && high > max) return invalidSliceIndex(high, max);
  if (item.kind() == ValueKind::String) {
    result = Value::string(item.asString().substr(low, high - low));
  } else {
    // The new capacity is counted from `low`, so the checks above must come first to keep the
    // subtraction from wrapping. With capacity 5, indexes 1 and 3 leave 4; adding a max of 4
    // leaves 3.
    const std::size_t capacity = (indexes.size() == kMaxSliceIndexes ? max : bound) - low;
    result = Value::sliceOf(item, low, high, capacity);
  }
  return std::nullopt;
}

// call names its callee as written, or by the value piped into it.
std::string calleeName(const CallSite& site) {
  std::string name;
  // Without explicit operands the callee must be the piped value, so `final` is dereferenced
  // unchecked. The signature of call asks for at least one value, which is what makes that hold.
  if (!site.args.empty()) {
    appendCanonical(name, site.args.front());
  } else if (site.final->kind() == ValueKind::String) {
    name = site.final->asString();
  } else {
    name = "<";
    name += value::typeName(*site.final);
    name += " Value>";
  }
  return name;
}

// No value of a template is a function, so call can only explain why not.
Failure call(std::span<const Value> args, const CallSite& site, Value&) {
  const Value& function = args[0];
  if (function.isMissing()) return "call of nil";
  std::string text = "non-function ";
  text += calleeName(site);
  text += " of type ";
  text += value::typeName(function);
  return text;
}

Failure notTrue(std::span<const Value> args, const CallSite&, Value& result) {
  result = Value::boolean(!isTrue(args[0]));
  return std::nullopt;
}

// Making the comparison a template argument gives each operator its own function of the
// BuiltinImpl shape, which the table can point to.
template <Comparison comparison>
Failure compare(std::span<const Value> args, const CallSite&, Value& result) {
  return compareValues(comparison, args, result);
}

// The first argument must be a String already: parameter class Text in kFormatAndOperands demands
// it, and nothing is checked here.
void printfInto(std::string& out, std::span<const Value> args) {
  format::formatPrintf(out, args[0].asString(), args.subspan(1));
}

// The functions that write their arguments as text.
template <TextWriter write>
Failure written(std::span<const Value> args, const CallSite&, Value& result) {
  std::string out;
  write(out, args);
  result = Value::string(out);
  return std::nullopt;
}

// Fields are the fixed count, the class of the fixed arguments, whether more may follow, and the
// class of those. With kFormatAndOperands, position 0 is Text and positions from 1 on are Operand.
constexpr Signature kValues1{1, ParamClass::Value, false, ParamClass::Value};
constexpr Signature kElement1{1, ParamClass::Element, false, ParamClass::Element};
constexpr Signature kValueThenElements{1, ParamClass::Value, true, ParamClass::Element};
constexpr Signature kValues2{2, ParamClass::Value, false, ParamClass::Value};
constexpr Signature kValuesAtLeast1{1, ParamClass::Value, true, ParamClass::Value};
constexpr Signature kOperands{0, ParamClass::Operand, true, ParamClass::Operand};
constexpr Signature kFormatAndOperands{1, ParamClass::Text, true, ParamClass::Operand};

constexpr ShortCircuit kEager = ShortCircuit::None;

// Indexed by Builtin.
constexpr std::array<BuiltinFunction, static_cast<std::size_t>(Builtin::Count)> kBuiltins = {{
    {Builtin::And, "and", kValuesAtLeast1, ShortCircuit::AtFalse, nullptr},
    {Builtin::Call, "call", kValuesAtLeast1, kEager, call},
    {Builtin::Html, "html", kOperands, kEager, written<format::appendHtmlEscaped>},
    {Builtin::Index, "index", kValuesAtLeast1, kEager, index},
    {Builtin::Slice, "slice", kValueThenElements, kEager, slice},
    {Builtin::Js, "js", kOperands, kEager, written<format::appendJsEscaped>},
    {Builtin::Len, "len", kElement1, kEager, len},
    {Builtin::Not, "not", kValues1, kEager, notTrue},
    {Builtin::Or, "or", kValuesAtLeast1, ShortCircuit::AtTrue, nullptr},
    {Builtin::Print, "print", kOperands, kEager, written<format::formatPrint>},
    {Builtin::Printf, "printf", kFormatAndOperands, kEager, written<printfInto>},
    {Builtin::Println, "println", kOperands, kEager, written<format::formatPrintln>},
    {Builtin::Urlquery, "urlquery", kOperands, kEager, written<format::appendUrlQueryEscaped>},
    {Builtin::Eq, "eq", kValuesAtLeast1, kEager, compare<Comparison::Eq>},
    {Builtin::Ge, "ge", kValues2, kEager, compare<Comparison::Ge>},
    {Builtin::Gt, "gt", kValues2, kEager, compare<Comparison::Gt>},
    {Builtin::Le, "le", kValues2, kEager, compare<Comparison::Le>},
    {Builtin::Lt, "lt", kValues2, kEager, compare<Comparison::Lt>},
    {Builtin::Ne, "ne", kValues2, kEager, compare<Comparison::Ne>},
}};

// Every enumerator has its row, at its own index. (Function addresses are
// left out: not every build can compare them at compile time.)
constexpr bool tableMatchesEnum() {
  // The array is sized by Builtin::Count, so a forgotten row leaves a zeroed one at the end; its
  // id is 0 and its name empty, and the check fails.
  for (std::size_t i = 0; i < kBuiltins.size(); ++i) {
    const BuiltinFunction& row = kBuiltins[i];
    if (static_cast<std::size_t>(row.id) != i || row.name.empty()) return false;
  }
  return true;
}
static_assert(tableMatchesEnum(), "kBuiltins needs one row per Builtin, in enum order");

}  // namespace

const BuiltinFunction& builtinFunction(Builtin id) {
  // The id is used as an index unchecked, so Builtin::Count must never be passed: it lies one past
  // the last row.
  return kBuiltins[static_cast<std::size_t>(id)];
}

// These must stay the same writers as in the `written` rows of kBuiltins, or a call would give
// different text when written directly. The compile-time check looks at ids and names only and
// would not notice a difference. Callers prepare the arguments by the signature here too.
TextWriter textWriter(Builtin id) {
  switch (id) {
    case Builtin::Html:
      return format::appendHtmlEscaped;
    case Builtin::Js:
      return format::appendJsEscaped;
    case Builtin::Print:
      return format::formatPrint;
    case Builtin::Printf:
      return printfInto;
    case Builtin::Println:
      return format::formatPrintln;
    case Builtin::Urlquery:
      return format::appendUrlQueryEscaped;
    default:
      return nullptr;
  }
}

std::optional<Builtin> lookupBuiltin(std::string_view name) {
  // Names must match exactly, including case; an unknown name gives an empty result rather than a
  // failure.
  for (const BuiltinFunction& row : kBuiltins) {
    if (row.name == name) return row.id;
  }
  return std::nullopt;
}

}  // namespace yamlgen::tmpl
