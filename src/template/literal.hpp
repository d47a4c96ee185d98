#pragma once
// The values of literal tokens: numbers, complex numbers, character
// constants, quoted and raw strings. Failures are returned as messages.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "template/token.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl {

// Every reading a number admits. A literal that converts has at least one.
struct NumberLiteral {
  std::string_view text;  // as written, sign and quotes included; points at the token text
  std::optional<std::int64_t> integer;
  std::optional<std::uint64_t> unsignedInt;
  std::optional<double> floating;
  std::optional<value::Complex> complex;

  // What the literal stands for in a template: Complex, Float or Int, by its
  // readings and by how it is written (1.0 and 1e3 are floats, 0x1E and 'e'
  // are not). Missing when its only reading is an unsigned integer too large
  // for Int, which fails when evaluated.
  value::Value value() const;
};

struct NumberResult {
  NumberLiteral literal;
  std::optional<std::string> error;  // e.g. "illegal number syntax: \"1__0\""
};

struct StringResult {
  std::string value;
  std::optional<std::string> error;  // "invalid syntax"
};

// A Number token's text, the two-part complex form included.
NumberResult readNumber(std::string_view text);
// A CharConstant token's text, quotes included.
NumberResult readCharConstant(std::string_view text);
// A String token's text, double quotes included.
StringResult readQuotedString(std::string_view text);
// A RawString token's text, backquotes included.
StringResult readRawString(std::string_view text);

// Dispatch on the token kind: Number and CharConstant, String and RawString.
NumberResult readNumberToken(const Token& token);
StringResult readStringToken(const Token& token);

}  // namespace yamlgen::tmpl
