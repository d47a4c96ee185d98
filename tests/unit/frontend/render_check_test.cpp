#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frontend/render.hpp"
#include "value/value.hpp"

namespace yamlgen::frontend {
namespace {

// check() parses only: it gives exactly the parse error render() gives, and
// nothing for a template that parses, whatever its execution would do.
TEST(Check, AgreesWithRenderOnParseErrors) {
  const struct {
    const char* templateText;
    bool parses;
  } cases[] = {
      {"", true},
      {"plain: text\n", true},
      {"{{ .a.b }}", true},
      {"{{len 1 2}}", true},  // an execution error only
      {"{{ template \"missing\" }}", true},
      {"{{if .}}\nx\n", false},
      {"a\n{{ $x }}", false},
      {"{{ .x", false},
      {"{{/* never closed", false},
      {"{{ end }}", false},
      {"{{ undefinedFunction 1 }}", false},
  };
  const value::Value vars = value::Value::nil();
  for (const auto& c : cases) {
    const std::optional<std::string> checked = check(c.templateText);
    const RenderResult rendered = render(c.templateText, vars);
    if (c.parses) {
      EXPECT_EQ(checked, std::nullopt) << c.templateText;
    } else {
      ASSERT_TRUE(checked.has_value()) << c.templateText;
      EXPECT_EQ(checked, rendered.error) << c.templateText;
      EXPECT_EQ(checked->rfind("template parse error: template: yml:", 0), 0u) << *checked;
    }
  }
}

}  // namespace
}  // namespace yamlgen::frontend
