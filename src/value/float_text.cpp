#include "value/float_text.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace yamlgen::value {

DecimalDigits shortestDigits(double x) {
  DecimalDigits d;
  x = std::fabs(x);
  if (x == 0) {
    d.digits[0] = '0';
    d.count = 1;
    return d;
  }
  // Scientific to_chars yields the shortest round-trip digits as d.ddde±X.
  char buf[64];
  auto result = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
  const char* p = buf;
  for (; p < result.ptr && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0')
    --d.count;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), result.ptr, exponent);
  d.exponent = exponent;
  return d;
}

void appendDecimalLayout(std::string& out, const DecimalDigits& d, int plainLimit, char expChar) {
  const int x = d.exponent;
  if (x < -4 || x >= plainLimit) {
    out += d.digits[0];
    if (d.count > 1) {
      out += '.';
      out.append(d.digits + 1, d.count - 1);
    }
    out += expChar;
    out += x < 0 ? '-' : '+';
    const int magnitude = std::abs(x);
    if (magnitude < 10) out += '0';
    char buf[8];
    auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
    out.append(buf, r.ptr);
    return;
  }
  if (x < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-x - 1), '0');
    out.append(d.digits, d.count);
    return;
  }
  const int intDigits = x + 1;
  if (d.count <= intDigits) {
    out.append(d.digits, d.count);
    out.append(static_cast<std::size_t>(intDigits - d.count), '0');
    return;
  }
  out.append(d.digits, intDigits);
  out += '.';
  out.append(d.digits + intDigits, d.count - intDigits);
}

void appendFloat(std::string& out, double x, char expChar) {
  if (std::isnan(x)) {
    out += "NaN";
    return;
  }
  if (std::isinf(x)) {
    out += x > 0 ? "+Inf" : "-Inf";
    return;
  }
  if (std::signbit(x)) out += '-';
  // One million and up switches to the exponent layout.
  constexpr int kPlainLimit = 6;
  appendDecimalLayout(out, shortestDigits(x), kPlainLimit, expChar);
}

}  // namespace yamlgen::value
