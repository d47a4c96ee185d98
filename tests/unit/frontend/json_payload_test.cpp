// Piped mode: member matching, merging of "vars", conversion of JSON values
// and the type mismatches, on top of the syntax test.

#include "frontend/json_payload.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "frontend/json_reader.hpp"
#include "frontend/json_value.hpp"
#include "support/fast_paths.hpp"
#include "value/default_form.hpp"

namespace yamlgen::frontend {
namespace {

using value::Value;
using value::ValueKind;

Payload decoded(std::string_view json) {
  PayloadResult result = payloadFromJson(json);
  EXPECT_EQ(result.error.value_or(""), "") << json;
  return std::move(result.payload);
}

std::string errorOf(std::string_view json) {
  return payloadFromJson(json).error.value_or("");
}

// Vars in its default form, or "absent".
std::string varsOf(std::string_view json) {
  const Payload p = decoded(json);
  return p.Vars.get().isAbsentMap() ? "absent" : value::defaultForm(p.Vars.get());
}

TEST(PayloadFromJson, MatchesMembersExactlyThenByFoldedCase) {
  const struct {
    std::string_view json;
    std::string_view templateKey, templateFile, output;
  } cases[] = {
      {R"({})", "", "", ""},
      {R"(null)", "", "", ""},
      {R"({"template":"t","template_file":"f","output":"o"})", "t", "f", "o"},
      {R"({"TEMPLATE":"t","Template_File":"f","oUtPuT":"o"})", "t", "f", "o"},
      {R"({"template":"a","template":"b"})", "b", "", ""},
      {R"({"template":"a","TEMPLATE":"b"})", "b", "", ""},
      {R"({"template":"a","template":null})", "a", "", ""},
      {R"({"tmpl":"a","templates":"b","template ":"c","templatefile":"d"})", "", "", ""},
      {R"({"template\u0000":"a","":"b"})", "", "", ""},
      {R"({"templat\u0065":"escaped name"})", "escaped name", "", ""},
      {R"({"template":" keep spaces ","output":""})", " keep spaces ", "", ""},
      {R"({"template":"\ud800"})", "\xEF\xBF\xBD", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Payload p = decoded(c.json);
    EXPECT_EQ(p.Template, c.templateKey);
    EXPECT_EQ(p.TemplateFile, c.templateFile);
    EXPECT_EQ(p.Output, c.output);
    EXPECT_TRUE(p.Vars.get().isAbsentMap());
  }
}

TEST(PayloadFromJson, MergesVars) {
  const struct {
    std::string_view json;
    std::string_view vars;
  } cases[] = {
      {R"({})", "absent"},
      {R"({"vars":null})", "absent"},
      {R"({"vars":{}})", "map[]"},
      {R"({"vars":{"a":1},"vars":{"b":2}})", "map[a:1 b:2]"},
      {R"({"vars":{"a":1,"b":1},"VARS":{"b":2}})", "map[a:1 b:2]"},
      {R"({"vars":{"a":1},"vars":null})", "absent"},
      {R"({"vars":null,"vars":{"a":1}})", "map[a:1]"},
      {R"({"vars":{"a":1},"vars":{}})", "map[a:1]"},
      // U+017F LATIN SMALL LETTER LONG S folds to S, escaped or raw.
      {R"({"var\u017f":{"a":1}})", "map[a:1]"},
      {"{\"Var\xC5\xBF\":{\"a\":1}}", "map[a:1]"},
      // Names inside vars are data: exact, case kept, repeated ones keep the last value.
      {R"({"vars":{"Vars":1,"vars":2,"a":1,"a":2,"":3}})", "map[:3 Vars:1 a:2 vars:2]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(varsOf(c.json), c.vars);
  }
}

TEST(PayloadFromJson, ConvertsValuesInsideVars) {
  const Payload p = decoded(R"({"vars":{"s":"1","n":1,"t":true,"f":false,"z":null,)"
                            R"("l":[1,"a",null,[],{}],"m":{"b":{"y":[true]},"a":"x"}}})");
  const struct {
    std::string_view key;
    ValueKind kind;
    std::string_view form;
  } cases[] = {
      {"s", ValueKind::String, "1"},
      {"n", ValueKind::Float, "1"},
      {"t", ValueKind::Bool, "true"},
      {"f", ValueKind::Bool, "false"},
      {"z", ValueKind::Nil, "<nil>"},
      {"l", ValueKind::List, "[1 a <nil> [] map[]]"},
      {"m", ValueKind::Map, "map[a:x b:map[y:[true]]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const Value* v = p.Vars.get().find(c.key);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->kind(), c.kind);
    EXPECT_EQ(value::defaultForm(*v), c.form);
  }
  EXPECT_EQ(p.Vars.get().find("l")->asList().items[2].kind(), ValueKind::Nil);
}

// Arrays of numbers alone are stored as doubles; an array that turns out to
// hold something else, at any position, must come out the same as before.
TEST(PayloadFromJson, ArraysOfNumbersKeepTheirItems) {
  const struct {
    std::string_view json;
    std::string_view form;
  } cases[] = {
      {"[1,2.5,-0,1e2,0.1]", "[1 2.5 -0 100 0.1]"},
      {"[1,2,\"x\",3]", "[1 2 x 3]"},
      {"[1,[2,3],4,[]]", "[1 [2 3] 4 []]"},
      {"[[1,[2]],[[3],4],{\"a\":[5]}]", "[[1 [2]] [[3] 4] map[a:[5]]]"},
      {"[1,true,null]", "[1 true <nil>]"},
      {"[[],[[]],[1]]", "[[] [[]] [1]]"},
      {"[12345678901234567890,1.5e-400]", "[1.2345678901234567e+19 0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Payload p = decoded(R"({"vars":{"l":)" + std::string(c.json) + "}}");
    const Value& list = *p.Vars.get().find("l");
    EXPECT_EQ(value::defaultForm(list), c.form);
    for (const Value item : list.asList().items)
      EXPECT_FALSE(item.isSlot());
  }
  // A number too large for a double is Nil in its array, and a mismatch.
  const PayloadResult overflow = payloadFromJson(R"({"vars":{"l":[1,1e400,2]}})");
  EXPECT_EQ(overflow.error.value_or(""),
            "type mismatch: number 1e400 found for Payload.vars, expected float64");
  EXPECT_EQ(value::defaultForm(overflow.payload.Vars.get()), "map[l:[1 <nil> 2]]");
}

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
// The peak resident size since the last reset, in bytes; 0 when the system
// cannot tell.
std::size_t peakResidentBytes() {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  std::size_t kib = 0;
  while (std::fgets(line, sizeof line, status) != nullptr) {
    if (std::sscanf(line, "VmHWM: %zu kB", &kib) == 1) break;
  }
  std::fclose(status);
  return kib * 1024;
}

// A document that is one huge array of small numbers once took 16 bytes per
// value on a stack that grew by copying, then a copy of them all.
TEST(PayloadFromJson, HugeArrayOfNumbersStaysWithinAFewTimesItsText) {
  if (!support::fast_paths::kJsonRealLists) GTEST_SKIP() << "numbers are kept as values here";
  constexpr std::size_t kNumbers = 4'000'000;
  std::string json = R"({"vars":{"l":[)";
  for (std::size_t i = 0; i < kNumbers; ++i)
    json += i == 0 ? "7" : ",7";
  json += "]}}";
  const std::size_t bytes = json.size();
  FILE* reset = std::fopen("/proc/self/clear_refs", "w");
  if (reset == nullptr || std::fputs("5", reset) < 0 || std::fclose(reset) != 0) {
    GTEST_SKIP() << "the peak resident size cannot be reset here";
  }
  const std::size_t before = peakResidentBytes();
  PayloadResult result = payloadFromJson(support::SharedBytes::take(std::move(json)));
  const std::size_t grown = peakResidentBytes() - before;
  ASSERT_EQ(result.error.value_or(""), "");
  const Value& list = *result.payload.Vars.get().find("l");
  ASSERT_EQ(list.asList().items.size(), kNumbers);
  EXPECT_EQ(list.asList().items[kNumbers - 1].asFloat(), 7.0);
  EXPECT_LT(grown, 6 * bytes);  // the doubles alone are 4 times the text
}
#endif

// Records that share names, in changing shapes: every map must still be
// sorted by key with the last of repeated names kept.
TEST(PayloadFromJson, ObjectsOfRecurringShapesStaySorted) {
  const std::string longName(40, 'n');
  const struct {
    std::string json;
    std::string form;
  } cases[] = {
      {R"([{"id":1,"b":2},{"id":3,"b":4},{"id":5,"a":6},{"id":7,"b":8,"a":9},{"id":10,"b":11}])",
       "[map[b:2 id:1] map[b:4 id:3] map[a:6 id:5] map[a:9 b:8 id:7] map[b:11 id:10]]"},
      // The inner objects start like the outer ones while those are open.
      {R"([{"id":1,"c":{"id":2,"z":3},"b":4},{"id":5,"c":{"id":6,"z":7},"b":8}])",
       "[map[b:4 c:map[id:2 z:3] id:1] map[b:8 c:map[id:6 z:7] id:5]]"},
      {R"([{"id":1,"c":{"id":2,"x":3,"b":4},"b":5},{"id":6,"c":{"id":7,"x":8,"b":9},"b":10}])",
       "[map[b:5 c:map[b:4 id:2 x:3] id:1] map[b:10 c:map[b:9 id:7 x:8] id:6]]"},
      {R"([{"k":1,"k":2},{"k":3,"k":4},{"k":5,"j":6}])", "[map[k:2] map[k:4] map[j:6 k:5]]"},
      {R"([{"x":1,"y":2},{"y":3,"x":4},{"x":5,"y":6}])",
       "[map[x:1 y:2] map[x:4 y:3] map[x:5 y:6]]"},
      {R"([{")" + longName + R"(":1,"a":2},{")" + longName + R"(":3,"a":4}])",
       "[map[a:2 " + longName + ":1] map[a:4 " + longName + ":3]]"},
      // The expected next name is taken only when the bytes are exactly it.
      {R"([{"a":1,"b":2},{"a":3,"b":4},{"a":5,"b":6}])",
       "[map[a:1 b:2] map[a:3 b:4] map[a:5 b:6]]"},
      {R"([{"ab":1,"c":2},{"a":3,"c":4},{"ab":5,"cd":6},{"ab":7,"c":8}])",
       "[map[ab:1 c:2] map[a:3 c:4] map[ab:5 cd:6] map[ab:7 c:8]]"},
      {"[{\"a\":1,\"b\":2},{\"a\" :3 ,\t\"b\"\n:4},{ \"a\":5\r\n,\"b\": 6},{\"a\":7,\"b\":8}]",
       "[map[a:1 b:2] map[a:3 b:4] map[a:5 b:6] map[a:7 b:8]]"},
      {R"([{"a\"b":1,"c\\":2},{"a\"b":3,"c\\":4}])", R"([map[a"b:1 c\:2] map[a"b:3 c\:4]])"},
      {R"([{"é":1,"ü":2},{"é":3,"ü":4}])", "[map[é:1 ü:2] map[é:3 ü:4]]"},
      // From the third object of a shape on, members go straight into their
      // map; objects that then stray from the shape (another name, one
      // more, one fewer, a repeated one) must come out as any other.
      {R"([{"a":1,"b":2},{"a":3,"b":4},{"a":5,"b":6},{"a":7,"c":8},{"a":9,"b":10}])",
       "[map[a:1 b:2] map[a:3 b:4] map[a:5 b:6] map[a:7 c:8] map[a:9 b:10]]"},
      {R"([{"z":1,"y":2},{"z":3,"y":4},{"z":5,"y":6,"x":7},{"z":8},{"z":9,"y":10}])",
       "[map[y:2 z:1] map[y:4 z:3] map[x:7 y:6 z:5] map[z:8] map[y:10 z:9]]"},
      {R"([{"k":1,"j":2},{"k":3,"j":4},{"k":5,"k":6},{"k":7,"j":8,"k":9},{"k":10,"j":11}])",
       "[map[j:2 k:1] map[j:4 k:3] map[k:6] map[j:8 k:9] map[j:11 k:10]]"},
      // An inner object of the same first name strays while the outer one
      // is built in place with the shape they share.
      {R"([{"id":1,"c":2},{"id":3,"c":4},{"id":5,"c":{"id":6,"z":7}},{"id":8,"c":{"id":9,"c":10}},{"id":11,"c":12}])",
       "[map[c:2 id:1] map[c:4 id:3] map[c:map[id:6 z:7] id:5] map[c:map[c:10 id:9] id:8] "
       "map[c:12 id:11]]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const Payload p = decoded(R"({"vars":{"l":)" + c.json + "}}");
    EXPECT_EQ(value::defaultForm(*p.Vars.get().find("l")), c.form);
  }
  // Errors right at or after an expected name are those of any name.
  const struct {
    std::string_view json;
    std::string_view message;
  } errors[] = {
      {R"([{"a":1,"b":2},{"a":1,"b"2}])", "invalid character '2' after object key"},
      {R"([{"a":1,"b":2},{"a":1,"b)", "unexpected end of JSON input"},
      {R"([{"a":1,"b":2},{"a":1,"b)"
       ""
       R"(":2}])",
       "invalid character '\\x01' in string literal"},
      {R"([{"a":1},{"a")", "invalid character '}' after object key"},
      {R"([{"a":1,"b":2},{"a":1,"b":2},{"a":1,"b":[2,}])",
       "invalid character '}' looking for beginning of value"},
      {R"([{"a":1,"b":2},{"a":1,"b":2},{"a":1 "b":2}])",
       "invalid character '\"' after object key:value pair"},
      {R"([{"a":1,"b":2},{"a":1,"b":2},{"a" 1}])", "invalid character '1' after object key"},
      {R"([{"a":1,"b":2},{"a":1,"b":2},{"a":1,"b":})",
       "invalid character '}' looking for beginning of value"},
  };
  for (const auto& e : errors) {
    SCOPED_TRACE(e.json);
    EXPECT_EQ(errorOf(R"({"vars":{"l":)" + std::string(e.json) + "}}"), e.message);
  }
  // Seventeen members are more than a remembered shape holds.
  std::string wide = "{";
  std::string wideForm = "map[";
  for (char name = 'q'; name >= 'a'; --name) {
    wide += std::string(wide.size() > 1 ? "," : "") + '"' + name + "\":1";
  }
  for (char name = 'a'; name <= 'q'; ++name) {
    wideForm += std::string(name > 'a' ? " " : "") + name + ":1";
  }
  wide += "}";
  wideForm += "]";
  const Payload p = decoded(R"({"vars":{"l":[)" + wide + "," + wide + "]}}");
  EXPECT_EQ(value::defaultForm(*p.Vars.get().find("l")), "[" + wideForm + " " + wideForm + "]");
}

TEST(JsonNumberToDouble, NearestDoubleWithUnderflowAndOverflow) {
  const double kMinSubnormal = std::numeric_limits<double>::denorm_min();
  const double kMax = std::numeric_limits<double>::max();
  const struct {
    std::string_view text;
    double expected;
  } cases[] = {
      {"0", 0.0},
      {"1", 1.0},
      {"1.0", 1.0},
      {"0.1", 0.1},
      {"1E2", 100.0},
      {"-2.25e-0", -2.25},
      {"123.456e-2", 1.23456},
      {"18446744073709551616", 18446744073709551616.0},
      {"9007199254740993", 9007199254740992.0},  // halfway: ties to even
      {"9007199254740995", 9007199254740996.0},
      {"1.7976931348623157e308", kMax},
      {"1e-310", 1e-310},
      {"5e-324", kMinSubnormal},
      {"2.4703282292062328e-324", kMinSubnormal},  // just above half the smallest subnormal
      {"2.4703282292062327e-324", 0.0},
      {"1e-400", 0.0},
      {"0.0000001e-400", 0.0},
      {"0e999999999999", 0.0},
      {"1e-99999999999999999999", 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<double> d = jsonNumberToDouble(c.text);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(*d, c.expected);
    EXPECT_EQ(std::signbit(*d), std::signbit(c.expected));
  }
  // Negative zero stays negative, also when a tiny negative number rounds to it.
  for (const std::string_view text : {"-0", "-0.0", "-0e5", "-1e-400", "-2e-324"}) {
    SCOPED_TRACE(text);
    const std::optional<double> d = jsonNumberToDouble(text);
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(*d, 0.0);
    EXPECT_TRUE(std::signbit(*d));
  }
  // Halfway between the largest double and 2^1024 rounds to even, which is infinite.
  const std::string halfwayToInfinity =
      "17976931348623158079372897140530341507993413271003782693617377898044496829276475"
      "09466490179775872070963302864166928879109465555478519404026306574886715058206819"
      "08902000708383676273854845817711531764475730270069855571366959622842914819860834"
      "936475292719074168444365510704342711559699508093042880177904174497792";
  std::string belowHalfway = halfwayToInfinity;
  belowHalfway.back() = '1';
  EXPECT_EQ(jsonNumberToDouble(belowHalfway), kMax);
  for (const std::string_view text :
       {std::string_view("1e400"), std::string_view("-1e400"),
        std::string_view("1.7976931348623159e308"), std::string_view("0.001e312"),
        std::string_view("10e99999999999999999999"), std::string_view(halfwayToInfinity)}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(jsonNumberToDouble(text).has_value());
  }
}

// The short numbers read without the general reader must round exactly as it does,
// from their text and as the reader scans them.
TEST(JsonNumberToDouble, ShortNumbersAgreeWithTheGeneralReader) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 200000; ++i) {
    const int integerDigits = 1 + static_cast<int>(random() % 19);
    const int fractionDigits = static_cast<int>(random() % 24);
    std::string text = random() % 2 ? "-" : "";
    text += std::to_string(random() % 10 == 0 ? 0 : 1 + random() % 9);
    for (int d = 1; d < integerDigits && text.back() != '0'; ++d)
      text += static_cast<char>('0' + random() % 10);
    if (fractionDigits > 0) text += '.';
    for (int d = 0; d < fractionDigits; ++d)
      text += static_cast<char>('0' + random() % 10);
    double expected = 0;
    std::from_chars(text.data(), text.data() + text.size(), expected);
    const std::optional<double> d = jsonNumberToDouble(text);
    ASSERT_TRUE(d.has_value()) << text;
    ASSERT_EQ(*d, expected) << text;
    ASSERT_EQ(std::signbit(*d), std::signbit(expected)) << text;
    // The reader gathers the digits as it scans, by words where it can.
    for (const std::string& document : {text, "[" + text + ",1234567]"}) {
      JsonReader reader(document);
      if (document.front() == '[') reader.next();
      ASSERT_EQ(reader.next(), JsonToken::Number) << document;
      ASSERT_EQ(reader.number(), text);
      if (const std::optional<double> small = reader.smallNumber()) {
        ASSERT_EQ(*small, expected) << text;
        ASSERT_EQ(std::signbit(*small), std::signbit(expected)) << text;
      }
    }
  }
}

TEST(PayloadFromJson, VarsKeepTheirDocumentAlive) {
  PayloadResult result;
  {
    const std::string document = R"({"vars":{"name":"api","list":["x"]}})";
    result = payloadFromJson(std::string_view(document));
  }
  const Payload copy = result.payload;
  result = PayloadResult{};
  EXPECT_EQ(value::defaultForm(copy.Vars.get()), "map[list:[x] name:api]");
}

TEST(PayloadFromJson, TypeMismatches) {
  const struct {
    std::string_view json;
    std::string_view message;
  } cases[] = {
      {R"([])", "type mismatch: array found for the document, expected Payload"},
      {R"("x")", "type mismatch: string found for the document, expected Payload"},
      {R"(1e400)", "type mismatch: number found for the document, expected Payload"},
      {R"(true)", "type mismatch: bool found for the document, expected Payload"},
      {R"({"template":5})", "type mismatch: number found for Payload.template, expected string"},
      {R"({"Template_file":[]})",
       "type mismatch: array found for Payload.template_file, expected string"},
      {R"({"output":{}})", "type mismatch: object found for Payload.output, expected string"},
      {R"({"output":false})", "type mismatch: bool found for Payload.output, expected string"},
      {R"({"vars":[]})",
       "type mismatch: array found for Payload.vars, expected map[string]interface {}"},
      {R"({"vars":"a=1"})",
       "type mismatch: string found for Payload.vars, expected map[string]interface {}"},
      {R"({"vars":{"a":1e400}})",
       "type mismatch: number 1e400 found for Payload.vars, expected float64"},
      {R"({"vars":{"a":[{"b":-1.5E+309}]}})",
       "type mismatch: number -1.5E+309 found for Payload.vars, expected float64"},
      // The first mismatch wins, even over later ones of another kind.
      {R"({"template":5,"output":true,"vars":[]})",
       "type mismatch: number found for Payload.template, expected string"},
      {R"({"vars":{"a":1e400,"b":2e400}})",
       "type mismatch: number 1e400 found for Payload.vars, expected float64"},
      // Unknown members are never converted.
      {R"({"x":1e400,"y":{"vars":[]},"template":"t"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(errorOf(c.json), c.message);
  }
}

TEST(PayloadFromJson, DecodingGoesOnAfterAMismatch) {
  const PayloadResult result =
      payloadFromJson(R"({"template":5,"template":"t","output":[],"vars":{"a":1}})");
  EXPECT_EQ(result.error.value_or(""),
            "type mismatch: number found for Payload.template, expected string");
  EXPECT_EQ(result.payload.Template, "t");
  EXPECT_EQ(value::defaultForm(result.payload.Vars.get()), "map[a:1]");
}

TEST(PayloadFromJson, SyntaxErrorWinsOverEarlierMismatch) {
  EXPECT_EQ(errorOf(R"({"template":5,"vars":{"a":1e400},"output":"o",})"),
            "invalid character '}' looking for beginning of object key string");
  EXPECT_EQ(errorOf(R"([1,2)"), "unexpected end of JSON input");
  EXPECT_EQ(errorOf(""), "unexpected end of JSON input");
}

TEST(PayloadFromJson, DeepestVarsBuildAndRelease) {
  // The document object and "vars" take two of the levels.
  std::string json = R"({"vars":{"a":)";
  const std::size_t arrays = kMaxJsonDepth - 2;
  json += std::string(arrays, '[') + std::string(arrays, ']') + "}}";
  const Payload p = decoded(json);
  ASSERT_NE(p.Vars.get().find("a"), nullptr);
  Value v = *p.Vars.get().find("a");
  std::size_t depth = 0;
  for (; v.kind() == ValueKind::List && !v.asList().items.empty(); v = v.asList().items[0]) {
    ++depth;
  }
  EXPECT_EQ(depth, arrays - 1);
}

}  // namespace
}  // namespace yamlgen::frontend
