/*
 * Turns short literals into operand values and runs tables of printf cases. A case passes only if
 * the direct formatter, a parsed plan writing to a string and, unless the plan is dynamic, that
 * same plan writing to a page buffer all give the expected text.
 */
#pragma once
// Short builders for formatter operands and a table runner for printf cases.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/formatter.hpp"
#include "value/value.hpp"

namespace yamlgen::format::testing {

using value::Value;

inline Value I(std::int64_t i) {
  return Value::integer(i);
}
inline Value B(std::uint8_t b) {
  return Value::byte(b);
}
inline Value F(double d) {
  return Value::real(d);
}
inline Value C(double re, double im) {
  return Value::complex(re, im);
}
inline Value S(std::string_view s) {
  return Value::string(s);
}
inline Value T(bool b) {
  return Value::boolean(b);
}
inline Value Nil() {
  return Value::nil();
}
inline Value L(std::vector<Value> items) {
  return Value::list(std::move(items));
}
// Hands the entries over in the order written, so a test can list keys out of order and expect
// sorted output.
inline Value M(std::initializer_list<std::pair<std::string_view, Value>> entries) {
  std::vector<value::MapEntry> built;
  for (const auto& [key, item] : entries)
    built.push_back({Value::string(key), item});
  return Value::map(std::move(built));
}

inline std::string formatted(std::string_view format, const std::vector<Value>& operands = {}) {
  std::string out;
  formatPrintf(out, format, operands);
  return out;
}

struct PrintfCase {
  std::string_view format;
  std::vector<Value> operands;
  std::string expected;
};

inline void expectPrintf(const std::vector<PrintfCase>& cases) {
  for (const PrintfCase& c : cases) {
    SCOPED_TRACE(std::string("format: ") + std::string(c.format));
    EXPECT_EQ(formatted(c.format, c.operands), c.expected);
    // A template's constant format is read once, when parsed, to the same effect.
    const PrintfPlan plan(c.format);
    std::string planned;
    plan.apply(planned, c.operands);
    EXPECT_EQ(planned, c.expected);
    // Dynamic plans are checked only through the string form above.
    if (plan.dynamic()) continue;
    // And written straight into a page buffer, with operands by address.
    std::vector<const Value*> addresses;
    for (const Value& operand : c.operands)
      addresses.push_back(&operand);
    support::ByteBuffer page;
    // The prefix proves that apply appends instead of overwriting, and the stale scratch text
    // proves that leftovers from an earlier use do not reach the page.
    page.append("kept ");
    std::string scratch = "stale";
    plan.apply(page, scratch, addresses);
    EXPECT_EQ(page.view(), "kept " + c.expected);
  }
}

}  // namespace yamlgen::format::testing
