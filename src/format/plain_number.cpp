#include "format/plain_number.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "format/float_verbs.hpp"
#include "support/tuned_sizes.hpp"

namespace yamlgen::format {
namespace {

using value::Value;
using value::ValueKind;

// Wider directives are rare and take the general formatter, so a plain one
// always fits a small stack buffer.
constexpr int kMaxPlainWidth = support::tuned::kMaxPlainWidth;

// Room for the longest body: a sign and the longest exact fixed form.
constexpr std::size_t kBodyRoom = 1 + kFixedExactRoom;

// `body` (a sign and digits) with spaces in front out to the width. The
// copies have constant sizes, which compile to a few stores instead of
// calls; only what is committed counts.
void writePadded(support::ByteBuffer& out, const char (&body)[kBodyRoom], std::size_t length,
                 const Directive& d) {
  const std::size_t width = d.hasWidth ? static_cast<std::size_t>(d.width) : 0;
  const std::size_t fill = width > length ? width - length : 0;
  char* to = out.spare(kMaxPlainWidth + kBodyRoom).data();
  std::memset(to, ' ', kMaxPlainWidth);
  std::memcpy(to + fill, body, kBodyRoom);
  out.commit(fill + length);
}

}  // namespace

PlainNumber plainNumberOf(const Directive& d) {
  if (d.minus || d.plus || d.sharp || d.space || d.zero || d.literal) return PlainNumber::None;
  if (d.hasWidth && d.width > kMaxPlainWidth) return PlainNumber::None;
  switch (d.verb) {
    case 'd':
    case 'v':
      return d.hasPrecision ? PlainNumber::None : PlainNumber::Integer;
    case 'f':
    case 'F':
      return PlainNumber::Fixed;
    default:
      return PlainNumber::None;
  }
}

bool writePlainNumber(support::ByteBuffer& out, const Value& operand, PlainNumber plain,
                      const Directive& d) {
  if (plain == PlainNumber::Integer && operand.kind() == ValueKind::Int) {
    char body[kBodyRoom];
    const char* end = std::to_chars(body, body + sizeof body, operand.asInt()).ptr;
    writePadded(out, body, static_cast<std::size_t>(end - body), d);
    return true;
  }
  if (plain == PlainNumber::Fixed && operand.kind() == ValueKind::Float) {
    const double x = operand.asFloat();
    if (!std::isfinite(x)) return false;
    char body[kBodyRoom];
    body[0] = '-';
    const std::size_t signLength = std::signbit(x) ? 1 : 0;
    const char* end = writeFixedExact(body + signLength, std::fabs(x),
                                      d.hasPrecision ? d.precision : kDefaultFloatPrecision);
    if (end == nullptr) return false;
    writePadded(out, body, static_cast<std::size_t>(end - body), d);
    return true;
  }
  return false;
}

}  // namespace yamlgen::format
