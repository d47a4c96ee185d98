// html, js and urlquery escaping and how their operands are joined first.

#include "format/escape.hpp"

#include <string>
#include <vector>

#include "format_test_support.hpp"

namespace yamlgen::format::testing {
namespace {

using Escaper = void (*)(std::string&, std::span<const Value>);

// Runs the html, js and urlquery escapers on small operand lists and compares the text they append
// with literal expectations. The operands are first joined into one text, a rule pinned through
// appendEscapeInput and then spot-checked through the escapers. The helper starts from an empty
// string because escapers append to their output.
std::string escaped(Escaper escape, const std::vector<Value>& operands) {
  std::string out;
  escape(out, operands);
  return out;
}

// Nil and missing count as strings for spacing: 1, nil, 2 gives "1<no value>2" without spaces. Nil
// inside a list stays <nil>.
TEST(EscapeInput, JoinsLikePrintWithNilAsNoValue) {
  const struct {
    std::vector<Value> operands;
    std::string_view expected;
  } cases[] = {
      {{S("a b")}, "a b"},
      {{I(1), I(2)}, "1 2"},
      {{S("a"), I(1)}, "a1"},
      {{Nil()}, "<no value>"},
      {{Value::missing(), I(1)}, "<no value>1"},
      {{I(1), Nil(), I(2)}, "1<no value>2"},
      {{L({I(1), Nil()})}, "[1 <nil>]"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    appendEscapeInput(out, c.operands);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(Escape, Html) {
  EXPECT_EQ(escaped(appendHtmlEscaped, {S("<a href=\"x\">")}), "&lt;a href=&#34;x&#34;&gt;");
  EXPECT_EQ(escaped(appendHtmlEscaped, {S("it's & \xff")}), "it&#39;s &amp; \xff");
  // NUL becomes U+FFFD. The expected literal is split because the hex escape would otherwise take
  // b as another digit.
  EXPECT_EQ(escaped(appendHtmlEscaped, {S(std::string_view("a\0b", 3))}),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(escaped(appendHtmlEscaped, {Nil()}), "&lt;no value&gt;");
  EXPECT_EQ(escaped(appendHtmlEscaped, {I(1), I(2)}), "1 2");
  EXPECT_EQ(escaped(appendHtmlEscaped, {S("a"), I(1)}), "a1");
}

TEST(Escape, Js) {
  const struct {
    std::string_view text;
    std::string_view expected;
  } cases[] = {
      {"it's <b>", R"(it\'s \u003Cb\u003E)"},
      {"a\\b\"c", R"(a\\b\"c)"},
      {"&=", R"(\u0026\u003D)"},
      {"line\nnext\t\x1f", R"(line\u000Anext\u0009\u001F)"},
      {"\x7f", "\x7f"},
      {"é中😀", "é中😀"},
      {"\xe2\x80\xa8", R"(\u2028)"},
      {"\xc2\xa0\xe3\x80\x80", R"(\u00A0\u3000)"},
      {"\xc2\x85\xef\xbb\xbf\xe2\x80\x8b", R"(\u0085\uFEFF\u200B)"},
      {"\xf3\xa0\x80\x81", R"(\uE0001)"},
      {"a\xffz\xe2\x82", "a\xffz\xe2\x82"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    appendJsEscaped(out, c.text);
    EXPECT_EQ(out, c.expected);
  }
  EXPECT_EQ(escaped(appendJsEscaped, {Nil()}), R"(\u003Cno value\u003E)");
}

TEST(Escape, UrlQuery) {
  EXPECT_EQ(escaped(appendUrlQueryEscaped, {S("a b&c=d/é")}), "a+b%26c%3Dd%2F%C3%A9");
  EXPECT_EQ(escaped(appendUrlQueryEscaped, {S("AZaz09-._~")}), "AZaz09-._~");
  // Escaping works byte by byte, so even the invalid byte ff gives %FF. A literal + must become
  // %2B because + stands for a space.
  EXPECT_EQ(escaped(appendUrlQueryEscaped, {S("+%\n\xff")}), "%2B%25%0A%FF");
  EXPECT_EQ(escaped(appendUrlQueryEscaped, {}), "");
  EXPECT_EQ(escaped(appendUrlQueryEscaped, {Nil()}), "%3Cno+value%3E");
  EXPECT_EQ(escaped(appendUrlQueryEscaped, {F(1.5), T(true)}), "1.5+true");
}

}  // namespace
}  // namespace yamlgen::format::testing
