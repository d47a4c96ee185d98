/*
 * Decides the six comparison functions of templates from two basic tests, equality and less-than.
 * compareValues runs eq, lt or le (lt, then eq) and negates the outcome for the opposite operator.
 * Each test first sorts its operands into classes, which settle whether the two can be compared at
 * all and which accessor reads them. A pair that cannot be compared gives a Failure with the
 * message, and no result is stored.
 */
#include "template/compare.hpp"

#include <string>
#include <string_view>

#include "format/formatter.hpp"
#include "value/default_form.hpp"

namespace yamlgen::tmpl {
namespace {

using value::Value;
using value::ValueKind;

// Values compare only within a class; signed and unsigned integers also
// compare with each other.
enum class Class : std::uint8_t { Boolean, Signed, Unsigned, Float, Complex, Text, Other };

Class classOf(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Bool:
      return Class::Boolean;
    case ValueKind::Int:
      // A byte, such as one obtained by indexing text, shares the kind Int with plain integers, so
      // only isByte() tells them apart.
      return v.isByte() ? Class::Unsigned : Class::Signed;
    case ValueKind::Float:
      return Class::Float;
    case ValueKind::Complex:
      return Class::Complex;
    case ValueKind::String:
      return Class::Text;
    default:
      return Class::Other;
  }
}

// True only for one signed and one unsigned side, in either order; two of the same class are
// handled by the ordinary same-class path.
bool isIntegerMix(Class a, Class b) {
  return (a == Class::Signed && b == Class::Unsigned) ||
         (a == Class::Unsigned && b == Class::Signed);
}

// Both a byte and a plain Int keep their value in asInt(); a byte is never negative.
bool integersEqual(const Value& a, const Value& b) {
  return a.asInt() == b.asInt();
}
bool integerLess(const Value& a, const Value& b) {
  return a.asInt() < b.asInt();
}

std::string incompatible(const Value& a, const Value& b) {
  std::string message = "incompatible types for comparison: ";
  message += value::typeName(a);
  message += " and ";
  message += value::typeName(b);
  return message;
}

Failure invalidType() {
  return "invalid type for comparison";
}

std::string nonComparableKinds(const Value& a, const Value& b) {
  std::string message = "non-comparable types ";
  format::appendPercentSForm(message, a);
  message += ": ";
  message += value::typeName(a);
  message += ", ";
  message += value::typeName(b);
  message += ": ";
  value::appendDefaultForm(message, b);
  return message;
}

std::string nonComparable(const Value& b) {
  std::string message = "non-comparable type ";
  format::appendPercentSForm(message, b);
  message += ": ";
  message += value::typeName(b);
  return message;
}

// Both values must be of class `c`, since it alone picks the accessor. Floats follow the usual
// rule that NaN equals nothing, itself included.
bool sameClassEqual(Class c, const Value& a, const Value& b) {
  switch (c) {
    case Class::Boolean:
      return a.asBool() == b.asBool();
    case Class::Signed:
    case Class::Unsigned:
      return integersEqual(a, b);
    case Class::Float:
      return a.asFloat() == b.asFloat();
    case Class::Complex:
      return a.asComplex().re == b.asComplex().re && a.asComplex().im == b.asComplex().im;
    case Class::Text:
      return a.asString() == b.asString();
    case Class::Other:
      break;
  }
  return false;
}

// One pair of eq, both sides already opened.
Failure equalPair(const Value& a, const Value& b, bool& equal) {
  const Class ca = classOf(a);
  const Class cb = classOf(b);
  if (ca != cb) {
    if (isIntegerMix(ca, cb)) {
      equal = integersEqual(a, b);
      return std::nullopt;
    }
    // A missing value against a boolean, number or text is simply unequal, so a template can test
    // for it without failing. This must precede the incompatible-types message.
    if (a.isMissing() || b.isMissing()) {
      equal = false;
      return std::nullopt;
    }
    return incompatible(a, b);
  }
  if (ca != Class::Other) {
    equal = sameClassEqual(ca, a, b);
    return std::nullopt;
  }
  // From here both sides are of class Other, for example lists, maps or missing values. Different
  // kinds are refused unless one side is missing.
  if (a.kind() != b.kind() && !a.isMissing() && !b.isMissing()) return nonComparableKinds(a, b);
  // Such values can be compared only against nil: equal when both count as nil, unequal when one
  // does. Two lists that are not nil reach the failure below.
  if (a.comparesAsNil() || b.comparesAsNil()) {
    equal = a.comparesAsNil() && b.comparesAsNil();
    return std::nullopt;
  }
  return nonComparable(b);
}

// True when the first argument equals at least one of the others. The search stops at the first
// match, so what follows is not even checked for its type: eq 1 1 "x" is true, while eq 1 "x" 1
// fails at "x".
Failure eq(std::span<const Value> args, bool& equal) {
  const Value& a = args[0];
  if (args.size() < 2) return "missing argument for comparison";
  equal = false;
  for (const Value& arg : args.subspan(1)) {
    if (Failure failure = equalPair(a, arg, equal)) return failure;
    if (equal) break;
  }
  return std::nullopt;
}

// Reads exactly two arguments, which the signatures of the ordering functions guarantee. Class
// Other is refused on either side before the classes are compared, so a list against a number
// reports an invalid type, not incompatible ones.
Failure lt(std::span<const Value> args, bool& less) {
  const Value& a = args[0];
  const Class ca = classOf(a);
  if (ca == Class::Other) return invalidType();
  const Value& b = args[1];
  const Class cb = classOf(b);
  if (cb == Class::Other) return invalidType();
  if (ca != cb) {
    if (!isIntegerMix(ca, cb)) return incompatible(a, b);
    less = integerLess(a, b);
    return std::nullopt;
  }
  switch (ca) {
    case Class::Signed:
    case Class::Unsigned:
      less = integerLess(a, b);
      return std::nullopt;
    case Class::Float:
      less = a.asFloat() < b.asFloat();
      return std::nullopt;
    case Class::Text:
      // char_traits<char> compares bytes as unsigned values.
      less = a.asString() < b.asString();
      return std::nullopt;
    // Booleans and complex numbers end here: they can be tested for equality but have no order.
    default:
      return invalidType();
  }
}

// With two arguments eq looks at the same pair as lt. Running lt first also keeps out types that
// have equality but no order, such as two booleans.
Failure le(std::span<const Value> args, bool& lessOrEqual) {
  if (Failure failure = lt(args, lessOrEqual)) return failure;
  if (lessOrEqual) return std::nullopt;
  return eq(args, lessOrEqual);
}

}  // namespace

Failure compareValues(Comparison comparison, std::span<const Value> args, Value& result) {
  bool truth = false;
  Failure failure;
  switch (comparison) {
    case Comparison::Eq:
    case Comparison::Ne:
      failure = eq(args, truth);
      break;
    case Comparison::Lt:
    case Comparison::Ge:
      failure = lt(args, truth);
      break;
    case Comparison::Le:
    case Comparison::Gt:
      failure = le(args, truth);
      break;
  }
  if (failure) return failure;
  const bool negated =
      comparison == Comparison::Ne || comparison == Comparison::Ge || comparison == Comparison::Gt;
  // The inequality flips `truth` exactly when `negated` is set. For ge 3 2, lt finds 3 < 2 false,
  // and negating it gives true.
  result = Value::boolean(truth != negated);
  return std::nullopt;
}

}  // namespace yamlgen::tmpl
