/*
 * Checks that the vars text is read as comma-separated key=value pairs into a map of strings, and
 * that the other option texts reach the payload unchanged.
 */
#include "frontend/payload.hpp"

#include <gtest/gtest.h>

#include "value/default_form.hpp"

namespace yamlgen::frontend {
namespace {

// A piece between commas needs an equals sign to count and splits at its first one: "a=1,,b" drops
// both the empty piece and b, while "a=1=2" gives a the value "1=2".
TEST(ParseVars, Grammar) {
  const struct {
    const char* text;
    const char* vars;  // default form of the resulting map
  } cases[] = {
      {"", "map[]"},
      {"   ", "map[]"},
      {"a=1,b=2", "map[a:1 b:2]"},
      {" a = 1 , b = x y ", "map[a:1 b:x y]"},
      {"a=1,,b", "map[a:1]"},
      {"a=1=2", "map[a:1=2]"},
      {"=x", "map[:x]"},
      {"a=1,a=2", "map[a:2]"},
      {"k=", "map[k:]"},
      {"a=1,2", "map[a:1]"},
      {"A=1,a=2", "map[A:1 a:2]"},
      {"a=  ", "map[a:]"},
      {"a=1,b=x y,c", "map[a:1 b:x y]"},
      {"\xc2\xa0k\xe3\x80\x80=v\xc2\xa0", "map[k:v]"},  // no-break and ideographic spaces trim
      {"a=1,", "map[a:1]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(value::defaultForm(parseVars(c.text)), c.vars);
  }
}

// The default form writes the string "1" and the number 1 alike, so the kinds are checked here.
TEST(ParseVars, ValuesAreAlwaysStrings) {
  const value::Value vars = parseVars("n=1,b=true,e=");
  for (const auto& entry : vars.asMap()) {
    EXPECT_EQ(entry.value.kind(), value::ValueKind::String);
  }
}

TEST(PayloadFromOptions, CopiesTextsUntrimmedAndAlwaysHasVars) {
  const Payload empty = payloadFromOptions("", "", "", "");
  // Absent and empty are separate states of a map, so both are asserted.
  EXPECT_FALSE(empty.Vars.get().isAbsentMap());
  EXPECT_TRUE(empty.Vars.get().asMap().empty());

  const Payload p = payloadFromOptions(" f ", " spring", "out ", "a=1");
  EXPECT_EQ(p.TemplateFile, " f ");
  EXPECT_EQ(p.Template, " spring");
  EXPECT_EQ(p.Output, "out ");
  EXPECT_EQ(value::defaultForm(p.Vars.get()), "map[a:1]");
}

}  // namespace
}  // namespace yamlgen::frontend
