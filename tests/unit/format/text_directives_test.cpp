// String, List and Map operands, the literal-syntax forms, and the verbs T and p.

#include <cstdio>

#include "format_test_support.hpp"

namespace yamlgen::format::testing {
namespace {

// Covers the printf verbs on strings, lists and maps, then the verbs T and p, through expectPrintf
// tables. Lists and maps hand a directive with its flags and width down to their elements, so much
// of their expected text is scalar behaviour repeated inside brackets. A verb that does not suit
// one element is reported in that element's place, and the rest still prints. Precision cuts plain
// strings by character: %.2s of "é€x" keeps "é€".
TEST(StringDirectives, PlainAndCut) {
  expectPrintf({
      {"%s", {S("abc")}, "abc"},
      {"%v", {S("abc")}, "abc"},
      {"%.2s", {S("abc")}, "ab"},
      {"%.0s|", {S("abc")}, "|"},
      {"%.9s", {S("abc")}, "abc"},
      {"%.2s", {S("é€x")}, "é€"},
      {"%.1s", {S("\xff\xfe")}, "\xff"},
      {"%5s.", {S("ab")}, "   ab."},
      {"%-5s.", {S("ab")}, "ab   ."},
      {"%05s", {S("ab")}, "000ab"},
      {"%3s", {S("")}, "   "},
      {"%s", {S("a\xffz")}, "a\xffz"},
      {"%d", {S("1")}, "%!d(string=1)"},
      {"%5d", {S("ab")}, "%!d(string=   ab)"},
      {"%#d", {S("ab")}, "%!d(string=ab)"},
  });
}

// Precision cuts before quoting and width pads after it: %.2q of abc quotes ab, and %7q of ab adds
// three spaces to four characters. The # flag asks for backquotes and falls back to double quotes
// when the text does not allow them. Inside backquotes + has no effect, so é stays.
TEST(StringDirectives, Quoted) {
  expectPrintf({
      {"%q", {S("é")}, "\"é\""},
      {"%+q", {S("é")}, "\"\\u00e9\""},
      {"%q", {S("\t\n")}, "\"\\t\\n\""},
      {"%q", {S("a\xffz")}, "\"a\\xffz\""},
      {"%q", {S("\xc2\xa0")}, "\"\\u00a0\""},
      {"%q", {S("say \"hi\"\\")}, "\"say \\\"hi\\\"\\\\\""},
      {"%#q", {S("abc")}, "`abc`"},
      {"%#q", {S("a`b")}, "\"a`b\""},
      {"%#q", {S("a\nb")}, "\"a\\nb\""},
      {"%#q", {S("a\tb")}, "`a\tb`"},
      {"%#+q", {S("é")}, "`é`"},
      {"%.2q", {S("abc")}, "\"ab\""},
      {"%7q", {S("ab")}, "   \"ab\""},
      {"%-7q|", {S("ab")}, "\"ab\"   |"},
      {"%07q", {S("ab")}, "000\"ab\""},
      // Width counts the characters of the quoted form.
      {"%5q", {S("é")}, "  \"é\""},
      {"%#v", {S("abc")}, "\"abc\""},
      {"%#+v", {S("é")}, "\"é\""},
      {"%#.1v", {S("abc")}, "\"a\""},
      {"%#6v", {S("a")}, "   \"a\""},
  });
}

// Precision counts bytes here, not characters: %.3x of "€x" keeps e2 82 ac, which is the € alone.
// With the space flag the 0x prefix is repeated for each byte; without it, it stands once in
// front.
TEST(StringDirectives, Hexadecimal) {
  expectPrintf({
      {"%x", {S("jz")}, "6a7a"},
      {"%X", {S("jz")}, "6A7A"},
      {"% x", {S("hi")}, "68 69"},
      {"%#x", {S("a")}, "0x61"},
      {"%#x", {S("hi")}, "0x6869"},
      {"% #x", {S("hi")}, "0x68 0x69"},
      {"% #X", {S("hi")}, "0X68 0X69"},
      {"%.1x", {S("hi")}, "68"},
      {"%.3x", {S("€x")}, "e282ac"},
      {"%x", {S("")}, ""},
      {"%4x|", {S("")}, "    |"},
      {"%6x", {S("a")}, "    61"},
      {"%-6x|", {S("a")}, "61    |"},
      {"%06x", {S("a")}, "000061"},
      {"%x", {S("\xff")}, "ff"},
  });
}

// Width pads the elements, not the brackets, so an empty list stays "[]" under %5v. Nil inside a
// list prints as plain <nil> under %d, where a nil operand of its own gives an error form. The
// unknown verb w is reported once for the whole list, not per element.
TEST(ListDirectives, VerbReachesEveryElement) {
  expectPrintf({
      {"%v", {L({F(1), S("a"), Nil(), L({T(true)})})}, "[1 a <nil> [true]]"},
      {"%5v", {L({F(1), Nil()})}, "[    1 <nil>]"},
      {"%-4v.", {L({S("a"), S("b")})}, "[a    b   ]."},
      {"%x", {L({S("hi"), S("a")})}, "[6869 61]"},
      {"%d", {L({F(1), F(2)})}, "[%!d(float64=1) %!d(float64=2)]"},
      {"%q", {L({S("a"), F(1.5)})}, "[\"a\" %!q(float64=1.5)]"},
      {"%d", {L({Nil(), T(true)})}, "[<nil> %!d(bool=true)]"},
      {"%v", {L({})}, "[]"},
      {"%5v", {L({})}, "[]"},
      {"%.1f", {L({F(1), I(2)})}, "[1.0 %!f(int=2)]"},
      {"%03d", {L({I(1), L({I(2)})})}, "[001 [002]]"},
      {"%w", {L({I(1), I(2)})}, "%!w([]interface {}=[1 2])"},
      {"%#w", {L({I(1)})}, "%!w([]interface {}=[]interface {}{1})"},
  });
}

// A byte is written in hex, 97 as 0x61, which keeps it apart from an int. Width pads the 1 under
// %#3v.
TEST(ListDirectives, LiteralSyntax) {
  expectPrintf({
      {"%#v", {L({F(1), T(true), Nil()})}, "[]interface {}{1, true, interface {}(nil)}"},
      {"%#v", {L({})}, "[]interface {}{}"},
      {"%#v", {L({S("a"), B(97), L({I(1)})})}, "[]interface {}{\"a\", 0x61, []interface {}{1}}"},
      {"%#3v", {L({I(1), Nil()})}, "[]interface {}{  1, interface {}(nil)}"},
  });
}

// Keys get the directive as well, so %d reports the string key and the real value separately. Keys
// sort as text: "10" comes before "9", and "B" before "a".
TEST(MapDirectives, KeysAndValues) {
  const Value ab = M({{"b", F(2)}, {"a", S("x")}});
  expectPrintf({
      {"%v", {ab}, "map[a:x b:2]"},
      {"%d", {M({{"a", F(1)}})}, "map[%!d(string=a):%!d(float64=1)]"},
      {"%3v", {M({{"a", F(1)}})}, "map[  a:  1]"},
      {"%q", {ab}, "map[\"a\":\"x\" \"b\":%!q(float64=2)]"},
      {"%x", {M({{"k", S("v")}})}, "map[6b:76]"},
      {"%v", {M({{"n", Nil()}})}, "map[n:<nil>]"},
      {"%v", {M({})}, "map[]"},
      {"%v", {Value::absentMap()}, "map[]"},
      {"%s", {Value::absentMap()}, "map[]"},
      {"%v",
       {M({{"b", I(1)}, {"a", I(2)}, {"B", I(3)}, {"10", I(4)}, {"9", I(5)}})},
       "map[10:4 9:5 B:3 a:2 b:1]"},
      {"%v",
       {M({{"l", L({F(1), Nil()})}, {"m", M({{"z", L({})}})}})},
       "map[l:[1 <nil>] m:map[z:[]]]"},
  });
}

// An absent map and an empty one both print as map[] under %v; here (nil) and {} tell them apart.
TEST(MapDirectives, LiteralSyntax) {
  expectPrintf({
      {"%#v", {M({{"b", F(2)}, {"a", F(1)}})}, "map[string]interface {}{\"a\":1, \"b\":2}"},
      {"%#v", {M({{"n", Nil()}})}, "map[string]interface {}{\"n\":interface {}(nil)}"},
      {"%#v", {M({})}, "map[string]interface {}{}"},
      {"%#v", {Value::absentMap()}, "map[string]interface {}(nil)"},
      {"%#v", {L({Value::absentMap()})}, "[]interface {}{map[string]interface {}(nil)}"},
  });
}

// The name is treated like a string, so %.3T cuts float64 to flo. For nil the precision is ignored
// but the width still applies.
TEST(TypeDirective, NamesEveryKind) {
  expectPrintf({
      {"%T", {M({{"a", F(1)}})}, "map[string]interface {}"},
      {"%T", {Value::absentMap()}, "map[string]interface {}"},
      {"%T", {L({F(1)})}, "[]interface {}"},
      {"%T", {S("abc")}, "string"},
      {"%T", {I(1)}, "int"},
      {"%T", {F(1)}, "float64"},
      {"%T", {T(true)}, "bool"},
      {"%.3T", {F(1.5)}, "flo"},
      {"%8T|", {I(1)}, "     int|"},
      {"%08T", {I(1)}, "00000int"},
      {"%T", {Nil()}, "<nil>"},
      {"%.2T", {Nil()}, "<nil>"},
      {"%7T", {Nil()}, "  <nil>"},
  });
}

// With zero padding the width covers the digits alone: %05p of an absent map gives 0x and five
// zeros, seven characters, while %5p pads to five in all.
TEST(PointerDirective, ListsAndMapsOnly) {
  const Value list = L({I(1)});
  const Value map = M({{"a", I(1)}});
  char hex[32];
  // The address changes between runs, so the expected text is built from the list's identity. The
  // table holds copies of the list, so a match also requires copies to keep that identity.
  std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(list.identity()));
  expectPrintf({
      {"%p", {list}, std::string("0x") + hex},
      {"%#p", {list}, hex},
      {"%p", {Value::absentMap()}, "0x0"},
      {"%#p", {Value::absentMap()}, "0"},
      {"%5p|", {Value::absentMap()}, "  0x0|"},
      {"%-5p|", {Value::absentMap()}, "0x0  |"},
      {"%05p", {Value::absentMap()}, "0x00000"},
      {"%.3p", {Value::absentMap()}, "0x000"},
      {"%p", {F(1.5)}, "%!p(float64=1.5)"},
      {"%p", {S("a")}, "%!p(string=a)"},
      {"%p", {Nil()}, "%!p(<nil>)"},
  });
  // For a map that is present, the test asks only that printing it twice agrees and that the
  // result differs from an absent map's 0x0.
  EXPECT_EQ(formatted("%p", {map}), formatted("%p", {map}));
  EXPECT_NE(formatted("%p", {map}), "0x0");
}

}  // namespace
}  // namespace yamlgen::format::testing
