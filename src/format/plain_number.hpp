#pragma once
// The commonest number directives, "%d", "%5d", "%.2f", written straight into
// a page buffer: a directive with no flags is recognised once, when its
// format is planned, and an operand of the kind it expects goes to its digits
// without the general dispatch.

#include <cstdint>

#include "format/directive.hpp"
#include "support/byte_buffer.hpp"
#include "value/value.hpp"

namespace yamlgen::format {

enum class PlainNumber : std::uint8_t {
  None,     // anything else: the general formatter
  Integer,  // d or v: spaces out to the width, a minus sign, the digits
  Fixed,    // f or F: the same around the digits of the fixed layout
};

// Which plain layout `d`, as planned (after the v verb is settled), allows.
PlainNumber plainNumberOf(const Directive& d);

// Writes `operand` under the plain layout; false, with nothing written, when
// the operand is not of the kind the layout takes (or is a float the exact
// fixed layout cannot write), and the general formatter must.
bool writePlainNumber(support::ByteBuffer& out, const value::Value& operand, PlainNumber plain,
                      const Directive& d);

}  // namespace yamlgen::format
