// The reader's tokens: document order, string unescaping with surrogates and
// invalid UTF-8, numbers kept as written, skipping, and stopping at an error.

#include "frontend/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace yamlgen::frontend {
namespace {

// The text of a document that is one string.
std::string stringText(std::string_view document) {
  // The document must hold a single string and nothing else. Another first token, an error
  // included, gives a marker that no row expects, so it shows up as a plain mismatch.
  JsonReader reader(document);
  if (reader.next() != JsonToken::String) return "<not a string>";
  std::string scratch;
  // Copied into a string of its own before the reader moves on, so the result does not depend on
  // how long the reader's view or the scratch buffer stays valid.
  std::string text(reader.string(scratch));
  EXPECT_EQ(reader.next(), JsonToken::End);
  return text;
}

TEST(JsonReader, UnescapesStrings) {
  // The UTF-8 form of U+FFFD. The copy in r is a std::string so that the rows can join it to other
  // text with +.
  const std::string_view kReplacement = "\xEF\xBF\xBD";
  const std::string r(kReplacement);
  const struct {
    std::string_view json;
    std::string text;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("")", ""},
      {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
      {R"("\u0041\u00e9\u00C9\u20ac")", "A\xC3\xA9\xC3\x89\xE2\x82\xAC"},
      {R"("a\u0000b")", std::string("a\0b", 3)},
      {R"("\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {R"("\uD83D")", r},
      {R"("\uDE00")", r},
      {R"("\uD83Dx")", r + "x"},
      {R"("\uD83D\u0041")", r + "A"},
      {R"("\uDE00\uD83D")", r + r},
      {R"("\uD83D\uD83D\uDE00")", r + "\xF0\x9F\x98\x80"},
      {R"("\uD83D\\uDE00")", r + "\\uDE00"},
      {R"("\uFFFD")", r},
      // Raw bytes: valid UTF-8 passes, each invalid byte becomes U+FFFD.
      {"\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"\"\xE9t\xE9\"", r + "t" + r},
      {"\"\xE2\x82\"", r + r},
      {"\"\xED\xA0\x80\"", r + r + r},
      {"\"\xC0\xAF\"", r + r},
      {"\"\xF4\x90\x80\x80\"", r + r + r + r},
      {"\"\xFF\\n\"", r + "\n"},
      {"\"\xEF\xBF\xBD\"", r},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(stringText(c.json), c.text);
  }
}

// Each token as a short label; strings and numbers with their text.
std::vector<std::string> walk(std::string_view document) {
  JsonReader reader(document);
  std::vector<std::string> labels;
  std::string scratch;
  for (JsonToken t = reader.next(); t != JsonToken::End; t = reader.next()) {
    if (t == JsonToken::Error) {
      labels.push_back("error: " + reader.error());
      // Asking again after an error must give the error again. The break is needed for the same
      // reason: End would not arrive and the loop would not finish.
      EXPECT_EQ(reader.next(), JsonToken::Error);
      break;
    }
    switch (t) {
      case JsonToken::String:
        labels.push_back("s:" + std::string(reader.string(scratch)));
        break;
      case JsonToken::Number:
        labels.push_back("n:" + std::string(reader.number()));
        break;
      default:
        // Indexed by the enumerator's value, so the entries must keep the order of JsonToken. The
        // two empty entries only hold the places of values that get no label here.
        static constexpr const char* kLabels[] = {"{", "}",    "[",     "]",   "",
                                                  "",  "true", "false", "null"};
        labels.push_back(kLabels[static_cast<int>(t)]);
        break;
    }
  }
  return labels;
}

// Keys arrive as ordinary strings, and colons and commas give no token. The repeated key "a" is
// handed out both times, and numbers keep their spelling: -0 keeps its sign and 1e400 is not
// converted.
TEST(JsonReader, WalksTokensInDocumentOrder) {
  const std::vector<std::string> expected = {"{",       "s:a",   "[",    "n:1",   "n:-2.5e+3",
                                             "n:1e400", "s:x\n", "true", "false", "null",
                                             "]",       "s:a",   "{",    "}",     "}"};
  EXPECT_EQ(walk(R"( {"a": [1, -2.5e+3, 1e400, "x\n", true,false,null], "a":{}} )"), expected);
  EXPECT_EQ(walk("\r\n\t-0 "), std::vector<std::string>{"n:-0"});
}

// Tokens come as the bytes are tested, so those before an error are handed out.
TEST(JsonReader, StopsAtTheFirstError) {
  // The string "a" is complete before the x is read, so it is still handed out; the next call
  // reports the error.
  EXPECT_EQ(walk(R"([1, "a" x])"),
            (std::vector<std::string>{"[", "n:1", "s:a",
                                      "error: invalid character 'x' after array element"}));
  EXPECT_EQ(walk(R"({"a":1} {)"),
            (std::vector<std::string>{"{", "s:a", "n:1", "}",
                                      "error: invalid character '{' after top-level value"}));
  EXPECT_EQ(walk(R"({"a")"),
            (std::vector<std::string>{"{", "s:a", "error: unexpected end of JSON input"}));
}

TEST(JsonReader, SkipsWholeValues) {
  JsonReader reader(R"([[1, {"a": [[]]}, "]"], 2, {"}": 3}, 4])");
  ASSERT_EQ(reader.next(), JsonToken::BeginArray);
  // skipValue takes the token already read, here the opening bracket of the inner array, and
  // leaves the reader after the matching close. The inner text "]" is a string and must not count
  // as that close, so the next token is the number 2.
  reader.skipValue(reader.next());
  ASSERT_EQ(reader.next(), JsonToken::Number);
  EXPECT_EQ(reader.number(), "2");
  // The same for an object, whose key "}" must not end it early.
  reader.skipValue(reader.next());
  ASSERT_EQ(reader.next(), JsonToken::Number);
  EXPECT_EQ(reader.number(), "4");
  EXPECT_EQ(reader.next(), JsonToken::EndArray);
  EXPECT_EQ(reader.next(), JsonToken::End);
}

}  // namespace
}  // namespace yamlgen::frontend
