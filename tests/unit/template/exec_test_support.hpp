// Running a template over data built in the test, the way the rendering
// stage does: parse, execute "yml", and keep either the output or the error.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "template/execute.hpp"
#include "template/parser.hpp"
#include "template/stack_guard.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl::testing {

using value::Value;

// Data in the shape JSON gives it: numbers are Floats, null is Nil.
inline Value str(std::string_view text) {
  return Value::string(text);
}
inline Value num(double d) {
  return Value::real(d);
}
inline Value null() {
  return Value::nil();
}
inline Value list(std::initializer_list<Value> items) {
  return Value::list(items);
}
inline Value map(std::initializer_list<std::pair<std::string_view, Value>> entries) {
  std::vector<value::MapEntry> built;
  for (const auto& [key, v] : entries)
    built.push_back({Value::string(key), v});
  return Value::map(std::move(built));
}

struct Outcome {
  std::string out;  // what was written, also before an error
  std::optional<std::string> error;
};

// Runs on the engine's large stack, as the rendering stage does.
inline Outcome run(std::string_view source, const Value& data = Value::map({})) {
  Outcome outcome;
  runWithLargeStack([&] {
    const ParseResult parsed = parse("yml", source);
    if (parsed.set == nullptr) {
      outcome.error = "parse failed: " + parsed.error.value_or("");
      return;
    }
    outcome.error = execute(*parsed.set, "yml", data, outcome.out);
  });
  return outcome;
}

// One row of a table: the output expected, or the end of the error message
// (the part after "at <...>: ").
struct Expect {
  const char* source;
  const char* output;
  const char* error = nullptr;
};

inline void expectAll(const std::vector<Expect>& rows, const Value& data = Value::map({})) {
  for (const Expect& row : rows) {
    SCOPED_TRACE(row.source);
    const Outcome outcome = run(row.source, data);
    if (row.error == nullptr) {
      EXPECT_EQ(outcome.error, std::nullopt);
      EXPECT_EQ(outcome.out, row.output);
      continue;
    }
    ASSERT_TRUE(outcome.error.has_value()) << "output: " << outcome.out;
    const std::string_view message = *outcome.error;
    const std::size_t at = message.find(">: ");
    EXPECT_EQ(at == std::string_view::npos ? message : message.substr(at + 3),
              std::string_view(row.error));
  }
}

}  // namespace yamlgen::tmpl::testing
