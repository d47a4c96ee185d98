// The token stream of template texts: text and actions, trim markers,
// comments, words and terminators, number shapes, strings, every lexical
// error with its line, and how tokens show in messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "format/quote.hpp"
#include "template/scanner.hpp"

namespace yamlgen::tmpl {
namespace {

// The text of an Error token lives in the scanner, which must outlive it.
std::vector<Token> scanAll(Scanner& scanner) {
  // Tokens are gathered in order and the closing EndOfText is kept as the last element, so the
  // result is never empty and a test can index from the back to reach the token before the end.
  std::vector<Token> tokens;
  for (;;) {
    tokens.push_back(scanner.next());
    // The loop has no other way out. It relies on the scanner coming to EndOfText for broken input
    // too, which it does right after an Error token.
    if (tokens.back().kind == TokenKind::EndOfText) return tokens;
  }
}

// Gives the labels used in the expected strings. Delimiters and operators appear in their own
// spelling, so an expected stream reads much like the template it came from.
std::string_view kindName(TokenKind kind) {
  switch (kind) {
    case TokenKind::Error:
      return "Error";
    case TokenKind::EndOfText:
      return "EOF";
    case TokenKind::Text:
      return "Text";
    case TokenKind::LeftDelim:
      return "{{";
    case TokenKind::RightDelim:
      return "}}";
    case TokenKind::Space:
      return "Space";
    case TokenKind::Bool:
      return "Bool";
    case TokenKind::CharConstant:
      return "Char";
    case TokenKind::Number:
      return "Number";
    case TokenKind::Dot:
      return "Dot";
    case TokenKind::Field:
      return "Field";
    case TokenKind::Identifier:
      return "Ident";
    case TokenKind::Variable:
      return "Var";
    case TokenKind::String:
      return "String";
    case TokenKind::RawString:
      return "Raw";
    case TokenKind::Declare:
      return ":=";
    case TokenKind::Assign:
      return "=";
    case TokenKind::Pipe:
      return "|";
    case TokenKind::LeftParen:
      return "(";
    case TokenKind::RightParen:
      return ")";
    case TokenKind::Punctuation:
      return "Punct";
    // Keyword kinds such as If, Define and With share this label and are told apart by the quoted
    // text after it, as in Keyword"if". A new kind added without a case of its own would show as
    // Keyword too.
    default:
      return "Keyword";
  }
}

// Tokens as `Kind"text"`, separated by spaces; delimiters, operators and
// white space show only their kind, and the final EOF is left out.
std::string describe(std::string_view source) {
  // The scanner is a named local rather than a temporary in the loop header, because the message
  // of an Error token is stored in it and is read while the tokens are walked.
  Scanner scanner(source);
  std::string out;
  for (const Token& token : scanAll(scanner)) {
    // An empty source reaches this at once, so it is described by an empty string.
    if (token.kind == TokenKind::EndOfText) break;
    if (!out.empty()) out += ' ';
    out += kindName(token.kind);
    switch (token.kind) {
      case TokenKind::LeftDelim:
      case TokenKind::RightDelim:
      case TokenKind::Space:
      case TokenKind::Declare:
      case TokenKind::Assign:
      case TokenKind::Pipe:
      case TokenKind::LeftParen:
      case TokenKind::RightParen:
        break;
      default:
        // Quoting escapes the quotes that a string token keeps in its text, so the literal "}}" is
        // shown as String"\"}}\"". For an Error token the text is the message, not a piece of the
        // source.
        format::appendQuoted(out, token.text);
    }
  }
  return out;
}

struct StreamCase {
  // The view is made from a plain literal and would end at a NUL byte, so a case with NUL in it
  // must be given an explicit length.
  std::string_view source;
  std::string_view tokens;
};

// Failures are not fatal here, so one wrong stream does not hide the results of the cases after
// it.
void expectStreams(const std::vector<StreamCase>& cases) {
  for (const StreamCase& c : cases) {
    // Each failure is reported at the same line below, so the trace tells which case it was. The
    // source is quoted because many cases hold line feeds and control bytes.
    SCOPED_TRACE(format::quoted(c.source));
    EXPECT_EQ(describe(c.source), c.tokens);
  }
}

// In "{{a}}}" the first "}}" after the word closes the action and the third brace is left over as
// text. A line feed inside an action is plain white space, so it comes out as Space just as a
// blank does.
TEST(ScannerTest, TextAndActions) {
  expectStreams({
      {"", ""},
      {"plain text", R"(Text"plain text")"},
      {"a {{.x}} b", R"(Text"a " {{ Field".x" }} Text" b")"},
      {"{{.x}}{{.y}}", R"({{ Field".x" }} {{ Field".y" }})"},
      {"{{}}", "{{ }}"},
      // Outside actions nothing is interpreted.
      {"a}} { } \"b' `c", R"(Text"a}} { } \"b' `c")"},
      {"{{a}}}", R"({{ Ident"a" }} Text"}")"},
      // The right delimiter is looked for only between tokens.
      {R"({{"}}"}})", R"({{ String"\"}}\"" }})"},
      {"{{if\n.x\n}}", R"({{ Keyword"if" Space Field".x" Space }})"},
  });
}

// A marker is a "-" together with one white-space character on its inner side. In "{{-  .x  -}}"
// each marker takes one of its two blanks and the other remains as Space. In "{{- -}}" the left
// marker uses up the only blank, so the second "-" is scanned as a number, while "{{-  -}}" has a
// blank for both. Text that is trimmed to nothing gives no Text token at all.
TEST(ScannerTest, TrimMarkers) {
  expectStreams({
      {"a  {{- .x -}}  b", R"(Text"a" {{ Field".x" }} Text"b")"},
      {"a \t\r\n{{-\n.x\n-}}\n\r\t b", R"(Text"a" {{ Field".x" }} Text"b")"},
      {"{{- .x -}}", R"({{ Field".x" }})"},
      {"  {{- .x -}}  ", R"({{ Field".x" }})"},
      // A right marker removes blank lines up to the next action.
      {"{{.x -}}\n\n\n{{.y}}", R"({{ Field".x" }} {{ Field".y" }})"},
      // Only the four white-space characters are trimmed.
      {"a\v {{- .x -}} \fb", R"(Text"a\v" {{ Field".x" }} Text"\fb")"},
      // Further white space belongs to the action.
      {"{{-  .x  -}}", R"({{ Space Field".x" Space }})"},
      // Without the white space a "-" is no marker.
      {"{{-3}}", R"({{ Number"-3" }})"},
      {"{{-}}", R"({{ Number"-" }})"},
      {"{{- -}}", R"({{ Number"-" }})"},
      {"{{-  -}}", "{{ }}"},
      {"{{ -}}", "{{ }}"},
      {"{{3 -}}", R"({{ Number"3" }})"},
      {"{{.x-}}", R"({{ Error"bad character U+002D '-'")"},
      {"{{3-}}", R"({{ Error"bad number syntax: \"3-\"")"},
  });
}

TEST(ScannerTest, Comments) {
  expectStreams({
      {"{{/* a */}}", ""},
      {"a {{/* c */}} b", R"(Text"a " Text" b")"},
      {"a {{- /* c */ -}} b", R"(Text"a" Text"b")"},
      {"a {{-\n/* c */\n-}} b", R"(Text"a" Text"b")"},
      {"{{/* {{ }} \" ' ` \n */}}x", R"(Text"x")"},
      // White space before "/*" makes it an action, and no marker without it.
      {"{{ /* a */ }}",
       R"({{ Space Punct"/" Punct"*" Space Ident"a" Space Punct"*" Punct"/" Space }})"},
      {"{{-/**/}}", R"({{ Number"-" Punct"/" Punct"*" Punct"*" Punct"/" }})"},
      {"{{/* a */ }}", R"(Error"comment ends before closing delimiter")"},
      {"{{/* a */x}}", R"(Error"comment ends before closing delimiter")"},
      {"{{/* a", R"(Error"unclosed comment")"},
      // "/*/" does not close: the "*/" must come after the "/*".
      {"{{/*/}}", R"(Error"unclosed comment")"},
      {"a{{/* */}}{{/* */}}b", R"(Text"a" Text"b")"},
  });
}

// Words, fields and variables must be followed by a character that may end them. A colon may and
// an equals sign may not, so "$x:=1" scans while "$x=1" fails and needs blanks around the sign. A
// point ends a field and begins the next, so ".a.b" is two Field tokens. Keywords match whole
// words, which leaves "ifx" an identifier. An invalid byte is reported as U+FFFD.
TEST(ScannerTest, WordsFieldsVariablesAndTerminators) {
  expectStreams({
      {"{{block break continue define else end if nil range template with}}",
       R"({{ Keyword"block" Space Keyword"break" Space Keyword"continue" Space Keyword"define" )"
       R"(Space Keyword"else" Space Keyword"end" Space Keyword"if" Space Keyword"nil" Space )"
       R"(Keyword"range" Space Keyword"template" Space Keyword"with" }})"},
      {"{{true false foo _x x1 é ifx}}",
       R"({{ Bool"true" Space Bool"false" Space Ident"foo" Space Ident"_x" Space Ident"x1" )"
       R"(Space Ident"é" Space Ident"ifx" }})"},
      {"{{. .x ._ .x1 .é $ $x $1 $_}}",
       R"({{ Dot"." Space Field".x" Space Field"._" Space Field".x1" Space Field".é" Space )"
       R"(Var"$" Space Var"$x" Space Var"$1" Space Var"$_" }})"},
      {"{{.a.b $x.a $.a ..x}}",
       R"({{ Field".a" Field".b" Space Var"$x" Field".a" Space Var"$" Field".a" Space Dot"." Field".x" }})"},
      {"{{.x,.y|f(.z):=}}", R"({{ Field".x" Punct"," Field".y" | Ident"f" ( Field".z" ) := }})"},
      {"{{$x = 1}}", R"({{ Var"$x" Space = Space Number"1" }})"},
      {"{{$x:=1}}", R"({{ Var"$x" := Number"1" }})"},
      // A digit of another script is a word character too.
      {"{{x\u0661 .\u0661}}", "{{ Ident\"x\u0661\" Space Field\".\u0661\" }}"},
      // Literals need no terminator after them.
      {R"({{"a"b}})", R"({{ String"\"a\"" Ident"b" }})"},
      {"{{$x=1}}", R"({{ Error"bad character U+003D '='")"},
      {"{{.x\"a\"}}", R"({{ Error"bad character U+0022 '\"'")"},
      {"{{a+}}", R"({{ Error"bad character U+002B '+'")"},
      {"{{$-}}", R"({{ Error"bad character U+002D '-'")"},
      {"{{.-}}", R"({{ Error"bad character U+002D '-'")"},
      {"{{x€}}", R"({{ Error"bad character U+20AC '€'")"},
      {"{{x\xff}}", R"({{ Error"bad character U+FFFD '�'")"},
  });
}

// Parentheses are counted while an action is scanned, and the count is checked at the right
// delimiter: in "{{(1}}" the error takes the place of the RightDelim token. Messages add the
// character itself after the code point when it can be printed, so U+20AC is shown with its sign
// and U+000B is not. A stray byte 0xFF and a properly encoded U+FFFD give the same message.
TEST(ScannerTest, PunctuationAndParentheses) {
  expectStreams({
      {"{{!#%&*;<>?@[\\]^{~}}",
       R"({{ Punct"!" Punct"#" Punct"%" Punct"&" Punct"*" Punct";" Punct"<" Punct">" Punct"?" )"
       R"(Punct"@" Punct"[" Punct"\\" Punct"]" Punct"^" Punct"{" Punct"~" }})"},
      {"{{} }}", R"({{ Punct"}" Space }})"},
      {"{{((1))}}", R"({{ ( ( Number"1" ) ) }})"},
      {"{{(1}}", R"({{ ( Number"1" Error"unclosed left paren")"},
      {"{{(1 -}}", R"({{ ( Number"1" Error"unclosed left paren")"},
      {"{{1)}}", R"({{ Number"1" Error"unexpected right paren")"},
      // The count starts afresh in every action.
      {"{{(}}", R"({{ ( Error"unclosed left paren")"},
      {"{{(1)}}{{)}}", R"({{ ( Number"1" ) }} {{ Error"unexpected right paren")"},
      {"{{a :b}}", R"({{ Ident"a" Space Error"expected :=")"},
      {"{{\v}}", R"({{ Error"unrecognized character in action: U+000B")"},
      {"{{\xc2\xa0}}", R"({{ Error"unrecognized character in action: U+00A0")"},
      {"{{\x7f}}", R"({{ Error"unrecognized character in action: U+007F")"},
      {"{{\xff}}", R"({{ Error"unrecognized character in action: U+FFFD '�'")"},
      {"{{\xef\xbf\xbd}}", R"({{ Error"unrecognized character in action: U+FFFD '�'")"},
      {"{{€}}", R"({{ Error"unrecognized character in action: U+20AC '€'")"},
      {"{{", R"({{ Error"unclosed action")"},
      {"{{ .x ", R"({{ Space Field".x" Space Error"unclosed action")"},
  });
}

// The scanner settles where a number ends, not whether it has a value, so "089" and "1__0" pass. A
// bad number is quoted up to and including the first character that does not fit: "12ab" is
// reported as "12a". A sign after a number starts an imaginary part that must end in "i", so "1+2"
// is an error and "1+2i+3i" splits before the second plus. In "0x1e+2i" the "e" is a hexadecimal
// digit, not an exponent.
TEST(ScannerTest, NumberShapes) {
  expectStreams({
      {"{{1 -2 +3 .5 1. 0x1F 0o17 0b101 0755 1_000 089 1__0}}",
       R"({{ Number"1" Space Number"-2" Space Number"+3" Space Number".5" Space Number"1." Space )"
       R"(Number"0x1F" Space Number"0o17" Space Number"0b101" Space Number"0755" Space )"
       R"(Number"1_000" Space Number"089" Space Number"1__0" }})"},
      {"{{1e3 1E+3 1.5e-3_0 0x1p-2 0x1.8 0x1e3 2i 0x1p4i}}",
       R"({{ Number"1e3" Space Number"1E+3" Space Number"1.5e-3_0" Space Number"0x1p-2" Space )"
       R"(Number"0x1.8" Space Number"0x1e3" Space Number"2i" Space Number"0x1p4i" }})"},
      {"{{1+2i 1.5-2e3i -1-1i 0x1e+2i 1+i 0b1+2i}}",
       R"({{ Number"1+2i" Space Number"1.5-2e3i" Space Number"-1-1i" Space Number"0x1e+2i" )"
       R"(Space Number"1+i" Space Number"0b1+2i" }})"},
      // The shape alone decides the end: a lone sign, or a point at the very end.
      {"{{+ .}}", R"({{ Number"+" Space Dot"." }})"},
      {"{{.", R"({{ Number"." Error"unclosed action")"},
      {"{{1..2}}", R"({{ Number"1." Number".2" }})"},
      {"{{1,2}}", R"({{ Number"1" Punct"," Number"2" }})"},
      {"{{12ab}}", R"({{ Error"bad number syntax: \"12a\"")"},
      {"{{0b102}}", R"({{ Error"bad number syntax: \"0b102\"")"},
      {"{{0o8}}", R"({{ Error"bad number syntax: \"0o8\"")"},
      {"{{1é}}", R"({{ Error"bad number syntax: \"1é\"")"},
      {"{{1+2}}", R"({{ Error"bad number syntax: \"1+2\"")"},
      {"{{1+2ia}}", R"({{ Error"bad number syntax: \"1+2ia\"")"},
      {"{{1+2i+3i}}", R"({{ Number"1+2i" Number"+3i" }})"},
      {"{{3-}}", R"({{ Error"bad number syntax: \"3-\"")"},
  });
}

// Token text keeps the quotes and the escapes as written. Raw strings may run over line feeds,
// while quoted strings and character constants may not, even when a backslash stands before the
// line feed. The sources that end in a backslash check that skipping the escaped character does
// not run past the end.
TEST(ScannerTest, CharactersAndStrings) {
  expectStreams({
      {R"({{'a' '\'' '\\' "a\"b" "" `a"\`}})",
       R"({{ Char"'a'" Space Char"'\\''" Space Char"'\\\\'" Space String"\"a\\\"b\"" Space )"
       R"(String"\"\"" Space Raw"`a\"\\`" }})"},
      // Contents are checked later, when the literal is read.
      {"{{'' 'ab' \"\\q\"}}", R"({{ Char"''" Space Char"'ab'" Space String"\"\\q\"" }})"},
      {"{{`a\r\nb`}}", R"({{ Raw"`a\r\nb`" }})"},
      {"{{\"{{/*\"}}", R"({{ String"\"{{/*\"" }})"},
      {"{{\"a\nb\"}}", R"({{ Error"unterminated quoted string")"},
      {"{{\"a\\\nb\"}}", R"({{ Error"unterminated quoted string")"},
      {"{{\"a\\", R"({{ Error"unterminated quoted string")"},
      {"{{\"a", R"({{ Error"unterminated quoted string")"},
      {"{{'\n'}}", R"({{ Error"unterminated character constant")"},
      {"{{'\\", R"({{ Error"unterminated character constant")"},
      {"{{`abc}}", R"({{ Error"unterminated raw quoted string")"},
  });
}

// One faulty source with the message and the line that its error must carry.
struct LineCase {
  std::string_view source;
  std::string_view message;  // of the Error token
  // Counted from 1. It is the line the error is charged to, which need not be the line where the
  // scanner gave up.
  int line;
};

TEST(ScannerTest, ErrorLines) {
  const LineCase cases[] = {
      {"a\nb\n{{.x", "unclosed action", 3},
      {"a\nb\n{{.x\n", "unclosed action", 4},
      {"{{.x\n\n", "unclosed action", 3},
      {"{{(1\n}}", "unclosed left paren", 2},
      {"{{(1 \n-}}", "unclosed left paren", 1},  // the marker's white space begins it
      {"{{(1\n\n-}}", "unclosed left paren", 2},
      {"{{\n)}}", "unexpected right paren", 2},
      {"{{\n\n\v}}", "unrecognized character in action: U+000B", 3},
      {"{{\n:}}", "expected :=", 2},
      {"{{\n$x=1}}", "bad character U+003D '='", 2},
      {"{{\n3-\n}}", "bad number syntax: \"3-\"", 2},
      {"{{\n'a\n'}}", "unterminated character constant", 2},
      {"{{\n\"a\\\n\"}}", "unterminated quoted string", 2},
      {"{{\n`a\n\nb", "unterminated raw quoted string", 2},
      {"{{`a\nb` \v}}", "unrecognized character in action: U+000B", 2},
      {"a\n{{/* x\n\n", "unclosed comment", 2},
      {"a\n{{-\n/* x", "unclosed comment", 3},
      {"{{/* a\n */ }}", "comment ends before closing delimiter", 1},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(format::quoted(c.source));
    Scanner scanner(c.source);
    const std::vector<Token> tokens = scanAll(scanner);
    // The index below is unsigned and would wrap round if there were fewer than two tokens, so
    // this check has to be fatal.
    ASSERT_GE(tokens.size(), 2u);
    // Scanning stops at the first error, so the Error token stands directly before the final
    // EndOfText.
    const Token& error = tokens[tokens.size() - 2];
    EXPECT_EQ(error.kind, TokenKind::Error);
    EXPECT_EQ(error.text, c.message);
    EXPECT_EQ(error.line, c.line);
  }
}

TEST(ScannerTest, PositionsAndLines) {
  const std::string_view source = "a\n{{- .x\n-}}\nb{{`r\nr`}}c";
  struct Expected {
    TokenKind kind;
    std::string_view text;
    // Byte offset into the whole source, counted from 0.
    std::size_t pos;
    int line;
  };
  const Expected expected[] = {
      {TokenKind::Text, "a", 0, 1},
      {TokenKind::LeftDelim, "{{", 2, 2},
      {TokenKind::Field, ".x", 6, 2},
      {TokenKind::RightDelim, "}}", 10, 3},
      {TokenKind::Text, "b", 13, 4},
      {TokenKind::LeftDelim, "{{", 14, 4},
      {TokenKind::RawString, "`r\nr`", 16, 4},
      {TokenKind::RightDelim, "}}", 21, 5},
      {TokenKind::Text, "c", 23, 5},
      {TokenKind::EndOfText, "", 24, 5},
  };
  Scanner scanner(source);
  const std::vector<Token> tokens = scanAll(scanner);
  // Fatal, because the loop below indexes both lists by the number of tokens scanned.
  ASSERT_EQ(tokens.size(), std::size(expected));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(tokens[i].kind, expected[i].kind);
    EXPECT_EQ(tokens[i].text, expected[i].text);
    EXPECT_EQ(tokens[i].pos, expected[i].pos);
    EXPECT_EQ(tokens[i].line, expected[i].line);
  }
}

// Long texts have their line feeds counted in words; bytes that differ from
// a line feed in one bit only, or only in the high bit, must not count.
TEST(ScannerTest, LinesOfLongTexts) {
  std::string source;
  int lineFeeds = 0;
  for (int i = 0; i < 5000; ++i) {
    // Three of the eight entries are line feeds. The bytes 0x8A, 0x0B and 0x0E each differ from
    // 0x0A in a single bit: the high bit, bit 0 and bit 2.
    const char bytes[] = {'\n', '\x8a', '\x0b', '\x0e', 'a', '\n', '\n', '\x00'};
    // The term i * 7 alone would repeat every eight bytes and put each value at the same place in
    // every eight-byte word. Adding i / 13 shifts the pattern every 13 bytes: at i = 13 the index
    // is 92 % 8 = 4 instead of 3.
    const char c = bytes[(i * 7 + i / 13) % 8];
    source.push_back(c);
    lineFeeds += c == '\n';
  }
  for (const std::size_t cut :
       {source.size(), std::size_t{2047}, std::size_t{2048}, std::size_t{9}}) {
    SCOPED_TRACE(cut);
    // The appended action follows the text directly and its vertical tab is an error, so the line
    // count is seen in two more tokens. None of the bytes above is a brace, so the text cannot end
    // early.
    const std::string text = source.substr(0, cut) + "{{\v";
    const int expected = 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    Scanner scanner(text);
    EXPECT_EQ(scanner.next().line, 1);         // the text
    EXPECT_EQ(scanner.next().line, expected);  // "{{"
    EXPECT_EQ(scanner.next().line, expected);  // the error
  }
  // Checks the test data itself: without plenty of line feeds the comparisons above would prove
  // little. About three eighths of the 5000 bytes, some 1875, are expected.
  EXPECT_GT(lineFeeds, 1000);
}

TEST(ScannerTest, TextTokensPointIntoTheSource) {
  const std::string source = "abc {{- .x -}} def";
  Scanner scanner(source);
  const Token text = scanner.next();
  // Equal pointers show that the token is a view of the caller's buffer and not a copy. The left
  // marker shortens the view at its end and leaves its start alone.
  EXPECT_EQ(text.text.data(), source.data());
  EXPECT_EQ(text.text, "abc");
}

// In the first source the stray parenthesis ends the scan, so the second action never yields a
// token. Further calls of next() must be harmless and keep giving the same answer.
TEST(ScannerTest, OnlyEndOfTextFollowsAnErrorOrTheEnd) {
  for (const std::string_view source : {"{{)}} {{.x}}", "a\nb"}) {
    SCOPED_TRACE(source);
    Scanner scanner(source);
    // The empty body is intended: the condition itself reads the tokens up to and including the
    // first EndOfText.
    while (scanner.next().kind != TokenKind::EndOfText) {
    }
    for (int i = 0; i < 3; ++i) {
      const Token token = scanner.next();
      EXPECT_EQ(token.kind, TokenKind::EndOfText);
      // The end is placed at the full length even after an early error: the first source fails at
      // offset 2 but reports 12 here.
      EXPECT_EQ(token.pos, source.size());
      EXPECT_EQ(token.line, source == "a\nb" ? 2 : 1);
    }
  }
}

// Keywords and the dot are shown in angle brackets, an error as its bare message, and the other
// kinds here quoted. Quoted text longer than ten bytes is cut to ten characters and followed by
// dots. Six "é" are twelve bytes but only six characters, so they appear whole and still get the
// dots. Each invalid byte counts as one character.
TEST(TokenTest, DisplayForm) {
  const struct {
    Token token;
    std::string_view shown;
  } cases[] = {
      {{TokenKind::If, "if"}, "<if>"},
      {{TokenKind::Nil, "nil"}, "<nil>"},
      {{TokenKind::Define, "define"}, "<define>"},
      {{TokenKind::Dot, "."}, "<.>"},
      {{TokenKind::Error, "unclosed action"}, "unclosed action"},
      {{TokenKind::Bool, "true"}, R"("true")"},
      {{TokenKind::RightDelim, "}}"}, R"("}}")"},
      {{TokenKind::String, "\"a\tb\""}, R"("\"a\tb\"")"},
      {{TokenKind::Text, "0123456789"}, R"("0123456789")"},
      {{TokenKind::Text, "0123456789A"}, R"("0123456789"...)"},
      // Bytes decide whether to cut, characters where.
      {{TokenKind::Text, "éééééé"}, R"("éééééé"...)"},
      {{TokenKind::Text, "ééééé"}, R"("ééééé")"},
      {{TokenKind::Text, "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"},
       R"("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff"...)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(displayForm(c.token), c.shown);
  }
  EXPECT_TRUE(isKeyword(TokenKind::Block));
  EXPECT_TRUE(isKeyword(TokenKind::With));
  // The dot shares the angle brackets of the keywords in messages but is not one of them.
  EXPECT_FALSE(isKeyword(TokenKind::Dot));
  EXPECT_FALSE(isKeyword(TokenKind::Bool));
}

}  // namespace
}  // namespace yamlgen::tmpl
