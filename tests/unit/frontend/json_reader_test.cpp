// The well-formedness test: what it accepts, the exact message for every
// context, how the offending byte is shown, the end of the input and the
// nesting limit.

#include "frontend/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace yamlgen::frontend {
namespace {

// The tests compare the whole returned text. An empty string stands for a well-formed document, so
// any change to the wording of a message shows up here as a failure.
std::string syntaxError(std::string_view input) {
  return jsonSyntaxError(input);
}

// Only the grammar is judged here, not the meaning. 1e400 passes although no double can hold it,
// the key "a" may appear twice in one object, and bytes that are not valid UTF-8, such as a lone
// 0xE9 or the encoded surrogate ED A0 80, pass inside a string.
TEST(JsonReader, AcceptsWellFormedDocuments) {
  const std::string_view documents[] = {
      "{}",
      "[]",
      " \t\r\n{ \"a\" : [ 1 , -0 , 0.5 , 1e5 , 1E+5 , -1.25e-3 , true , false , null ] } \n",
      "\"\"",
      "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\uD83D\\uDE00\\uABCD\"",
      "0",
      "-0.0e0",
      "123456789012345678901234567890",
      "1e400",
      "null",
      "{\"a\":{\"a\":{}},\"a\":[[],[{}]]}",
      "\"\xE9 raw bytes \xFF\xC3\xA9 pass\"",
      "\"\x7F\"",
      std::string_view("\"\xED\xA0\x80\"", 5),
  };
  for (const std::string_view doc : documents) {
    // Names the document under test, since every round of the loop fails on the same source line.
    SCOPED_TRACE(doc);
    EXPECT_EQ(syntaxError(doc), "");
  }
}

// Each row breaks the grammar at one byte, and the message must name that byte and what the reader
// was in the middle of. In "01" the number is complete after the 0, so the 1 is reported as
// following the top-level value, while in "[01]" the same 1 follows an array element.
TEST(JsonReader, SyntaxErrorsNameTheByteAndTheContext) {
  // A row holding a zero byte must give its length, because a string_view made from a plain
  // literal ends at the first zero. Bytes from 0x80 up are shown as the code point of the same
  // number: the first byte of EF BB BF is 0xEF, so the message holds U+00EF, which is C3 AF in
  // UTF-8.
  const struct {
    std::string_view input;
    std::string_view message;
  } cases[] = {
      {"x", "invalid character 'x' looking for beginning of value"},
      {"\xEF\xBB\xBF{}", "invalid character '\xC3\xAF' looking for beginning of value"},
      {"{\"a\":}", "invalid character '}' looking for beginning of value"},
      {"[1,]", "invalid character ']' looking for beginning of value"},
      {"[,1]", "invalid character ',' looking for beginning of value"},
      {"+1", "invalid character '+' looking for beginning of value"},
      {".5", "invalid character '.' looking for beginning of value"},
      {"True", "invalid character 'T' looking for beginning of value"},
      {"'a'", "invalid character '\\'' looking for beginning of value"},
      {"{\"a\":1,}", "invalid character '}' looking for beginning of object key string"},
      {"{a:1}", "invalid character 'a' looking for beginning of object key string"},
      {"{,}", "invalid character ',' looking for beginning of object key string"},
      {"{\"a\" 1}", "invalid character '1' after object key"},
      {"{\"a\",1}", "invalid character ',' after object key"},
      {"{\"a\":1 \"b\":2}", "invalid character '\"' after object key:value pair"},
      {"{\"a\":1]", "invalid character ']' after object key:value pair"},
      {"[1 2]", "invalid character '2' after array element"},
      {"[1}", "invalid character '}' after array element"},
      {"{}{}", "invalid character '{' after top-level value"},
      {"{} x", "invalid character 'x' after top-level value"},
      {"01", "invalid character '1' after top-level value"},
      {"[01]", "invalid character '1' after array element"},
      {"1.5.2", "invalid character '.' after top-level value"},
      {"1\\", "invalid character '\\\\' after top-level value"},
      {"nulll", "invalid character 'l' after top-level value"},
      {"\"a\tb\"", "invalid character '\\t' in string literal"},
      {std::string_view("\"\0\"", 3), "invalid character '\\x00' in string literal"},
      {"\"\x1F\"", "invalid character '\\x1f' in string literal"},
      {"\"\\x\"", "invalid character 'x' in string escape code"},
      {"\"\\U0041\"", "invalid character 'U' in string escape code"},
      {"\"\\'\"", "invalid character '\\'' in string escape code"},
      {"\"\\ug000\"", "invalid character 'g' in \\u hexadecimal character escape"},
      {"\"\\u12\"", "invalid character '\"' in \\u hexadecimal character escape"},
      {"-x", "invalid character 'x' in numeric literal"},
      {"-.5", "invalid character '.' in numeric literal"},
      {"1.x", "invalid character 'x' after decimal point in numeric literal"},
      {"1.e5", "invalid character 'e' after decimal point in numeric literal"},
      {"1ex", "invalid character 'x' in exponent of numeric literal"},
      {"1e+-1", "invalid character '-' in exponent of numeric literal"},
      {"[1E]", "invalid character ']' in exponent of numeric literal"},
      {"tx", "invalid character 'x' in literal true (expecting 'r')"},
      {"trx", "invalid character 'x' in literal true (expecting 'u')"},
      {"trux", "invalid character 'x' in literal true (expecting 'e')"},
      {"fx", "invalid character 'x' in literal false (expecting 'a')"},
      {"fax", "invalid character 'x' in literal false (expecting 'l')"},
      {"falx", "invalid character 'x' in literal false (expecting 's')"},
      {"falsx", "invalid character 'x' in literal false (expecting 'e')"},
      {"nx", "invalid character 'x' in literal null (expecting 'u')"},
      {"nux", "invalid character 'x' in literal null (expecting 'l')"},
      {"nulx", "invalid character 'x' in literal null (expecting 'l')"},
      {"[nul]", "invalid character ']' in literal null (expecting 'l')"},
      // The first error in the document decides, however late.
      {"[1, 2, 3, {\"a\": tru}]", "invalid character '}' in literal true (expecting 'e')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(syntaxError(c.input), c.message);
  }
}

// Each result is the one the input would give with a space added at its end. After "1e" a space is
// no digit, so the exponent error names ' '. After "[1" a space is allowed but the array is still
// open, which gives the general message. After "0" the space completes the number and there is no
// error.
TEST(JsonReader, EndOfInputReadsAsOneSpace) {
  const struct {
    std::string_view input;
    std::string_view message;
  } cases[] = {
      {"", "unexpected end of JSON input"},
      {" \n\r\t ", "unexpected end of JSON input"},
      {"[", "unexpected end of JSON input"},
      {"[1,", "unexpected end of JSON input"},
      {"[1", "unexpected end of JSON input"},
      {"{", "unexpected end of JSON input"},
      {"{\"a\"", "unexpected end of JSON input"},
      {"{\"a\":", "unexpected end of JSON input"},
      {"{\"a\":1", "unexpected end of JSON input"},
      {"{\"a\":1,", "unexpected end of JSON input"},
      {"\"abc", "unexpected end of JSON input"},
      {"\"\\u00e9", "unexpected end of JSON input"},
      {"{\"ab", "unexpected end of JSON input"},
      // Where a space itself is invalid, its position's error names ' '.
      {"-", "invalid character ' ' in numeric literal"},
      {"1.", "invalid character ' ' after decimal point in numeric literal"},
      {"1e", "invalid character ' ' in exponent of numeric literal"},
      {"1e+", "invalid character ' ' in exponent of numeric literal"},
      {"[1E-", "invalid character ' ' in exponent of numeric literal"},
      {"t", "invalid character ' ' in literal true (expecting 'r')"},
      {"fals", "invalid character ' ' in literal false (expecting 'e')"},
      {"[nul", "invalid character ' ' in literal null (expecting 'l')"},
      {"\"\\", "invalid character ' ' in string escape code"},
      {"\"\\u0", "invalid character ' ' in \\u hexadecimal character escape"},
      // A complete value at the end needs nothing after it.
      {"0", ""},
      {"-12.5e+3", ""},
      {"true", ""},
      {"{} \n", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(syntaxError(c.input), c.message);
  }
}

// Every byte that is not a valid escape letter, shown after a backslash in a string.
TEST(JsonReader, ShowsTheOffendingByte) {
  const struct {
    unsigned char byte;
    std::string_view shown;
  } cases[] = {
      {0x00, "'\\x00'"},    {0x01, "'\\x01'"},    {0x07, "'\\a'"},      {0x08, "'\\b'"},
      {0x09, "'\\t'"},      {0x0A, "'\\n'"},      {0x0B, "'\\v'"},      {0x0C, "'\\f'"},
      {0x0D, "'\\r'"},      {0x0E, "'\\x0e'"},    {0x1B, "'\\x1b'"},    {' ', "' '"},
      {'\'', "'\\''"},      {'a', "'a'"},         {'~', "'~'"},         {0x7F, "'\\x7f'"},
      {0x80, "'\\u0080'"},  {0x9F, "'\\u009f'"},  {0xA0, "'\\u00a0'"},  {0xA1, "'\xC2\xA1'"},
      {0xAC, "'\xC2\xAC'"}, {0xAD, "'\\u00ad'"},  {0xAE, "'\xC2\xAE'"}, {0xC3, "'\xC3\x83'"},
      {0xE9, "'\xC3\xA9'"}, {0xFF, "'\xC3\xBF'"},
  };
  for (const auto& c : cases) {
    // Printed as a number, because many of these bytes would be invisible or garbled in the test
    // log.
    SCOPED_TRACE(static_cast<int>(c.byte));
    // Builds a quote, a backslash, the byte and a closing quote. Adding a char rather than a C
    // string keeps the byte 0x00. Do not add a row for a character that may follow a backslash:
    // with 'n' the document would be well formed, and with 'u' the error would move on to the
    // closing quote.
    const std::string input = std::string("\"\\") + static_cast<char>(c.byte) + "\"";
    EXPECT_EQ(syntaxError(input),
              "invalid character " + std::string(c.shown) + " in string escape code");
  }
  // The double quote shows as itself; of a multi-byte character only the first byte shows.
  EXPECT_EQ(syntaxError("{\"a\"\"b\"}"), "invalid character '\"' after object key");
  // The first byte, 0xC3, is shown as U+00C3, whose UTF-8 form is C3 83. The second byte is never
  // reached.
  EXPECT_EQ(syntaxError("\xC3\xA9"), "invalid character '\xC3\x83' looking for beginning of value");
  // The number ends at 0xE2, so the error is about what follows an array element, and the byte is
  // shown as U+00E2, or C3 A2.
  EXPECT_EQ(syntaxError("[1\xE2\x82\xAC]"), "invalid character '\xC3\xA2' after array element");
}

TEST(JsonReader, NestingLimit) {
  // Repeats the opening text, adds the inner text once and repeats the closing text: depth 2 with
  // "[" and "]" gives "[[]]". If the opening text opens two containers, the closing text must
  // close both in reverse order, as "]}" does for "{\"a\":[".
  const auto nested = [](std::size_t depth, std::string_view open, std::string_view close,
                          std::string_view inner = "") {
    std::string doc;
    for (std::size_t i = 0; i < depth; ++i)
      doc += open;
    doc += inner;
    for (std::size_t i = 0; i < depth; ++i)
      doc += close;
    return doc;
  };
  // The limit itself is still allowed; only the container after it is refused.
  EXPECT_EQ(syntaxError(nested(kMaxJsonDepth, "[", "]")), "");
  // Each repetition opens an object and an array, so half as many repetitions reach the limit when
  // it is even. This shows that both kinds share one count.
  EXPECT_EQ(syntaxError(nested(kMaxJsonDepth / 2, "{\"a\":[", "]}")), "");
  // The byte named is the bracket that would open one container too many, so the error comes
  // before any closing bracket is read.
  EXPECT_EQ(syntaxError(nested(kMaxJsonDepth + 1, "[", "]")),
            "invalid character '[' exceeded max depth");
  // A document that has been at the full depth and closed again is back at the top level, and the
  // error for a trailing byte is the usual one.
  EXPECT_EQ(syntaxError(nested(kMaxJsonDepth, "[", "]") + "x"),
            "invalid character 'x' after top-level value");
  // The limit counts open containers, not how many the document has.
  std::string siblings = "[";
  // Every round opens two containers and closes them again, so the document holds more than four
  // times the limit, yet at most three are open at once: the outer array, an inner array and its
  // object.
  for (std::size_t i = 0; i < 2 * kMaxJsonDepth; ++i)
    siblings += "[{}],";
  // The last element has no comma after it, because a trailing comma would itself be an error; the
  // final bracket closes the outer array.
  siblings += "[]]";
  EXPECT_EQ(syntaxError(siblings), "");
  // An earlier error wins over the depth.
  EXPECT_EQ(syntaxError("[x" + nested(kMaxJsonDepth + 1, "[", "]")),
            "invalid character 'x' looking for beginning of value");
  // An object nested through its member needs a value at the bottom. With depth 2 and the inner
  // text "1" the document is {"k":{"k":1}}.
  const std::string_view member = "{\"k\":";
  EXPECT_EQ(syntaxError(nested(kMaxJsonDepth, member, "}", "1")), "");
  // No inner value is needed here: the innermost member lacks one, but the brace over the limit
  // comes earlier in the document and decides the error.
  EXPECT_EQ(syntaxError(nested(kMaxJsonDepth + 1, member, "}")),
            "invalid character '{' exceeded max depth");
}

}  // namespace
}  // namespace yamlgen::frontend
