/*
 * Turns a value into text by a switch on its kind, appending to the caller's string so that nested
 * lists and maps build up in one buffer. Containers recurse into their items, one call level per
 * nesting level, and the numbers inside go through the same integer and float writers as top-level
 * ones. Type names come from a separate switch over string literals, so the returned views stay
 * valid.
 */
#include "value/default_form.hpp"

#include <charconv>
#include <cmath>

#include "value/float_text.hpp"

namespace yamlgen::value {

std::string_view typeName(const Value& v) {
  // The kind has no entry for bytes, so isByte() is asked before falling back to it.
  return v.isByte() ? "uint8" : typeName(v.kind());
}

std::string_view typeName(ValueKind kind) {
  switch (kind) {
    case ValueKind::Bool:
      return "bool";
    case ValueKind::Int:
      return "int";
    case ValueKind::Float:
      return "float64";
    case ValueKind::Complex:
      return "complex128";
    case ValueKind::String:
      return "string";
    case ValueKind::List:
      return "[]interface {}";
    case ValueKind::Map:
      return "map[string]interface {}";
    case ValueKind::Missing:
    case ValueKind::Nil:
      break;
  }
  return "<nil>";
}

void appendInt(std::string& out, std::int64_t i) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars cannot run out of
  // room here.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, i);
  out.append(buf, r.ptr);
}

void appendDefaultForm(std::string& out, const Value& v) {
  switch (v.kind()) {
    case ValueKind::Missing:
    case ValueKind::Nil:
      out += "<nil>";
      return;
    case ValueKind::Bool:
      out += v.asBool() ? "true" : "false";
      return;
    case ValueKind::Int:
      appendInt(out, v.asInt());
      return;
    case ValueKind::Float:
      appendFloat(out, v.asFloat());
      return;
    case ValueKind::Complex: {
      const Complex c = v.asComplex();
      out += '(';
      appendFloat(out, c.re);
      // Testing the sign bit instead of c.im < 0 covers negative zero: parts 1 and -0 give (1-0i),
      // not (1+-0i).
      if (!std::signbit(c.im)) out += '+';
      appendFloat(out, c.im);
      out += "i)";
      return;
    }
    case ValueKind::String:
      // Strings go in without quotes or escapes, so a list holding "a b" and one holding "a" and
      // "b" both read [a b].
      out += v.asString();
      return;
    case ValueKind::List: {
      out += '[';
      bool first = true;
      for (const Value& item : v.asList().items) {
        if (!first) out += ' ';
        first = false;
        appendDefaultForm(out, item);
      }
      out += ']';
      return;
    }
    case ValueKind::Map: {
      out += "map[";
      bool first = true;
      for (const MapEntry& entry : v.asMap()) {
        if (!first) out += ' ';
        first = false;
        out += entry.key.asString();
        out += ':';
        appendDefaultForm(out, entry.value);
      }
      out += ']';
      return;
    }
  }
}

std::string defaultForm(const Value& v) {
  std::string out;
  appendDefaultForm(out, v);
  return out;
}

}  // namespace yamlgen::value
