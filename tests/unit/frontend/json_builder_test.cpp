// The builder's fast paths (shapes, expected names, objects built in place,
// shared names, lists of doubles) must build what a builder that has seen
// nothing before builds: each record of an array, decoded in the array by
// one builder, equals the record decoded alone, and every value passes the
// value checker.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/json_reader.hpp"
#include "frontend/json_value.hpp"
#include "support/arena.hpp"
#include "value/default_form.hpp"
#include "value/value_check.hpp"

namespace yamlgen::frontend {
namespace {

using value::Value;

Value decode(JsonValueBuilder& builder, std::string_view bytes) {
  JsonReader reader(bytes);
  const JsonToken first = reader.next();
  Value built = builder.build(reader, first).value;
  EXPECT_EQ(reader.next(), JsonToken::End) << bytes;
  EXPECT_EQ(value::checkValue(built), "") << bytes;
  return built;
}

void expectRecordsAsIfAlone(const std::vector<std::string>& records) {
  std::string array = "[";
  for (const std::string& record : records)
    array += (array.size() > 1 ? "," : "") + record;
  array += "]";
  SCOPED_TRACE(array);
  support::Arena arena;
  JsonValueBuilder builder(arena);
  // Twice with one builder: the second document meets the shapes of the first.
  for (int pass = 0; pass < 2; ++pass) {
    const std::string document = array;
    const Value whole = decode(builder, document);
    ASSERT_EQ(whole.asList().items.size(), records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
      support::Arena own;
      JsonValueBuilder alone(own);
      const Value record = decode(alone, records[i]);
      EXPECT_TRUE(value::sameValue(whole.asList().items[i], record))
          << "record " << i << ": " << value::defaultForm(whole.asList().items[i]) << " against "
          << value::defaultForm(record);
    }
  }
}

TEST(JsonValueBuilder, RecordsComeOutAsIfDecodedAlone) {
  const std::string longName(40, 'n');
  const std::vector<std::vector<std::string>> cases = {
      // Confirmed shapes, then strays: another name, one more, one fewer, a repeat.
      {R"({"a":1,"b":2})", R"({"a":3,"b":4})", R"({"a":5,"b":6})", R"({"a":7,"c":8})",
       R"({"a":9,"b":10,"c":11})", R"({"a":12})", R"({"a":13,"b":14,"b":15})",
       R"({"a":16,"b":17})"},
      // Inner objects that share the outer first name.
      {R"({"id":1,"c":{"id":2,"z":[1,2]}})", R"({"id":3,"c":{"id":4,"z":[3,"x"]}})",
       R"({"id":5,"c":{"id":6,"c":{"id":7}}})", R"({"id":8,"c":2})"},
      // White space that changes from record to record, escaped and long names.
      {R"({"a":1,"b":2})", "{ \"a\" :1 ,\n\"b\": 2}", R"({"a":1,"b":2})",
       R"({"a\"b":1,"\u00e9":2})", R"({"a\"b":1,"\u00e9":2})", "{\"" + longName + "\":1,\"a\":[]}",
       "{\"" + longName + "\":2,\"a\":[[]]}"},
      // Seventeen members: more than a shape holds.
      {R"({"q":1,"p":1,"o":1,"n":1,"m":1,"l":1,"k":1,"j":1,"i":1,"h":1,"g":1,"f":1,"e":1,"d":1,"c":1,"b":1,"a":1})",
       R"({"q":2,"p":2,"o":2,"n":2,"m":2,"l":2,"k":2,"j":2,"i":2,"h":2,"g":2,"f":2,"e":2,"d":2,"c":2,"b":2,"a":2})"},
      {"[1,2.5,-0]", R"([1,"x"])", "[[1],[]]", "null", "1e400", R"("t\u00e9xt")", "{}", "[]"},
  };
  for (const auto& records : cases)
    expectRecordsAsIfAlone(records);
}

}  // namespace
}  // namespace yamlgen::frontend
