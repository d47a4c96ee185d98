// The parser: what it accepts, the structure it builds, and every message it
// gives with the line it names.

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/fast_paths.hpp"
#include "template/parser.hpp"
#include "template/stack_guard.hpp"

namespace yamlgen::tmpl {
namespace {

// The parse error for `source`, or "" when it parses.
std::string parseError(std::string_view source) {
  // The name "yml" is what messages start with and the name under which the tests look up the main
  // template.
  const ParseResult result = parse("yml", source);
  // A result has either a set or an error, not both and not neither; each parse made through this
  // helper checks that.
  EXPECT_EQ(result.set == nullptr, result.error.has_value());
  return result.error.value_or("");
}

// Prints a template's elements back as template text, so that a tree can be compared with a short
// string. `name` must exist in the set, because the result of find() is dereferenced directly.
std::string canonicalOf(const TemplateSet& set, std::string_view name) {
  std::string out;
  for (const Item& item : set.find(name)->list)
    appendCanonical(out, item, set.source);
  return out;
}

// The node of the `index`th element of the main template.
const Node& mainNode(const ParseResult& result, std::size_t index) {
  auto it = result.set->find("yml")->list.begin();
  std::advance(it, index);
  return it->node();
}

// Parses on the large-stack thread, as the rendering stage does, and drops
// the tree there too.
std::string parseErrorOnLargeStack(const std::string& source) {
  std::string error;
  // `error` is captured by reference and read right after the call, so this relies on
  // runWithLargeStack returning once the callable has finished.
  runWithLargeStack([&] { error = parseError(source); });
  return error;
}

// `count` must not be negative: the cast for reserve() would turn it into a huge size.
std::string repeat(std::string_view piece, int count) {
  std::string out;
  out.reserve(piece.size() * static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    out += piece;
  return out;
}

// A source and its expected message, which starts with the line number the parser names.
struct ErrorCase {
  const char* source;
  const char* message;  // without "template: yml:"
};

// Adds the common prefix to each expected message, so "2: unexpected {{end}}" is compared as
// "template: yml:2: unexpected {{end}}". The check is an EXPECT, so the rows after a mismatch
// still run.
void expectErrors(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(parseError(c.source), std::string("template: yml:") + c.message);
  }
}

// Checks acceptance alone; the trees are examined further down. Some rows fix lenient behaviour: a
// trailing "|" is allowed, "$y = 1" makes an undeclared $y known, "$x := $x" sees its own name,
// and a variable declared in an if body is still known in the else branch. {{template "x"}} parses
// although no "x" is defined.
TEST(ParserTest, AcceptsEveryConstruct) {
  const char* const sources[] = {
      "",
      "plain text",
      "{{/* comment */}}",
      "{{.}}{{.a.b}}{{$}}{{$.a}}{{nil}}{{true}}{{1}}{{'x'}}{{\"s\"}}{{`r`}}{{1+2i}}",
      "{{.x |}}",
      "{{\"a\" | printf \"%s\"}}",
      "{{.x | len | print}}",
      "{{(.a).b}}{{$.a.b}}{{(len .).x}}{{len.x}}",
      "{{len .}}{{print len}}",
      "{{$x := 1}}{{$x}}{{$x = 2}}",
      "{{$x := $x}}",
      "{{$y = 1}}{{$y}}",
      "{{if .a}}x{{else if .b}}y{{else}}z{{end}}",
      "{{with .a}}x{{else with .b}}y{{end}}",
      "{{range .}}a{{else}}b{{end}}",
      "{{range $i, $e := .}}{{$i}}{{$e}}{{end}}",
      "{{range $i, $e = .}}{{end}}",
      "{{range $e := .}}{{$e}}{{end}}",
      "{{range .}}{{if .}}{{break}}{{end}}{{continue}}{{end}}",
      "{{template \"x\"}}{{template `x` .}}",
      "{{block \"b\" .}}body{{end}}",
      "{{define \"d\"}}{{$}}{{end}}",
      "{{if .}}{{$x := 1}}{{else}}{{$x}}{{end}}",
      "{{if $x := 1}}{{else if $y := 2}}{{$x}}{{$y}}{{else}}{{$x}}{{$y}}{{end}}",
      "{{print (1) (\"a\")}}",
      "{{$x := 1}}{{block \"b\" $x}}{{end}}",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    EXPECT_EQ(parseError(source), "");
  }
}

TEST(ParserTest, StructureErrors) {
  expectErrors({
      {"{{.x}}\n{{end}}", "2: unexpected {{end}}"},
      {"{{else}}", "1: unexpected {{else}}"},
      {"{{else\nif .x}}", "2: unexpected {{else}}"},
      {"{{if .a}}x{{else if .b}}y{{else}}z{{end}}{{end}}", "1: unexpected {{end}}"},
      {"{{if .a}}x{{else with .b}}y{{end}}", "1: unexpected <with> in input"},
      {"{{with .a}}x{{else if .b}}y{{end}}", "1: unexpected <if> in input"},
      {"{{range .a}}x{{else if .b}}y{{end}}", "1: unexpected <if> in input"},
      {"{{range .}}a{{else}}b{{else}}c{{end}}", "1: expected end; found {{else}}"},
      {"{{if 1}}a{{else}}b{{else\n}}c{{end}}", "2: expected end; found {{else}}"},
      {"{{if 1}}\nx\n", "3: unexpected EOF"},
      {"{{define \"a\"}}x", "1: unexpected EOF"},
      {"{{block \"a\" .}}x\n", "2: unexpected EOF"},
      {"{{end 1}}", "1: unexpected \"1\" in end"},
      {"{{if 1}}{{else 1}}{{end}}", "1: unexpected \"1\" in else"},
      {"{{if 1}}{{define \"a\"}}{{end}}{{end}}", "1: unexpected <define> in command"},
      {"{{define \"a\"}}{{define \"b\"}}{{end}}{{end}}", "1: unexpected <define> in command"},
      {"{{block \"b\" .}}{{define \"a\"}}{{end}}{{end}}", "1: unexpected <define> in command"},
  });
}

TEST(ParserTest, ClauseErrors) {
  expectErrors({
      {"{{template .x}}", "1: unexpected \".x\" in template clause"},
      {"{{template \"x\" |}}", "1: unexpected \"|\" in template clause"},
      {"{{template \"\\q\"}}", "1: invalid syntax"},
      {"{{define 1}}{{end}}", "1: unexpected \"1\" in define clause"},
      {"{{define \"a\" 1}}{{end}}", "1: unexpected \"1\" in define clause"},
      {"{{define \"\\q\"}}{{end}}", "1: invalid syntax"},
      // The define body's parser reports the line of its own else action.
      {"{{define \"a\"}}x{{else\n}}y\n{{end}}", "2: unexpected {{else}} in define clause"},
      {"{{define \"a\"}}x{{else\nif 1}}y{{end}}", "2: unexpected {{else}} in define clause"},
      {"{{block 1 .}}{{end}}", "1: unexpected \"1\" in block clause"},
      {"{{block \"b\"}}{{end}}", "1: missing value for block clause"},
      // The block is reported by the enclosing parser: the line of the "}}"
      // that closes the block action.
      {"{{block \"b\"\n.}}x\n{{else}}y\n{{end}}", "2: unexpected {{else}} in block clause"},
  });
}

// The else branch of a range is not part of the loop, so break is refused there. Define and block
// bodies start outside any loop, even when the block itself stands inside a range. Neither keyword
// takes an argument.
TEST(ParserTest, BreakAndContinue) {
  expectErrors({
      {"{{break}}", "1: {{break}} outside {{range}}"},
      {"{{continue\n}}", "2: {{continue}} outside {{range}}"},
      {"{{range .}}{{else}}{{break}}{{end}}", "1: {{break}} outside {{range}}"},
      {"{{range .}}{{define \"d\"}}{{end}}{{end}}", "1: unexpected <define> in command"},
      {"{{define \"d\"}}{{break}}{{end}}", "1: {{break}} outside {{range}}"},
      {"{{range .}}{{block \"b\" .}}{{continue}}{{end}}{{end}}",
       "1: {{continue}} outside {{range}}"},
      {"{{range .}}{{break 1}}{{end}}", "1: unexpected \"1\" in {{break}}"},
      {"{{range .}}{{continue .}}{{end}}", "1: unexpected <.> in {{continue}}"},
  });
}

// Stages count from 1, and the first one may be a constant, since it has nothing to receive. In
// ".x | len | 1 | nil" the error names stage 3, the first constant after a pipe. Two variables are
// allowed in range alone, and three nowhere. A missing value is reported under the name of the
// construct that wanted it, including a pair of parentheses. In two rows the line break pushes the
// reported line to that of the closing "}}" or ")".
TEST(ParserTest, PipelineErrors) {
  expectErrors({
      {"{{}}", "1: missing value for command"},
      {"{{if}}{{end}}", "1: missing value for if"},
      {"{{with\n}}{{end}}", "2: missing value for with"},
      {"{{range}}{{end}}", "1: missing value for range"},
      {"{{( )}}", "1: missing value for parenthesized pipeline"},
      {"{{print (\n)}}", "2: missing value for parenthesized pipeline"},
      {"{{.x | \"a\"}}", "1: non executable command in pipeline stage 2"},
      {"{{.x | len | 1 | nil}}", "1: non executable command in pipeline stage 3"},
      {"{{.x | .\n}}", "2: non executable command in pipeline stage 2"},
      {"{{.x | | .y}}", "1: unexpected \"|\" in command"},
      {"{{print | (1 | true)}}", "1: non executable command in pipeline stage 2"},
      {"{{$x, $y := .}}", "1: too many declarations in command"},
      {"{{if $x,\n$y := .}}{{end}}", "1: too many declarations in if"},
      {"{{range $i, $e, $f := .}}{{end}}", "1: too many declarations in range"},
      {"{{range $i, 1}}{{end}}", "1: range can only initialize variables"},
      {"{{range $i,\n1}}{{end}}", "2: range can only initialize variables"},
      {"{{range $i, }}{{end}}", "1: missing value for range"},
      {"{{print \"a\"\"b\"}}", "1: unexpected \"\\\"b\\\"\" in operand"},
      {"{{print 1 end}}", "1: unexpected <end> in operand"},
      {"{{print 1 ,}}", "1: unexpected \",\" in operand"},
      {"{{print 1,}}", "1: unexpected \",\" in operand"},
      {"{{, 1}}", "1: unexpected \",\" in command"},
      {"{{.x\"a\"}}", "1: bad character U+0022 '\"'"},
  });
}

// The first token is cut after 10 characters, its opening quote and nine letters. The second has 7
// characters but 12 bytes: nothing is cut off, yet the dots still appear, so they depend on the
// byte length while the cut counts characters.
TEST(ParserTest, LongTokensAreCutInMessages) {
  expectErrors({
      {"{{if 1}}{{else \"abcdefghijkl\"}}{{end}}", "1: unexpected \"\\\"abcdefghi\"... in else"},
      {"{{print 1`\u00e9\u00e9\u00e9\u00e9\u00e9`}}",
       "1: unexpected \"`\u00e9\u00e9\u00e9\u00e9\u00e9`\"... in operand"},
  });
}

TEST(ParserTest, OperandErrors) {
  expectErrors({
      {"{{foo}}", "1: function \"foo\" not defined"},
      {"{{print\nfoo}}", "2: function \"foo\" not defined"},
      {"{{nil.x}}", "1: unexpected . after term \"nil\""},
      {"{{true.x}}", "1: unexpected . after term \"true\""},
      {"{{'a'.b}}", "1: unexpected . after term \"'a'\""},
      {"{{..x}}", "1: unexpected . after term \".\""},
      {"{{\"s\".x}}", "1: unexpected . after term \"\\\"s\\\"\""},
      {"{{`r\n`.x.y}}", "2: unexpected . after term \"`r\\n`\""},
      {"{{089}}", "1: integer overflow: \"089\""},
      {"{{print\n1__0}}", "2: illegal number syntax: \"1__0\""},
      {"{{'ab'}}", "1: malformed character constant: 'ab'"},
      {"{{\"\\'\"}}", "1: invalid syntax"},
  });
}

// A variable that begins a pipeline is reported once the parser has looked
// past it for ":=" or "=".
TEST(ParserTest, VariableScope) {
  expectErrors({
      {"{{$x}}", "1: undefined variable \"$x\""},
      {"{{$x\n}}", "2: undefined variable \"$x\""},
      {"{{$x\n\n|\nprint}}", "3: undefined variable \"$x\""},
      {"{{print $x\n}}", "1: undefined variable \"$x\""},
      {"{{$x.a\n}}", "1: undefined variable \"$x\""},
      {"{{range $i, $e := .}}{{$i}}{{$e}}{{end}}{{$e}}", "1: undefined variable \"$e\""},
      {"{{if $x := 1}}{{end}}{{$x}}", "1: undefined variable \"$x\""},
      {"{{with 1}}{{$x := 1}}{{else}}{{$x}}{{end}}{{$x}}", "1: undefined variable \"$x\""},
      {"{{$x := 1}}{{define \"d\"}}{{$x}}{{end}}", "1: undefined variable \"$x\""},
      {"{{$x := 1}}{{block \"b\" $x}}{{$x}}{{end}}", "1: undefined variable \"$x\""},
      {"{{define \"d\"}}{{$x := 1}}{{end}}{{$x}}", "1: undefined variable \"$x\""},
      {"{{print ($x := 1)}}{{$x}}{{$y}}", "1: undefined variable \"$y\""},
  });
}

// A lexical error names the line of its own token; when the element being
// parsed started on another line, the message says where.
TEST(ParserTest, LexicalErrorsAndTheActionLine) {
  expectErrors({
      {"{{$x=1}}", "1: bad character U+003D '='"},
      {"{{.x", "1: unclosed action"},
      {"{{.x\n", "2: unclosed action started at yml:1"},
      {"a\n{{print\n\"a}}", "3: unterminated quoted string in action started at yml:2"},
      {"{{if 1}}\n{{/* x", "2: unclosed comment in action started at yml:1"},
      {"{{if 1}}{{.}}\n{{/* x", "2: unclosed comment"},
      {"{{define \"d\"}}\n{{/* x", "2: unclosed comment"},
      {"{{if 1}}{{block \"b\" .}}\n{{/* x", "2: unclosed comment"},
      {"{{if 1}}\n{{template \"x\" (1}}", "2: unclosed left paren"},
      {"{{foo\n\"a}}", "1: function \"foo\" not defined"},
  });
}

// Definitions of one name clash unless one of them is empty; the empty one
// gives way whichever comes first.
TEST(ParserTest, MultipleDefinitions) {
  expectErrors({
      {"{{define \"a\"}}x{{end}}\n{{define \"a\"}}y{{end\n}}",
       "3: template: multiple definition of template \"a\""},
      {"{{define \"b\"}}x{{end}}{{block \"b\" .}}y\n{{end}}",
       "2: template: multiple definition of template \"b\""},
      {"x{{define \"yml\"}}y{{end}}\n\n", "3: template: multiple definition of template \"yml\""},
  });

  // A source with two definitions of `name`, or a single one, and the body that must remain.
  struct Kept {
    const char* source;
    const char* name;
    const char* body;
  };
  // Empty means nothing but white space, including U+00A0, and comments. Blank text around a
  // define of "yml" therefore lets that define become the main template, and a blank define gives
  // way to real main text. An empty string is a valid name.
  const Kept cases[] = {
      {"{{define \"a\"}}{{end}}{{define \"a\"}}x{{end}}", "a", "x"},
      {"{{define \"a\"}}x{{end}}{{define \"a\"}} \n{{/* c */}}{{end}}", "a", "x"},
      {"\n\n{{define \"yml\"}}main{{end}}\n", "yml", "main"},
      {"\u00a0{{/* c */}}\n{{define \"yml\"}}main{{end}}", "yml", "main"},
      {"main{{define \"yml\"}} {{end}}", "yml", "main"},
      {"{{define \"b\"}}{{end}}{{block \"b\" .}}y{{end}}", "b", "y"},
      {"{{define \"\"}}empty name{{end}}", "", "empty name"},
  };
  for (const Kept& c : cases) {
    SCOPED_TRACE(c.source);
    const ParseResult result = parse("yml", c.source);
    ASSERT_TRUE(result.set) << *result.error;
    // canonicalOf dereferences what find() returns, so a missing name has to end the test here.
    ASSERT_NE(result.set->find(c.name), nullptr);
    EXPECT_EQ(canonicalOf(*result.set, c.name), c.body);
  }
}

TEST(ParserTest, TextOutsideDefinitionsIsTheMainTemplate) {
  const ParseResult result = parse("yml", "a{{define \"d\"}}d{{end}}b{{block \"k\" .}}k{{end}}c");
  ASSERT_TRUE(result.set) << *result.error;
  // The main text, "d" and "k". A define leaves nothing behind in the main template, while a block
  // leaves a template call with its argument, as the next line shows.
  EXPECT_EQ(result.set->definitions.size(), 3u);
  EXPECT_EQ(canonicalOf(*result.set, "yml"), "ab{{template \"k\" .}}c");
  EXPECT_EQ(canonicalOf(*result.set, "d"), "d");
  EXPECT_EQ(canonicalOf(*result.set, "k"), "k");
  EXPECT_EQ(result.set->parseName, "yml");
}

TEST(ParserTest, EmptyTextGivesAnEmptyMainTemplate) {
  const ParseResult result = parse("yml", "");
  ASSERT_TRUE(result.set);
  // Even without any text the main template is registered, so looking it up gives an empty list
  // and not a null pointer.
  ASSERT_NE(result.set->find("yml"), nullptr);
  EXPECT_TRUE(result.set->find("yml")->list.empty());
}

TEST(ParserTest, NumberAndStringLiteralsCarryTheirValues) {
  const ParseResult result = parse("yml", "{{print 0x1F 'a' \"a\\tb\" `c\r\nd` 1.5}}");
  ASSERT_TRUE(result.set) << *result.error;
  // The cast is unchecked: the source must have an ordinary action as its first element, which the
  // print call makes sure of.
  const auto& action = static_cast<const ActionNode&>(mainNode(result, 0));
  const auto& operands = action.pipeline.commands.at(0).operands;
  // The function is operand 0 and its five arguments follow. The ASSERT protects the indexing
  // below.
  ASSERT_EQ(operands.size(), 6u);
  EXPECT_EQ(operands[0].kind, OperandKind::Function);
  EXPECT_EQ(operands[0].builtin, Builtin::Print);
  EXPECT_EQ(operands[1].constant.asInt(), 31);
  EXPECT_EQ(operands[2].constant.asInt(), 97);
  EXPECT_EQ(operands[3].constant.asString(), "a\tb");
  EXPECT_EQ(operands[4].constant.asString(), "c\nd");
  // The kind is asserted before the value is read as a float, so a literal of another kind ends
  // the test here.
  ASSERT_EQ(operands[5].constant.kind(), value::ValueKind::Float);
  EXPECT_EQ(operands[5].constant.asFloat(), 1.5);
}

TEST(ParserTest, ChainsKeepTheirTerm) {
  const ParseResult result = parse("yml", "{{(len .).a.b}}{{len.c}}");
  ASSERT_TRUE(result.set) << *result.error;
  const auto& first =
      static_cast<const ActionNode&>(mainNode(result, 0)).pipeline.commands[0].operands[0];
  // `term` is dereferenced on the next line, so anything other than a chain must end the test
  // first. Both field names go into one chain on the parenthesized pipeline, not into a chain
  // within a chain.
  ASSERT_EQ(first.kind, OperandKind::Chain);
  EXPECT_EQ(first.term->kind, OperandKind::Pipeline);
  EXPECT_EQ(first.fields, (std::vector<std::string_view>{"a", "b"}));
  const auto& second =
      static_cast<const ActionNode&>(mainNode(result, 1)).pipeline.commands[0].operands[0];
  ASSERT_EQ(second.kind, OperandKind::Chain);
  EXPECT_EQ(second.term->kind, OperandKind::Function);
}

// 10000 nested parentheses pass and 10001 fail. The large stack makes sure that the fixed limit is
// what stops the parse, and not a lack of stack space. The doubled source has 20000 in total and
// passes.
TEST(ParserTest, ParenthesisDepthLimit) {
  const std::string atLimit = "{{" + repeat("(", 10000) + "1" + repeat(")", 10000) + "}}";
  EXPECT_EQ(parseErrorOnLargeStack(atLimit), "");
  const std::string pastLimit = "{{" + repeat("(", 10001) + "1" + repeat(")", 10001) + "}}";
  EXPECT_EQ(parseErrorOnLargeStack(pastLimit), "template: yml:1: max expression depth exceeded");
  // Each action counts its own parentheses.
  EXPECT_EQ(parseErrorOnLargeStack(atLimit + atLimit), "");
}

TEST(ParserTest, ControlStructuresNestWithoutLimit) {
  // Ten times the parenthesis limit, to show that control structures have no such count; the stack
  // is what bounds them.
  constexpr int kDepth = 100000;
  const std::string nested = repeat("{{if 1}}", kDepth) + "x" + repeat("{{end}}", kDepth);
  EXPECT_EQ(parseErrorOnLargeStack(nested), "");
  // 10000 "else if" branches share a single {{end}}, so a long chain must parse as well as a deep
  // nest.
  const std::string chain = "{{if 0}}" + repeat("{{else if 0}}", kDepth / 10) + "{{end}}";
  EXPECT_EQ(parseErrorOnLargeStack(chain), "");
  // Fails deep inside and drops the partial tree.
  EXPECT_EQ(parseErrorOnLargeStack(repeat("{{with 1}}", kDepth / 10)),
            "template: yml:1: unexpected EOF");
}

// Past what the stack can hold the parse fails with a message; it never
// crashes, wherever it runs.
TEST(ParserTest, NestingBeyondTheStackIsAnError) {
  // Ten times the depth accepted on the large stack, parsed here on the test's own. The source
  // without any {{end}} gives the same message and not "unexpected EOF", because the parser gives
  // up on the way down, before it reaches the end of the text.
  constexpr int kDepth = 1000000;
  const std::string nested = repeat("{{range 1}}", kDepth) + repeat("{{end}}", kDepth);
  EXPECT_EQ(parseError(nested), "template: yml:1: nesting too deep");
  EXPECT_EQ(parseError(repeat("{{if 1}}", kDepth)), "template: yml:1: nesting too deep");
}

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// A template of nothing but small actions and texts must stay within a few
// times its own size: each {{.a}} or {{1}} once cost a node, a pipeline, a
// command and an operand, some 300 to 400 bytes.
TEST(ParserTest, FieldActionsAndTextsStaySmall) {
  // Without the compact form for field actions the bound below doesn't apply, and GTEST_SKIP
  // leaves the test.
  if (!support::fast_paths::kFieldActions)
    GTEST_SKIP() << "field actions are ordinary actions here";
  constexpr std::size_t kRepeats = 50000;
  constexpr std::size_t kElements = kRepeats * 4;  // three actions and a text each
  const std::string source = repeat("{{.a}}{{.b.c}}{{1}}\n", static_cast<int>(kRepeats));
  // Bytes currently allocated through malloc. `source` is built before this reading, so its own
  // memory isn't counted.
  const std::size_t before = mallinfo2().uordblks;
  const ParseResult result = parse("yml", source);
  // Read while `result` is alive and before canonicalOf allocates its output, so the difference is
  // what the parse keeps.
  const std::size_t used = mallinfo2().uordblks - before;
  ASSERT_TRUE(result.set) << *result.error;
  // The small form must lose nothing: printing the elements gives back the source exactly.
  EXPECT_EQ(canonicalOf(*result.set, "yml"), source);
  // 200000 elements at under 20 bytes each means less than 4000000 bytes. The source has 20
  // characters per repeat, 1000000 in all, so the tree stays below four times its size.
  EXPECT_LT(used / kElements, 20u);
}
#endif

}  // namespace
}  // namespace yamlgen::tmpl
