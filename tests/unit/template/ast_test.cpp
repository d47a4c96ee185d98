// Canonical texts, locations and the emptiness test of the syntax tree, seen
// through trees the parser builds.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/fast_paths.hpp"
#include "template/ast.hpp"
#include "template/parser.hpp"
#include "template/stack_guard.hpp"

namespace yamlgen::tmpl {
namespace {

const List& mainList(const ParseResult& result) {
  return result.set->find("yml")->list;
}

std::vector<const Item*> mainItems(const ParseResult& result) {
  std::vector<const Item*> items;
  for (const Item& item : mainList(result))
    items.push_back(&item);
  return items;
}

const Pipeline& firstPipeline(const ParseResult& result) {
  return static_cast<const ActionNode&>(mainItems(result).front()->node()).pipeline;
}

std::string canonical(const ParseResult& result) {
  std::string out;
  for (const Item& item : mainList(result))
    appendCanonical(out, item, result.set->source);
  return out;
}

TEST(AstTest, CanonicalTextOfElements) {
  struct Case {
    const char* source;
    const char* canonical;
  };
  const Case cases[] = {
      {"{{ .a   .b }}", "{{.a .b}}"},
      {"a  {{- .x -}}  b", "a{{.x}}b"},
      {"{{/* gone */}}x", "x"},
      {"{{$x := .a | len}}", "{{$x := .a | len}}"},
      {"{{$x:=1}}{{$x = 2}}", "{{$x := 1}}{{$x = 2}}"},
      {"{{range $i, $e = .}}{{end}}", "{{range $i, $e = .}}{{end}}"},
      {"{{if .a}}x{{else if .b}}y{{end}}", "{{if .a}}x{{else}}{{if .b}}y{{end}}{{end}}"},
      {"{{with .a}}{{else with .b}}{{else}}z{{end}}",
       "{{with .a}}{{else}}{{with .b}}{{else}}z{{end}}{{end}}"},
      {"{{range .}}{{break}}{{continue}}{{else}}e{{end}}",
       "{{range .}}{{break}}{{continue}}{{else}}e{{end}}"},
      {"{{template \"a b\"}}", "{{template \"a b\"}}"},
      {"{{template `x\"y` .z}}", "{{template \"x\\\"y\" .z}}"},
      {"{{block \"b\" $}}body{{end}}", "{{template \"b\" $}}"},
      {"{{print (len .x).y}}", "{{print (len .x).y}}"},
      {"{{print `raw` \"q\\n\" 'c' 0x1F 1e3 -2i 1+2i}}",
       "{{print `raw` \"q\\n\" 'c' 0x1F 1e3 -2i 1+2i}}"},
      {"{{print nil true false . $ $.a $.a.b (1 | print)}}",
       "{{print nil true false . $ $.a $.a.b (1 | print)}}"},
      {"{{((1))}}", "{{((1))}}"},
      {"{{len.x.y}}", "{{len.x.y}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParseResult result = parse("yml", c.source);
    ASSERT_TRUE(result.set) << *result.error;
    EXPECT_EQ(canonical(result), c.canonical);
  }
}

// A parenthesized pipeline alone shows without its parentheses; inside a
// command it gets them back.
TEST(AstTest, CanonicalTextOfPipelinesCommandsAndOperands) {
  const ParseResult result = parse("yml", "{{$v := (print 1).a (len .) | not}}");
  ASSERT_TRUE(result.set) << *result.error;
  const Pipeline& pipe = firstPipeline(result);
  std::string text;
  appendCanonical(text, pipe);
  EXPECT_EQ(text, "$v := (print 1).a (len .) | not");
  text.clear();
  appendCanonical(text, pipe.commands[0]);
  EXPECT_EQ(text, "(print 1).a (len .)");
  text.clear();
  appendCanonical(text, pipe.commands[0].operands[1]);
  EXPECT_EQ(text, "len .");
  text.clear();
  appendCanonical(text, pipe.commands[0].operands[0]);
  EXPECT_EQ(text, "(print 1).a");
}

TEST(AstTest, PositionsAndLocations) {
  const ParseResult result =
      parse("yml", "x\n{{.a.b}}{{ $.c }}{{if  .d}}{{end}}{{template \"t\"}}");
  ASSERT_TRUE(result.set) << *result.error;
  const TemplateSet& set = *result.set;
  const std::vector<const Item*> list = mainItems(result);
  ASSERT_EQ(list.size(), 5u);
  ASSERT_EQ(mainList(result).size(), 5u);
  const auto at = [&](std::size_t i) { return location(set, list[i]->position(set.source)); };

  EXPECT_EQ(at(0), "yml:1:0");
  // An action of fields alone is kept as its path, at the operand's place: a
  // joined operand sits at its first joined field.
  // (As an ordinary action, the element sits at its delimiter; errors inside
  // it name the operand, at the same place either way.)
  if constexpr (support::fast_paths::kFieldActions) {
    ASSERT_EQ(list[1]->kind(), NodeKind::FieldAction);
    EXPECT_EQ(list[1]->text(set.source), ".a.b");
    EXPECT_EQ(at(1), "yml:2:4");
  } else {
    EXPECT_EQ(at(1), "yml:2:2");
  }

  const auto& second = static_cast<const ActionNode&>(list[2]->node());
  EXPECT_EQ(location(set, second.pos), "yml:2:11");
  EXPECT_EQ(location(set, second.pipeline.commands[0].operands[0].pos), "yml:2:12");

  EXPECT_EQ(at(3), "yml:2:23");  // the pipeline, after two spaces
  EXPECT_EQ(at(4), "yml:2:45");  // the name
}

TEST(AstTest, LocationCountsLineFeedsOnly) {
  TemplateSet set;
  set.parseName = "yml";
  set.source = "ab\r\ncd\n\nx";
  EXPECT_EQ(location(set, 0), "yml:1:0");
  EXPECT_EQ(location(set, 3), "yml:1:3");
  EXPECT_EQ(location(set, 5), "yml:2:1");
  EXPECT_EQ(location(set, 8), "yml:4:0");
}

TEST(AstTest, EmptinessUsesUnicodeWhiteSpace) {
  struct Case {
    const char* body;
    bool empty;
  };
  const Case cases[] = {
      {"", true},
      {"\n\n  \t", true},
      {"\u00a0\u3000\u2028\v\f{{/* note */}}\u0085 ", true},
      {" x ", false},
      {"\u200b", false},  // zero width space is not white space
      {"{{\"\"}}", false},
      {"{{template \"t\"}}", false},
      {"{{if 0}}{{end}}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    const ParseResult result = parse("yml", c.body);
    ASSERT_TRUE(result.set) << *result.error;
    EXPECT_EQ(isEmpty(mainList(result), result.set->source), c.empty);
  }
}

// Deep trees are printed and destroyed without recursing per level, so even
// the ordinary stack is enough for them.
TEST(AstTest, DeepTreesNeedNoDeepStack) {
  constexpr int kDepth = 100000;
  std::string source;
  for (int i = 0; i < kDepth; ++i)
    source += "{{if 1}}";
  for (int i = 0; i < kDepth; ++i)
    source += "{{end}}";
  ParseResult result;
  runWithLargeStack([&] { result = parse("yml", source); });
  ASSERT_TRUE(result.set) << *result.error;
  std::string text;
  appendCanonical(text, *mainList(result).begin(), source);
  EXPECT_EQ(text.size(), source.size());
  result.set.reset();
}

}  // namespace
}  // namespace yamlgen::tmpl
