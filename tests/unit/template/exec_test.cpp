// Executing templates: what each element writes, field names on every kind of
// value, variables and their scopes, control structures, template calls,
// function calls, and the exact message of each execution error.

#include <gtest/gtest.h>

#include <cstdint>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <pthread.h>
#endif

#include "exec_test_support.hpp"

namespace yamlgen::tmpl::testing {
namespace {

// Shared data that the rows depend on in detail. `num` builds floats, so `.n` is float64 3 and not
// an int, which decides several messages below. `.a` is present but null, while rows use `.zz` as
// a key that is absent, so adding a "zz" entry would change their meaning. The entries of `m` are
// given out of order so that sorted output can be told from insertion order.
const Value kData = map({
    {"a", null()},
    {"s", str("x")},
    {"n", num(3)},
    {"port", num(8080)},
    {"big", num(1000000)},
    {"list", list({str("a"), str("b"), str("c")})},
    {"nums", list({num(1), null(), num(2)})},
    {"empty", list({})},
    {"m", map({{"b", num(1)}, {"B", num(2)}, {"a", num(3)}})},
    {"nested", map({{"inner", map({{"k", str("v")}})}})},
    {"emptymap", map({})},
});

TEST(ExecTest, WritesValuesInTheirDefaultForm) {
  // Null and absent fields print alike but differ one step further: `.zz.b.c` goes on through
  // nothing to "<no value>", while `.a.b` fails with a nil pointer message. The type named also
  // depends on the route to the value: a field taken straight off `.s` reports interface {}, but
  // once `with` or a variable holds the same string, the message says string. In rows with an
  // error, `expectAll` compares only the message, not the output column.
  expectAll(
      {
          {"text only", "text only"},
          {"{{.s}}|{{.port}}|{{.big}}|{{.list}}|{{.m}}", "x|8080|1e+06|[a b c]|map[B:2 a:3 b:1]"},
          {"{{.nums}}", "[1 <nil> 2]"},
          {"{{.a}}|{{.zz}}|{{.zz.b.c}}", "<no value>|<no value>|<no value>"},
          {"{{print .a}}", "<nil>"},
          {"{{.nested.inner.k}}", "v"},
          {"{{.a}}|{{.a.b}}", "<no value>|", "nil pointer evaluating interface {}.b"},
          {"{{.s.b}}", "", "can't evaluate field b in type interface {}"},
          {"{{with .s}}{{.b}}{{end}}", "", "can't evaluate field b in type string"},
          {"{{$v := .s}}{{$v.b}}", "", "can't evaluate field b in type string"},
          {"{{range .list}}{{.b}}{{end}}", "", "can't evaluate field b in type interface {}"},
          {"{{(.n).b}}", "", "can't evaluate field b in type float64"},
          {"{{.m.b 1}}", "", "b is not a method but has arguments"},
          {"{{.m.zz 1}}", "", "zz is not a method but has arguments"},
          {"{{1 | .m.b}}", "", "b is not a method but has arguments"},
          {"{{.zz.b 1}}", "<no value>"},
          {"{{.m.b.c 1}}", "", "can't evaluate field c in type interface {}"},
      },
      kData);
  // Keys come out in byte order, so "B" (66) stands before "a" (97) and "b" (98), whatever order
  // the map was built in.
  expectAll({{"{{.}}", "map[B:map[] a:map[] b:map[]]"}},
            map({{"b", map({})}, {"B", map({})}, {"a", map({})}}));
}

// Whole numbers below a million take a shorter road to the output than others.
TEST(ExecTest, WritesFloatsInTheirDefaultForm) {
  // The values sit on both sides of the limit and on both signs: 999999 prints in full, 1e6 turns
  // into 1e+06. Negative zero is whole and small, yet has to keep its sign, and 123456.5 shows
  // that a fraction below the limit does not force an exponent.
  const Value floats =
      list({num(0), num(-0.0), num(7), num(-42), num(999999), num(-999999), num(1e6), num(-1e6),
            num(0.5), num(123456.5), num(1e21), num(4294967296.0)});
  expectAll({{"{{range .}}{{.}} {{end}}",
              "0 -0 7 -42 999999 -999999 1e+06 -1e+06 0.5 123456.5 1e+21 4.294967296e+09 "}},
            floats);
}

// An absent map must act like an empty one in four ways: a field lookup finds nothing, printing
// gives map[], `range` takes its else branch and `len` is 0.
TEST(ExecTest, AbsentVarsBehaveAsAnEmptyMap) {
  expectAll({{"{{.x}}|{{.}}|{{range .}}a{{else}}b{{end}}|{{len .}}", "<no value>|map[]|b|0"}},
            Value::absentMap());
}

TEST(ExecTest, DotOfCalledTemplates) {
  // Inside a called template "$" is the argument of the call, hence "55". A call without an
  // argument leaves both "$" and dot without a value. The literal 5 is an int, so the error names
  // int, where numbers from the data would give float64.
  expectAll({
      {R"({{define "t"}}{{$}}{{.}}{{end}}{{template "t" 5}}|{{template "t"}})",
       "55|<no value><no value>"},
      {R"({{define "t"}}{{.x}}{{end}}{{template "t" 5}})", "",
       "can't evaluate field x in type int"},
  });
}

TEST(ExecTest, TruthDecidesIfAndWith) {
  // False are zero of any numeric kind tried here (also -0.0 and 0i), the empty string, empty
  // lists and maps, null and absent values. Strings are judged by length alone, so "0" and " " are
  // true, and `.nums` is true because it has elements, though one is null. A variable declared by
  // `with` stays visible in its else branch, where it holds the value that failed the test.
  expectAll(
      {
          {"{{if 0.0}}a{{else}}b{{end}}{{if \"\"}}a{{else}}b{{end}}{{if .empty}}a{{else}}b{{end}}",
           "bbb"},
          {"{{if \"0\"}}a{{end}}{{if \" \"}}b{{end}}{{if .list}}c{{end}}{{if .m}}d{{end}}", "abcd"},
          {"{{if .emptymap}}a{{else}}b{{end}}{{if .a}}a{{else}}b{{end}}{{if .zz}}a{{else}}b{{end}}",
           "bbb"},
          {"{{if 0i}}a{{else}}b{{end}}{{if 1i}}c{{end}}{{if -0.0}}a{{else}}d{{end}}", "bcd"},
          {"{{if .m.b}}a{{end}}{{if .zz.y}}b{{else}}c{{end}}{{if .nums}}d{{end}}{{if .n}}e{{end}}",
           "acde"},
          {"{{if false}}a{{else if .zz}}b{{else if .s}}c{{else}}d{{end}}", "c"},
          {"{{with .zz}}a{{else with .s}}{{.}}{{end}}", "x"},
          {"{{with $v := .n}}{{$v}}{{.}}{{else}}{{$v}}{{end}}", "33"},
          {"{{with $v := .zz}}{{.}}{{else}}{{$v}}{{end}}", "<no value>"},
          {"{{with .nums}}{{index . 1}}{{end}}", "<no value>"},
      },
      kData);
}

TEST(ExecTest, VariablesAndTheirScopes) {
  // `:=` makes a new variable that ends with its block, `=` changes the one already in scope: the
  // first row prints the inner 2 and then the outer 1, the second prints 2 twice. A `range` that
  // assigns with `=` leaves the last element behind, or the list itself when it is empty, hence
  // "[]". In the row giving "7873", "t" prints its redeclared 7, "u" prints its own 8, "t" still
  // has 7, and the caller's `$.n` is 3.
  expectAll(
      {
          {"{{$x := 1}}{{if true}}{{$x := 2}}{{$x}}{{end}}{{$x}}", "21"},
          {"{{$x := 1}}{{if true}}{{$x = 2}}{{$x}}{{end}}{{$x}}", "22"},
          {"{{$x := 1}}{{with $x := 2}}{{$x}}{{end}}{{$x}}", "21"},
          {"{{$last := \"\"}}{{range .list}}{{$last = .}}{{end}}{{$last}}", "c"},
          {"{{$x := 0}}{{range $x = .empty}}{{end}}{{$x}}", "[]"},
          {"{{$x := 0}}{{range $x = .list}}{{end}}{{$x}}", "c"},
          {"{{$i := 0}}{{$e := 0}}{{range $i, $e = .list}}{{end}}{{$i}}{{$e}}", "2c"},
          {"{{$.n}}{{with 5}}{{$.n}}{{.}}{{end}}", "335"},
          {"{{$x := .a}}{{$x = 2}}{{$x}}", "2"},
          {"{{$x := 1}}{{$x}}{{$x := 2}}{{$x}}", "12"},
          {"{{define \"t\"}}{{$x := 2}}{{$x}}{{end}}{{$x := 1}}{{template \"t\"}}{{$x}}", "21"},
          {"{{range $i, $x := .list}}{{$x := $i}}{{$x}}{{end}}{{$x := 7}}{{$x}}", "0127"},
          // A called template's "$" starts as its dot, is its own, and ends with it.
          {R"({{define "t"}}{{$ = 7}}{{$}}{{.}}{{end}}{{template "t" 5}}{{$.n}})", "753"},
          {R"({{define "t"}}{{$ := 7}}{{$}}{{template "u" 8}}{{$}}{{end}})"
           R"({{define "u"}}{{$}}{{end}}{{template "t" 5}}{{$.n}})",
           "7873"},
          {R"({{define "t"}}{{if true}}{{$ = 9}}{{end}}{{$}}{{end}}{{$ := 1}}{{template "t" 5}}{{$}})",
           "91"},
      },
      kData);
  expectAll({{"{{$}}", "map[a:1]"}}, map({{"a", num(1)}}));
  // These templates parse, and the undefined name is reported only when the run reaches it. An
  // else branch does not see variables declared in the body it replaces: `$w`, which belongs to
  // the `with` itself, can still be read there, but `$z` cannot.
  expectAll({
      {"{{$y = 1}}", "", "undefined variable: $y"},
      {"{{if false}}{{$z := 1}}{{else}}{{$z}}{{end}}", "", "undefined variable: $z"},
      {"{{range .zz}}{{$z := 1}}{{else}}{{$z}}{{end}}", "", "undefined variable: $z"},
      {"{{with $w := 0}}{{$z := 1}}{{else}}{{$w}}{{$z}}{{end}}", "0", "undefined variable: $z"},
      {"{{$x := 1}}{{$x 2}}", "", "can't give argument to non-function $x"},
  });
}

TEST(ExecTest, RangeOverEveryKind) {
  // With one variable `range` hands over the element, with two the index or key comes first, and
  // dot is set either way. An integer n counts from 0 to n - 1 in its own type, so the byte 3
  // gives three uint8 values, and zero or less takes the else branch. `break` ends only the
  // innermost loop. A `continue` in the else of an inner `range` acts on the outer loop, so the
  // "x" after it is skipped.
  expectAll(
      {
          {"{{range $i, $e := .list}}{{$i}}={{$e}} {{end}}", "0=a 1=b 2=c "},
          {"{{range $e := .list}}{{$e}}{{.}}{{end}}", "aabbcc"},
          {"{{range $k, $v := .m}}{{$k}}{{$v}}{{end}}", "B2a3b1"},
          {"{{range .m}}{{.}}{{end}}", "231"},
          {"{{range 3}}{{.}}{{end}}|{{range $i := 2}}{{$i}}{{end}}", "012|01"},
          {"{{range 0}}x{{else}}none{{end}}|{{range -2}}x{{else}}neg{{end}}", "none|neg"},
          {"{{range index \"\\x03\" 0}}{{printf \"%T\" .}}{{end}}", "uint8uint8uint8"},
          {"{{range .zz}}x{{else}}y{{end}}{{range .empty}}x{{else}}e{{end}}", "ye"},
          {"{{range .emptymap}}x{{else}}m{{end}}", "m"},
          {"{{range .nums}}{{.}},{{end}}", "1,<no value>,2,"},
          {"{{range .list}}{{if eq . \"b\"}}{{break}}{{end}}{{.}}{{end}}", "a"},
          {"{{range .list}}{{if eq . \"b\"}}{{continue}}{{end}}{{.}}{{end}}", "ac"},
          {"{{range .list}}{{range $.list}}{{break}}{{end}}{{.}}{{end}}", "abc"},
          {"{{range .list}}{{range $.empty}}{{else}}{{continue}}{{end}}x{{end}}|", "|"},
          {"{{range $i, $e := .list}}{{$x := $i}}{{end}}{{range .list}}{{end}}done", "done"},
      },
      kData);
  // Only integers can be counted over: `.n` is the float 3 and fails although it is whole, while
  // the literal 3 works above. Asking for two variables over an integer is an error even for 0,
  // where no pass would be made.
  expectAll(
      {
          {"{{range .n}}{{end}}", "", "range can't iterate over 3"},
          {"{{range \"abc\"}}{{end}}", "", "range can't iterate over abc"},
          {"{{range true}}{{end}}", "", "range can't iterate over true"},
          {"{{range 1.5}}{{end}}", "", "range can't iterate over 1.5"},
          {"{{range 2i}}{{end}}", "", "range can't iterate over (0+2i)"},
          {"{{range $i, $v := 3}}{{end}}", "",
           "can't use 3 to iterate over more than one variable"},
          {"{{range $i, $v := 0}}{{end}}", "",
           "can't use 0 to iterate over more than one variable"},
      },
      kData);
}

TEST(ExecTest, Literals) {
  // In 0x1E the E is a hex digit, giving 30, while the p in 0x1p4 is an exponent and makes a
  // float: 1 * 2^4 = 16. The int 1000000 prints in full, unlike the float of that size. The
  // largest int is 9223372036854775807 (2^63 - 1); one more overflows, and so does 2^64 - 1,
  // although it would fit an unsigned type.
  expectAll({
      {"{{0x10}} {{1e3}} {{'a'}} {{0x1E}} {{8080.0}} {{1000000}} {{-0}} {{0o17}} {{1_000}}",
       "16 1000 97 30 8080 1000000 0 15 1000"},
      {"{{1+2i}} {{-2i}} {{0i}} {{1+0i}} {{0x1p4}} {{.5}}", "(1+2i) (0-2i) (0+0i) (1+0i) 16 0.5"},
      {"{{printf \"%T %T %T %T %T\" 1 1.0 'a' 0x1p4 2i}}", "int float64 int float64 complex128"},
      {"{{true}}{{false}}{{\"s\"}}{{`raw`}}", "truefalsesraw"},
      {"{{9223372036854775807}}", "9223372036854775807"},
      {"{{9223372036854775808}}", "", "9223372036854775808 overflows int"},
      {"{{18446744073709551615}}", "", "18446744073709551615 overflows int"},
      {"{{nil}}", "", "nil is not a command"},
      {"{{1 2}}", "", "can't give argument to non-function 1"},
      {"{{. 2}}", "", "can't give argument to non-function ."},
      {"{{(1) 2}}", "", "can't give argument to non-function 1"},
      {"{{1 | (print 2)}}", "", "can't give argument to non-function print 2"},
  });
}

TEST(ExecTest, FunctionCallMechanics) {
  // `and` and `or` stop at the argument that decides and return it unchanged, so `index .list 99`
  // is not evaluated after the 0. A piped value becomes the last argument: `0 | or ""` means `or
  // "" 0` and gives 0. `print` puts a space between two operands only when neither is a string,
  // hence "3x" but "<nil> <nil> <nil>".
  expectAll(
      {
          {"{{and 1 0 (index .list 99)}}|{{or \"\" \"b\"}}|{{and 1 \"x\"}}|{{\"v\" | and 1}}",
           "0|b|x|v"},
          {"{{or 0 \"\"}}|{{\"v\" | or 1}}|{{0 | or \"\"}}|{{and .zz}}|{{or .a}}",
           "|1|0|<no value>|<no value>"},
          {"{{and (index .list 0) 2}}|{{or .nums}}", "2|[1 <nil> 2]"},
          {"{{\"%d\" | printf}}|{{3 | printf \"%d\"}}|{{.s | printf \"%s-%s\" \"a\"}}",
           "%!d(MISSING)|3|a-x"},
          {"{{len .list | print}}|{{.zz | print}}|{{print nil .zz .a}}",
           "3|<nil>|<nil> <nil> <nil>"},
          {"{{printf .s}}|{{range .list}}{{printf .}}{{end}}", "x|abc"},
          {"{{print (len .list) .s}}", "3x"},
          {"{{len .list | printf \"%d-%d\" 1}}", "1-3"},
          // Operands that are dot, literals, variables and field paths are
          // read in place; nothing of them shows as the nil operand.
          {"{{$m := .}}{{printf \"%v|%s|%v|%v|%v|%d|%T\" .s $m.s .zz.y .a nil 7 $m.m.a}}",
           "x|x|<nil>|<nil>|<nil>|7|float64"},
          {"{{range $i, $e := .list}}{{printf \"%d=%s;\" $i $e}}{{end}}", "0=a;1=b;2=c;"},
          {"{{.a | printf \"%v %v\" .s}}|{{.zz | printf \"%T\"}}|{{.m.a | printf \"%.1f\"}}",
           "x <nil>|<nil>|3.0"},
          {"{{printf \"%v%v%v%v%v%v%v%v%v\" 1 2 3 4 5 6 7 8 9}}|{{printf \"%d\" 1 .s}}",
           "123456789|1%!(EXTRA string=x)"},
          // Written straight into the output: plain numbers, other forms
          // between them, and text around.
          {"<{{range $i, $e := .list}}{{printf \"%3d|%5.2f|%d;\" $i $.m.a $e}}{{end}}>",
           "<  0| 3.00|%!d(string=a);  1| 3.00|%!d(string=b);  2| 3.00|%!d(string=c);>"},
      },
      kData);
  // A piped value counts as an argument, so `1 | not 2` has two. A bare function name used as an
  // operand is called with no arguments, which is why `print len` complains about `len`. For the
  // format of `printf`, a wrong literal is reported by its text ("found 3"), a wrong value by its
  // type, and an absent value as invalid. The last row succeeds because `or` stops at 1 before
  // `len 3` could fail.
  expectAll(
      {
          {"{{len}}", "", "wrong number of args for len: want 1 got 0"},
          {"{{len 1 2}}", "", "wrong number of args for len: want 1 got 2"},
          {"{{eq}}", "", "wrong number of args for eq: want at least 1 got 0"},
          {"{{1 | not 2}}", "", "wrong number of args for not: want 1 got 2"},
          {"{{1 | ne 2 3}}", "", "wrong number of args for ne: want 2 got 3"},
          {"{{printf}}", "", "wrong number of args for printf: want at least 1 got 0"},
          {"{{print len}}", "", "wrong number of args for len: want 1 got 0"},
          {"{{and}}", "", "wrong number of args for and: want at least 1 got 0"},
          {"{{printf 3}}", "", "expected string; found 3"},
          {"{{printf true}}", "", "expected string; found true"},
          {"{{printf nil}}", "", "cannot assign nil to string"},
          {"{{printf .zz}}", "", "invalid value; expected string"},
          {"{{printf .n}}", "", "wrong type for value; expected string; got float64"},
          {"{{printf .a}}", "", "wrong type for value; expected string; got interface {}"},
          {"{{printf .}}", "",
           "wrong type for value; expected string; got map[string]interface {}"},
          {"{{printf (len .list)}}", "", "wrong type for value; expected string; got int"},
          {"{{.zz | printf}}", "", "invalid value; expected string"},
          {"{{2 | printf}}", "", "wrong type for value; expected string; got int"},
          {"{{with .zz}}{{else}}{{printf .}}{{end}}", "",
           "wrong type for value; expected string; got map[string]interface {}"},
          {"a{{len 3}}", "a", "error calling len: len of type int"},
          {"{{and 1 (len 3)}}", "", "error calling len: len of type int"},
          {"{{or 1 (len 3)}}", "1"},
      },
      kData);
}

TEST(ExecTest, TemplateCallsAndTheDepthLimit) {
  // `block` defines a template and runs it on the spot. A variable declared in the argument of a
  // call belongs to the caller, so "t" prints 7 and the caller prints it again. The name is looked
  // up before the argument is evaluated: calling the undefined "x" with `(len 3)` reports the
  // missing template, not the `len` error.
  expectAll({
      {R"({{define "t"}}[{{.}}]{{end}}{{template "t" "x"}}{{block "b" 2}}<{{.}}>{{end}})",
       "[x]<2>"},
      {R"({{define "t"}}{{$v := 1}}{{end}}{{$v := 2}}{{template "t"}}{{$v}})", "2"},
      {R"({{template "t" $x := 7}}{{$x}}{{define "t"}}{{.}}{{end}})", "77"},
      {R"({{template "x"}})", "", "template \"x\" not defined"},
      {R"({{template "x" (len 3)}})", "", "template \"x\" not defined"},
      {R"({{define "r"}}{{template "r"}}{{end}}{{template "r"}})", "",
       "exceeded maximum template depth (100000)"},
  });
}

// Each level calls itself on the rest of a list: n elements make n + 1 nested calls.
TEST(ExecTest, DepthLimitIsExactlyOneHundredThousandCalls) {
  // `slice . 1` drops the first element, so the list shrinks by one per level until it is empty,
  // hence false, and the else branch writes "bottom".
  const char* const source =
      R"({{define "r"}}{{if .}}{{template "r" slice . 1}}{{else}}bottom{{end}}{{end}})"
      R"({{template "r" .l}})";
  const auto data = [](std::size_t elements) {
    return map({{"l", Value::list(std::vector<Value>(elements, num(0)))}});
  };
  // 99,999 elements make 100,000 nested calls, the last number allowed. One more element below
  // makes 100,001 and must fail.
  const Outcome atLimit = run(source, data(99'999));
  EXPECT_EQ(atLimit.error, std::nullopt);
  EXPECT_EQ(atLimit.out, "bottom");
  const Outcome pastLimit = run(source, data(100'000));
  EXPECT_EQ(pastLimit.error,
            R"(template: yml:1:33: executing "r" at <{{template "r" slice . 1}}>: )"
            "exceeded maximum template depth (100000)");
}

// The message names the template that runs and the node entered last.
TEST(ExecTest, MessagesNameTheCurrentNode) {
  // `message` is the whole error after the "template: " prefix, position and node included.
  // `expectAll` cuts those off, so they are checked here.
  struct Row {
    const char* source;
    const char* message;
  };
  const Value data = map({
      {"name", str("bob")},
      {"list", list({num(1), num(2), num(3)})},
      {"n", num(3)},
      {"m", map({{"k", str("v")}})},
      {"a", null()},
  });
  // Lines count from 1 and columns from 0: in `{{.name.first}}` the braces take 0 and 1, `.name`
  // takes 2 to 6, and the reported column 7 is where `.first` starts. A chain of fields is placed
  // at its second field, whichever one fails, so `.m.k.z` points at `.k`. In an assignment the
  // value is evaluated before the variable is looked up, so an undefined `$y` is reported at the
  // last node of the value.
  const std::vector<Row> rows = {
      {"{{.name.first}}\n",
       "yml:1:7: executing \"yml\" at <.name.first>: "
       "can't evaluate field first in type interface {}"},
      {"{{index .list 5}}",
       "yml:1:2: executing \"yml\" at <index .list 5>: error calling index: index out of range: 5"},
      {"{{template \"missing\"}}",
       "yml:1:11: executing \"yml\" at <{{template \"missing\"}}>: "
       "template \"missing\" not defined"},
      // An if that tests one field reads it in place and fails as evaluating it would.
      {"{{if .name.x}}a{{end}}",
       "yml:1:10: executing \"yml\" at <.name.x>: can't evaluate field x in type interface {}"},
      {"\n{{if .a.x}}a{{end}}",
       "yml:2:7: executing \"yml\" at <.a.x>: nil pointer evaluating interface {}.x"},
      {"{{range .n}}{{end}}", "yml:1:8: executing \"yml\" at <.n>: range can't iterate over 3"},
      {"{{range 5.5}}{{end}}", "yml:1:8: executing \"yml\" at <5.5>: range can't iterate over 5.5"},
      {"{{len 1 2}}",
       "yml:1:2: executing \"yml\" at <len>: wrong number of args for len: want 1 got 2"},
      {"{{(1) 2}}", "yml:1:2: executing \"yml\" at <(1) 2>: can't give argument to non-function 1"},
      {"{{index \"%\" 5}}",
       "yml:1:2: executing \"yml\" at <index \"%\" 5>: error calling index: index out of range: 5"},
      {"x\n  {{.m.k.z}}",
       "yml:2:6: executing \"yml\" at <.m.k.z>: "
       "can't evaluate field z in type interface {}"},
      {"{{(.m).k.z}}",
       "yml:1:3: executing \"yml\" at <.m>: "
       "can't evaluate field z in type interface {}"},
      {"{{$y = 1}}", "yml:1:7: executing \"yml\" at <1>: undefined variable: $y"},
      {"{{$y = len .list}}", "yml:1:11: executing \"yml\" at <.list>: undefined variable: $y"},
      {"{{if false}}{{$z := 1}}{{else}}{{$z}}{{end}}",
       "yml:1:33: executing \"yml\" at <$z>: undefined variable: $z"},
      {"{{print (len 3)}}",
       "yml:1:9: executing \"yml\" at <len 3>: error calling len: len of type int"},
      {"{{print len.x}}",
       "yml:1:8: executing \"yml\" at <len>: wrong number of args for len: want 1 got 0"},
      {"{{printf \"%d\" 1 | printf 2}}",
       "yml:1:25: executing \"yml\" at <2>: expected string; found 2"},
      // printf operands read in place fail exactly as evaluated ones do.
      {"{{printf \"%d\" 1 .name.first}}",
       "yml:1:21: executing \"yml\" at <.name.first>: "
       "can't evaluate field first in type interface {}"},
      {"{{$x := 1}}{{printf \"%d\" $x.y}}",
       "yml:1:27: executing \"yml\" at <$x.y>: can't evaluate field y in type int"},
      {"{{printf \"%d\" .m.k.z}}",
       "yml:1:16: executing \"yml\" at <.m.k.z>: can't evaluate field z in type interface {}"},
      {"{{call .name 1 2}}",
       "yml:1:2: executing \"yml\" at <call .name 1 2>: error calling call: non-function .name of "
       "type string"},
      {"{{define \"t\"}}\nok\n  {{.missing.x | len}}{{end}}{{template \"t\" .}}",
       "yml:3:17: executing \"t\" at <len>: error calling len: len of untyped nil"},
      {"{{define \"t\"}}\n{{index . 9}}{{end}}{{define \"u\"}}{{template \"t\" .list}}{{end}}"
       "{{template \"u\" .}}",
       "yml:2:2: executing \"t\" at <index . 9>: error calling index: index out of range: 9"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.source);
    EXPECT_EQ(run(row.source, data).error, std::string("template: ") + row.message);
  }
}

// Control structures nest without a limit of their own; only template calls count.
TEST(ExecTest, DeeplyNestedStructuresRun) {
  // The same number as the template call limit, reached here without a single call.
  constexpr int kLevels = 100'000;
  std::string source;
  for (int i = 0; i < kLevels; ++i)
    source += i % 2 == 0 ? "{{if 1}}" : "{{with .}}";
  source += "{{.}}";
  for (int i = 0; i < kLevels; ++i)
    source += "{{end}}";
  // The map needs an entry: an empty one is false, and the first `{{with .}}` would then skip
  // everything inside it.
  const Outcome outcome = run(source, map({{"k", str("v")}}));
  EXPECT_EQ(outcome.error, std::nullopt);
  EXPECT_EQ(outcome.out, "map[k:v]");
}

TEST(ExecTest, OutputBeforeAnErrorStaysInTheSink) {
  // Text and values are written as the run proceeds, so "a1b" is already in the output when `len
  // 3` fails, and the "c" after it is not reached.
  const Outcome outcome = run("a{{.x}}b{{len 3}}c", map({{"x", num(1)}}));
  EXPECT_EQ(outcome.out, "a1b");
  ASSERT_TRUE(outcome.error.has_value());
}

#ifndef _WIN32
// Runs `work` on a thread with a stack of one megabyte.
void runWithSmallStack(const std::function<void()>& work) {
  pthread_attr_t attr;
  // The ASSERT macros leave the function with a plain return, so it has to return void.
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, std::size_t{1} << 20), 0);
  pthread_t thread;
  // A lambda without captures converts to the plain function pointer that `pthread_create` takes,
  // so the work travels through the `void*` argument instead.
  auto trampoline = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // Passing the address of `work` is enough because the thread is joined before this function
  // returns. The const_cast is there only to fit the `void*` parameter; the trampoline casts back
  // to const.
  ASSERT_EQ(pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work)),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// A thread with a small stack runs out long before the template ends; the
// execution must stop with a message, not crash.
TEST(ExecTest, ExhaustedStackIsAnError) {
  std::string source;
  constexpr int kLevels = 20000;
  for (int i = 0; i < kLevels; ++i)
    source += "{{with 1}}";
  source += "x";
  for (int i = 0; i < kLevels; ++i)
    source += "{{end}}";
  // Declared outside the lambdas because the set crosses stacks: it is parsed on the large one,
  // executed on the small one, and destroyed on the large one again. Only the execution is meant
  // to run short of stack, and after the reset nothing is left to destroy at the end of the test.
  std::unique_ptr<TemplateSet> set;
  runWithLargeStack([&] { set = parse("yml", source).set; });
  ASSERT_NE(set, nullptr);
  std::optional<std::string> error;
  std::string out;
  runWithSmallStack([&] { error = execute(*set, "yml", Value::map({}), out); });
  runWithLargeStack([&] { set.reset(); });
  ASSERT_TRUE(error.has_value());
  // Only this phrase is looked for, since the level at which the stack ends, and so the position
  // in the message, is not fixed.
  EXPECT_NE(error->find("out of stack space"), std::string::npos) << *error;
}
#endif

// A budget stops loops and recursion that would run for ages; none is set
// by default.
TEST(ExecTest, ABudgetEndsLongRuns) {
  // The first and third rows test the two numbers apart: an empty loop writes nothing, so only the
  // first number can stop it, and the loop writing "abc" leaves the first at SIZE_MAX and ends on
  // output. In the recursive row 1000 is reached well before the depth limit of 100,000, so the
  // budget message has to win.
  const struct {
    const char* source;
    ExecBudget budget;
  } rows[] = {
      {"{{range 1000000000}}{{end}}", {1000, SIZE_MAX}},
      {R"({{define "r"}}{{template "r"}}{{template "r"}}{{end}}{{template "r"}})",
       {1000, SIZE_MAX}},
      {"{{range 1000000000}}abc{{end}}", {SIZE_MAX, 3000}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.source);
    std::optional<std::string> error;
    std::string out;
    runWithLargeStack([&] {
      const ParseResult parsed = parse("yml", row.source);
      // Inside the lambda this returns only from the lambda. `error` then stays empty, and the
      // assertion after the call ends the test.
      ASSERT_NE(parsed.set, nullptr);
      error = execute(*parsed.set, "yml", Value::map({}), out, row.budget);
    });
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->ends_with(": execution budget exceeded")) << *error;
    // The limit may be passed by the piece being written: 3000 plus the three characters of "abc".
    EXPECT_LE(out.size(), 3003u);
  }
  EXPECT_EQ(run("{{range 100000}}{{end}}ok").out, "ok");
}

// A number written alone is kept as its text, and named by it.
TEST(ExecTest, ANumberActionIsNamedAsWritten) {
  std::optional<std::string> error;
  std::string out;
  runWithLargeStack([&] {
    const ParseResult parsed = parse("yml", "{{1}}{{0x2}}{{'c'}}");
    ASSERT_NE(parsed.set, nullptr);
    // A budget of 2 covers the first two actions, so the third is the one that fails and is named.
    error = execute(*parsed.set, "yml", Value::map({}), out, {2, SIZE_MAX});
  });
  // 0x2 is written as its value, 2, although the node keeps its source text.
  EXPECT_EQ(out, "12");
  // The message shows 'c' as written, not as the number it stands for. Column 14 follows from the
  // 5 characters of `{{1}}`, the 7 of `{{0x2}}` and the two opening braces.
  EXPECT_EQ(error, "template: yml:1:14: executing \"yml\" at <{{'c'}}>: execution budget exceeded");
}

}  // namespace
}  // namespace yamlgen::tmpl::testing
