// The built-in functions: results and every failure message, as a template
// sees them ("error calling NAME: MESSAGE").

#include <gtest/gtest.h>

#include "exec_test_support.hpp"
#include "template/builtins.hpp"

namespace yamlgen::tmpl::testing {
namespace {

// Numbers made by num() reach the functions as float64, while a literal such as 8080 in a template
// is an int; several failures below rest on that difference. The map has ten keys, and the Len
// test expects that count from "{{len .}}", so adding or removing a key changes its result.
const Value kData = map({
    {"s", str("x")},
    {"n", num(3)},
    {"i", num(1)},
    {"z", null()},
    {"port", num(8080)},
    {"list", list({str("a"), str("b"), str("c")})},
    {"nums", list({num(1), null(), map({{"k", str("v")}})})},
    {"l", list({str("a"), str("b")})},
    {"m", map({{"k", str("v")}, {"nil", null()}})},
    {"m2", map({{"k", str("v")}})},
});

// Goes from name to Builtin and back through builtinFunction, which ties the lookup to the table
// of functions.
TEST(BuiltinsTest, NamesLookUpTheirRows) {
  const char* const names[] = {"and", "call", "html",  "index",  "slice",   "js",       "len",
                               "not", "or",   "print", "printf", "println", "urlquery", "eq",
                               "ge",  "gt",   "le",    "lt",     "ne"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::optional<Builtin> builtin = lookupBuiltin(name);
    ASSERT_TRUE(builtin.has_value());
    // Comparing the row's own name catches a lookup that succeeds but lands on another function's
    // row.
    EXPECT_EQ(builtinFunction(*builtin).name, name);
  }
  // The match is exact: case counts, and a known name with a letter added is not found.
  EXPECT_EQ(lookupBuiltin("Print"), std::nullopt);
  EXPECT_EQ(lookupBuiltin(""), std::nullopt);
  EXPECT_EQ(lookupBuiltin("printff"), std::nullopt);
}

// The length of a string is its count of bytes, so "héllo" gives 6 because é takes two in UTF-8.
// The null field .z is called a nil pointer when passed directly, but an untyped nil once
// parentheses have evaluated it, the same as a missing key.
TEST(BuiltinsTest, Len) {
  expectAll(
      {
          {"{{len \"héllo\"}} {{len .list}} {{len .m}} {{len \"\"}} {{len .}}", "6 3 2 0 10"},
          {"{{len 3}}", "", "error calling len: len of type int"},
          {"{{len 1.5}}", "", "error calling len: len of type float64"},
          {"{{len true}}", "", "error calling len: len of type bool"},
          {"{{len .z}}", "", "error calling len: len of nil pointer"},
          {"{{len (.z)}}", "", "error calling len: len of untyped nil"},
          {"{{len .missing}}", "", "error calling len: len of untyped nil"},
          {"{{len nil}}", "", "error calling len: len of untyped nil"},
      },
      kData);
  // An absent map still has a length, 0, unlike nil, which is an error.
  expectAll({{"{{len .}}", "0"}}, Value::absentMap());
}

// Each further argument steps one level into the result so far: index .nums 2 "k" takes the map at
// position 2 and then its "k", giving v. With .list 0 0 0 the steps are "a", then its byte, then a
// failure, since a uint8 has nothing to index.
TEST(BuiltinsTest, Index) {
  // Indexing a string gives a byte, which prints as the number 98 for b and may itself serve as an
  // index. A float64 from the data may not, even when it is whole. A missing map key gives no
  // value rather than an error, but stepping on from there fails as an index of nil pointer.
  expectAll(
      {
          {"{{index \"abc\" 1}} {{printf \"%c %T\" (index \"abc\" 1) (index \"abc\" 1)}}",
           "98 b uint8"},
          {"{{index .list 2}} {{index .list}} {{index .m \"k\"}} {{index .nums 2 \"k\"}}",
           "c [a b c] v v"},
          {"{{index .m \"nokey\"}}|{{index .m \"nil\"}}|{{index .nums 1}}",
           "<no value>|<no value>|<no value>"},
          {"{{index .list (index \"\\x01\" 0)}}", "b"},
          {"{{index 5}}", "5"},
          {"{{index .list 3}}", "", "error calling index: index out of range: 3"},
          {"{{index .list -1}}", "", "error calling index: index out of range: -1"},
          {"{{index \"abc\" 3}}", "", "error calling index: index out of range: 3"},
          {"{{index .list .i}}", "",
           "error calling index: cannot index slice/array with type float64"},
          {"{{index .list nil}}", "", "error calling index: cannot index slice/array with nil"},
          {"{{index .list .z}}", "", "error calling index: cannot index slice/array with nil"},
          {"{{index .m 1}}", "", "error calling index: value has type int; should be string"},
          {"{{index .m .missing}}", "",
           "error calling index: value is nil; should be of type string"},
          {"{{index .m \"nokey\" \"x\"}}", "", "error calling index: index of nil pointer"},
          {"{{index .nums 1 0}}", "", "error calling index: index of nil pointer"},
          {"{{index .missing 0}}", "", "error calling index: index of untyped nil"},
          {"{{index .z 0}}", "", "error calling index: index of untyped nil"},
          {"{{index 5 0}}", "", "error calling index: can't index item of type int"},
          {"{{index .n 0}}", "", "error calling index: can't index item of type float64"},
          {"{{index .list 0 0 0}}", "", "error calling index: can't index item of type uint8"},
      },
      kData);
}

// An explicit end is checked against the capacity and an omitted one means the length. From the
// three-element .list, slice 0 1 has length 1 and capacity 3, so slicing it again with 0 3 brings
// back [a b c], whereas a lone start of 2 fails as 2 > 1.
TEST(BuiltinsTest, Slice) {
  // Starting later or giving a third index lowers the capacity: both slice .list 1 2 and slice
  // .list 0 1 2 leave 2, so an end of 3 is out of range. Strings are cut by bytes, which is why
  // "héllo" 0 2 ends in the first half of é. A number field used as an index is reported as
  // interface {} when bare and as float64 in parentheses.
  expectAll(
      {
          {"{{slice \"hello\" 1 3}}|{{slice \"hello\" 3}}|{{slice \"hello\"}}|{{slice \"abc\" 3}}",
           "el|lo|hello|"},
          {"{{slice .list 1}}|{{slice .list 0 2}}|{{slice .list 1 1}}|{{slice .list 1 2 3}}",
           "[b c]|[a b]|[]|[b]"},
          {"{{slice \"héllo\" 0 2}}", "h\xC3"},
          // A slice sees the positions of its list up to the capacity.
          {"{{slice (slice .list 0 1) 0 3}}|{{len (slice .list 0 1)}}", "[a b c]|1"},
          {"{{slice (slice .list 1 2) 0 2}}", "[b c]"},
          {"{{slice (slice .list 0 1 2) 0 2}}", "[a b]"},
          {"{{slice (slice .list 0 1 2) 0 3}}", "", "error calling slice: index out of range: 3"},
          {"{{slice (slice .list 1 2) 0 3}}", "", "error calling slice: index out of range: 3"},
          {"{{slice (slice .list 0 1) 2}}", "", "error calling slice: invalid slice index: 2 > 1"},
          {"{{slice \"abc\" 4}}", "", "error calling slice: index out of range: 4"},
          {"{{slice \"abc\" -1}}", "", "error calling slice: index out of range: -1"},
          {"{{slice \"hello\" 3 1}}", "", "error calling slice: invalid slice index: 3 > 1"},
          {"{{slice .list 0 2 1}}", "", "error calling slice: invalid slice index: 2 > 1"},
          {"{{slice .list 0 1 4}}", "", "error calling slice: index out of range: 4"},
          {"{{slice \"abc\" 1 2 3}}", "", "error calling slice: cannot 3-index slice a string"},
          {"{{slice .list 0 1 2 3}}", "", "error calling slice: too many slice indexes: 4"},
          {"{{slice \"abc\" .i}}", "",
           "error calling slice: cannot index slice/array with type interface {}"},
          {"{{slice \"abc\" (.i)}}", "",
           "error calling slice: cannot index slice/array with type float64"},
          {"{{$i := 1}}{{slice \"abc\" $i}}", "bc"},
          {"{{range $i, $e := .list}}{{slice \"abc\" $i}}{{end}}", "abcbcc"},
          {"{{slice \"abc\" nil}}", "", "error calling slice: cannot index slice/array with nil"},
          {"{{slice \"abc\" .missing}}", "",
           "error calling slice: cannot index slice/array with nil"},
          {"{{slice .m}}", "",
           "error calling slice: can't slice item of type map[string]interface {}"},
          {"{{slice .missing}}", "", "error calling slice: slice of untyped nil"},
          {"{{slice 3}}", "", "error calling slice: can't slice item of type int"},
      },
      kData);
}

// The data holds no functions, so these rows pin the wording of the failure. An operand written
// after call is named by its source text, as in "print 1", while a piped one is shown by its
// value.
TEST(BuiltinsTest, CallAlwaysFails) {
  // Arguments are evaluated before call itself runs, so in the last row the error comes from len.
  expectAll(
      {
          {"{{call .s}}", "", "error calling call: non-function .s of type string"},
          {"{{call .s 1 2}}", "", "error calling call: non-function .s of type string"},
          {"{{call (print 1) 2}}", "", "error calling call: non-function print 1 of type string"},
          {"{{\"f\" | call}}", "", "error calling call: non-function f of type string"},
          {"{{.list | call}}", "",
           "error calling call: non-function <[]interface {} Value> of type []interface {}"},
          {"{{call .missing}}", "", "error calling call: call of nil"},
          {"{{call .z}}", "", "error calling call: call of nil"},
          {"{{call .s (len 3)}}", "", "error calling len: len of type int"},
      },
      kData);
}

// The first argument is compared with each later one until one matches. So eq 1 1 "x" is true
// without reaching the string, eq 1 2 "x" does reach it and fails, and eq 2 1 1 is false because
// the later arguments are not compared with each other.
TEST(BuiltinsTest, Equality) {
  // Integers compare by value across signedness: -1 differs from the byte 0xff. An int and a
  // float64 do not mix, so .port equals 8080.0 but fails against 8080. Lists and maps cannot be
  // compared with each other, yet comparing one with a missing value gives false. In the message
  // for .nums, the number inside the list appears as %!s(float64=1), as a string verb prints it.
  expectAll(
      {
          {"{{eq 1 2 3 1}} {{eq 1 1 \"x\"}} {{eq .s \"x\"}} {{eq .port 8080.0}} {{eq 0.0 -0.0}}",
           "true true true true true"},
          {"{{eq (index \"a\" 0) 97}} {{eq 97 (index \"a\" 0)}} {{eq -1 (index \"\\xff\" 0)}}",
           "true true false"},
          {"{{eq .missing \"x\"}} {{eq .missing nil}} {{ne .missing \"x\"}} {{eq .z .missing}}",
           "false true true true"},
          {"{{eq 1+2i 1+2i}} {{eq true true}} {{ne \"a\" \"b\"}} {{eq 2 1 1}}",
           "true true true false"},
          {"{{eq .list .missing}} {{eq .missing .m}}", "false false"},
          {"{{eq .port 8080}}", "",
           "error calling eq: incompatible types for comparison: float64 and int"},
          {"{{eq 1 2 \"x\"}}", "",
           "error calling eq: incompatible types for comparison: int and string"},
          {"{{ne true 1}}", "",
           "error calling ne: incompatible types for comparison: bool and int"},
          {"{{eq .l .l}}", "", "error calling eq: non-comparable type [a b]: []interface {}"},
          {"{{eq .m2 .m2}}", "",
           "error calling eq: non-comparable type map[k:v]: map[string]interface {}"},
          {"{{eq .l .m2}}", "",
           "error calling eq: non-comparable types [a b]: []interface {}, map[string]interface {}: "
           "map[k:v]"},
          {"{{eq .nums .nums}}", "",
           "error calling eq: non-comparable type [%!s(float64=1) <nil> map[k:v]]: []interface {}"},
          {"{{eq 1}}", "", "error calling eq: missing argument for comparison"},
          {"{{eq .l 1}}", "",
           "error calling eq: incompatible types for comparison: []interface {} and int"},
      },
      kData);
  // Only an absent Vars is a nil map.
  expectAll({{"{{eq . .missing}} {{eq .missing .}}", "true true"}}, Value::absentMap());
}

// Strings are ordered by unsigned bytes: "Z" (90) comes before "a" (97), and "\xff" after it. A
// prefix comes before the longer string.
TEST(BuiltinsTest, Ordering) {
  // An int and a byte can be ordered, but an int and a float64 are incompatible. Booleans, complex
  // numbers, lists and nil have no order; one such operand on either side is enough for the
  // "invalid type" message.
  expectAll(
      {
          {"{{lt \"Z\" \"a\"}} {{lt \"ab\" \"abc\"}} {{le 2 2}} {{lt 2 2}} {{gt 3 2}} {{ge 2 3}}",
           "true true true false true false"},
          {"{{lt 1.5 2.5}} {{gt \"b\" \"a\"}} {{le \"b\" \"a\"}} {{lt \"\\xff\" \"a\"}}",
           "true true false false"},
          {"{{lt -1 (index \"a\" 0)}} {{lt (index \"a\" 0) 98}} {{ge (index \"a\" 0) 97}}",
           "true true true"},
          {"{{gt 3 2.5}}", "",
           "error calling gt: incompatible types for comparison: int and float64"},
          {"{{lt true false}}", "", "error calling lt: invalid type for comparison"},
          {"{{le 1i 2i}}", "", "error calling le: invalid type for comparison"},
          {"{{lt .missing 1}}", "", "error calling lt: invalid type for comparison"},
          {"{{ge 1 .list}}", "", "error calling ge: invalid type for comparison"},
          {"{{gt .l .l}}", "", "error calling gt: invalid type for comparison"},
      },
      kData);
}

// print puts a space between two operands when neither is a string, so 1 2 "a" gives "1 2a"; html
// joins its arguments the same way. println separates all of them and ends the line.
TEST(BuiltinsTest, NotAndFormatting) {
  // A missing value prints as <nil> through print, but html and urlquery turn it into "<no value>"
  // first and then escape that text. urlquery works on bytes, so é becomes %C3%A9, and without
  // arguments it gives an empty text.
  expectAll(
      {
          {"{{not .missing}} {{not \"x\"}} {{not .z}} {{not 0}}", "true false true true"},
          {"{{print 1 2 \"a\" .missing}}|{{println .s 1}}|{{printf \"%v-%d\" .s 3}}",
           "1 2a<nil>|x 1\n|x-3"},
          {"{{html \"<a href=\\\"x\\\">\"}} {{html .missing}} {{html 1 2}} {{html \"a\" 1}}",
           "&lt;a href=&#34;x&#34;&gt; &lt;no value&gt; 1 2 a1"},
          {"{{js \"it's <b>\"}}|{{urlquery \"a b&c=d/é\"}}|{{urlquery}}|{{urlquery nil}}",
           "it\\'s \\u003Cb\\u003E|a+b%26c%3Dd%2F%C3%A9||%3Cno+value%3E"},
          {"{{range .nums}}{{print .}}{{end}}", "1<nil>map[k:v]"},
      },
      kData);
}

}  // namespace
}  // namespace yamlgen::tmpl::testing
