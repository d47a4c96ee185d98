#include "format/dispatch.hpp"

#include "format/container_verbs.hpp"
#include "format/float_verbs.hpp"
#include "format/formatter.hpp"
#include "format/int_verbs.hpp"
#include "format/padding.hpp"
#include "format/text_verbs.hpp"
#include "unicode/unicode.hpp"
#include "value/default_form.hpp"

namespace yamlgen::format {
namespace {

using value::Value;
using value::ValueKind;

constexpr std::string_view kNilText = "<nil>";

bool appendBoolVerb(std::string& out, bool b, const Directive& d) {
  if (d.verb != 't' && d.verb != 'v') return false;
  appendPadded(out, b ? "true" : "false", d);
  return true;
}

// Formats a non-nil value by its kind; false when the kind refuses the verb.
// The verb w suits no kind, and containers refuse it as a whole.
bool appendByKind(std::string& out, const Value& v, const Directive& d) {
  switch (v.kind()) {
    case ValueKind::Bool:
      return appendBoolVerb(out, v.asBool(), d);
    case ValueKind::Int:
      return appendIntVerb(out, v, d);
    case ValueKind::Float:
      return appendFloatVerb(out, v.asFloat(), d);
    case ValueKind::Complex:
      return appendComplexVerb(out, v.asComplex(), d);
    case ValueKind::String:
      return appendStringVerb(out, v.asString(), d);
    case ValueKind::List:
      if (d.verb == 'w') return false;
      appendList(out, v, d);
      return true;
    case ValueKind::Map:
      if (d.verb == 'w') return false;
      appendMap(out, v, d);
      return true;
    case ValueKind::Missing:
    case ValueKind::Nil:
      break;
  }
  out += kNilText;
  return true;
}

// "%!verb(type=value)": the value shown under v with the same flags, width
// and precision; the nil operand has no type and shows as "<nil>" alone.
void appendBadVerb(std::string& out, const Value& v, const Directive& d) {
  out += "%!";
  unicode::appendUtf8(out, d.verb);
  out += '(';
  if (v.isNothing()) {
    out += kNilText;
  } else {
    out += value::typeName(v);
    out += '=';
    Directive asV = d;
    asV.verb = 'v';
    appendByKind(out, v, asV);
  }
  out += ')';
}

void appendFormatted(std::string& out, const Value& v, const Directive& d) {
  if (!appendByKind(out, v, d)) appendBadVerb(out, v, d);
}

void appendTypeVerb(std::string& out, const Value& v, const Directive& d) {
  if (v.isNothing()) {
    appendPadded(out, kNilText, d);
    return;
  }
  const std::string_view name = value::typeName(v);
  appendPadded(out, d.hasPrecision ? unicode::firstCharacters(name, d.precision) : name, d);
}

// %p: the storage identity in hexadecimal, "0x" left out under the sharp flag.
void appendPointerVerb(std::string& out, const Value& v, const Directive& d) {
  if (v.kind() != ValueKind::List && v.kind() != ValueKind::Map) {
    appendBadVerb(out, v, d);
    return;
  }
  Directive hex = d;
  hex.sharp = !d.sharp;
  appendInteger(out, v.identity(), false, {16, false, false}, hex);
}

}  // namespace

void appendOperand(std::string& out, const Value& operand, const Directive& d) {
  if (d.verb == 'T') {
    appendTypeVerb(out, operand, d);
  } else if (d.verb == 'p') {
    appendPointerVerb(out, operand, d);
  } else if (!operand.isNothing()) {
    appendFormatted(out, operand, d);
  } else if (d.verb == 'v') {
    appendPadded(out, kNilText, d);
  } else {
    appendBadVerb(out, operand, d);
  }
}

void appendElement(std::string& out, const Value& element, const Directive& d) {
  if (element.isNothing()) {
    if (d.literal) {
      out += value::kElementTypeName;
      out += "(nil)";
    } else {
      out += kNilText;
    }
    return;
  }
  appendFormatted(out, element, d);
}

}  // namespace yamlgen::format
