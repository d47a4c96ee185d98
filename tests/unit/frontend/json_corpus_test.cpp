// The reader against a public corpus of JSON parsing tests. The first letter
// of each file name is the expectation: y_ accept, n_ reject, i_ the reader's
// own rules decide (the decisions are the tables below).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/json_payload.hpp"
#include "frontend/json_reader.hpp"
#include "frontend/json_value.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::frontend {
namespace {

namespace fs = std::filesystem;

const fs::path kCorpusDir = fs::path(YAMLGEN_JSON_CORPUS_DIR);

// The corpus lives outside the repository: a build without it skips these
// tests (and says so), but CI must never pass without having run them.
#define SKIP_UNLESS_CORPUS_PRESENT()                                           \
  do {                                                                         \
    if (fs::is_directory(kCorpusDir)) break;                                   \
    const char* ci = std::getenv("CI");                                        \
    if (ci != nullptr && std::string_view(ci) == "true") {                     \
      FAIL() << "no corpus at " << kCorpusDir << ", and CI requires it";       \
    }                                                                          \
    GTEST_SKIP() << "no corpus at " << kCorpusDir;                             \
  } while (false)

// i_ documents: the syntax message, or empty when the document is accepted.
const std::map<std::string, std::string, std::less<>> kImplementationDefined = {
    // Numbers beyond the double range are well formed; converting them is
    // the mapping's business (see kOutOfRangeNumbers).
    {"i_number_double_huge_neg_exp.json", ""},
    {"i_number_huge_exp.json", ""},
    {"i_number_neg_int_huge_exp.json", ""},
    {"i_number_pos_double_huge_exp.json", ""},
    {"i_number_real_neg_overflow.json", ""},
    {"i_number_real_pos_overflow.json", ""},
    {"i_number_real_underflow.json", ""},
    {"i_number_too_big_neg_int.json", ""},
    {"i_number_too_big_pos_int.json", ""},
    {"i_number_very_big_negative_int.json", ""},
    // Lone and inverted surrogate escapes are accepted and become U+FFFD.
    {"i_object_key_lone_2nd_surrogate.json", ""},
    {"i_string_1st_surrogate_but_2nd_missing.json", ""},
    {"i_string_1st_valid_surrogate_2nd_invalid.json", ""},
    {"i_string_incomplete_surrogate_and_escape_valid.json", ""},
    {"i_string_incomplete_surrogate_pair.json", ""},
    {"i_string_incomplete_surrogates_escape_valid.json", ""},
    {"i_string_invalid_lonely_surrogate.json", ""},
    {"i_string_invalid_surrogate.json", ""},
    {"i_string_inverted_surrogates_U+1D11E.json", ""},
    {"i_string_lone_second_surrogate.json", ""},
    // Raw bytes of 0x20 and up are accepted in strings whether or not they
    // form UTF-8; each invalid byte becomes U+FFFD when decoded.
    {"i_string_UTF-8_invalid_sequence.json", ""},
    {"i_string_UTF8_surrogate_U+D800.json", ""},
    {"i_string_invalid_utf-8.json", ""},
    {"i_string_iso_latin_1.json", ""},
    {"i_string_lone_utf8_continuation_byte.json", ""},
    {"i_string_not_in_unicode_range.json", ""},
    {"i_string_overlong_sequence_2_bytes.json", ""},
    {"i_string_overlong_sequence_6_bytes.json", ""},
    {"i_string_overlong_sequence_6_bytes_null.json", ""},
    {"i_string_truncated-utf-8.json", ""},
    // Only UTF-8 is read: other encodings and a byte-order mark fail on their first byte.
    {"i_string_UTF-16LE_with_BOM.json",
     "invalid character '\xC3\xBF' looking for beginning of value"},
    {"i_string_utf16BE_no_BOM.json", "invalid character '\\x00' looking for beginning of value"},
    {"i_string_utf16LE_no_BOM.json", "invalid character '\\x00' looking for beginning of value"},
    {"i_structure_UTF-8_BOM_empty_object.json",
     "invalid character '\xC3\xAF' looking for beginning of value"},
    // Far below the nesting limit.
    {"i_structure_500_nested_arrays.json", ""},
};

// i_number_ documents hold one number in an array: true when converting it
// overflows, false when it gives a finite double (an underflow gives zero).
const std::map<std::string, bool, std::less<>> kOutOfRangeNumbers = {
    {"i_number_double_huge_neg_exp.json", false}, {"i_number_huge_exp.json", true},
    {"i_number_neg_int_huge_exp.json", true},     {"i_number_pos_double_huge_exp.json", true},
    {"i_number_real_neg_overflow.json", true},    {"i_number_real_pos_overflow.json", true},
    {"i_number_real_underflow.json", false},      {"i_number_too_big_neg_int.json", false},
    {"i_number_too_big_pos_int.json", false},     {"i_number_very_big_negative_int.json", false},
};

struct Document {
  std::string name;
  std::string bytes;
};

std::vector<Document> corpus() {
  std::vector<Document> docs;
  for (const auto& entry : fs::directory_iterator(kCorpusDir)) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    docs.push_back(
        {entry.path().filename().string(), std::string(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(docs.begin(), docs.end(),
            [](const Document& a, const Document& b) { return a.name < b.name; });
  return docs;
}

// Every string of an accepted document decodes to valid UTF-8.
void expectStringsDecodeToUtf8(std::string_view document) {
  JsonReader reader(document);
  std::string scratch;
  for (JsonToken t = reader.next(); t != JsonToken::End; t = reader.next()) {
    ASSERT_NE(t, JsonToken::Error);
    if (t == JsonToken::String) {
      EXPECT_TRUE(unicode::isValidUtf8(reader.string(scratch)));
    }
  }
}

bool isSyntaxMessage(const std::string& message) {
  static const std::string_view kContexts[] = {
      "looking for beginning of value",
      "looking for beginning of object key string",
      "after object key",
      "after object key:value pair",
      "after array element",
      "after top-level value",
      "in string literal",
      "in string escape code",
      "in \\u hexadecimal character escape",
      "in numeric literal",
      "after decimal point in numeric literal",
      "in exponent of numeric literal",
      "in literal true (expecting '",
      "in literal false (expecting '",
      "in literal null (expecting '",
      "exceeded max depth",
  };
  if (message == "unexpected end of JSON input") return true;
  if (message.rfind("invalid character '", 0) != 0) return false;
  return std::any_of(std::begin(kContexts), std::end(kContexts), [&](std::string_view context) {
    return message.find("' " + std::string(context)) != std::string::npos;
  });
}

TEST(JsonCorpus, EveryDocumentMeetsItsExpectation) {
  SKIP_UNLESS_CORPUS_PRESENT();
  std::size_t counted[3] = {};
  for (const Document& doc : corpus()) {
    SCOPED_TRACE(doc.name);
    const std::string error = jsonSyntaxError(doc.bytes);
    const std::optional<std::string> payloadError = payloadFromJson(doc.bytes).error;
    switch (doc.name.front()) {
      case 'y':
        ++counted[0];
        EXPECT_EQ(error, "");
        break;
      case 'n':
        ++counted[1];
        EXPECT_TRUE(isSyntaxMessage(error)) << error;
        EXPECT_EQ(payloadError, error);
        break;
      default: {
        ++counted[2];
        const auto decision = kImplementationDefined.find(doc.name);
        ASSERT_NE(decision, kImplementationDefined.end()) << "no decision for this document";
        EXPECT_EQ(error, decision->second);
        break;
      }
    }
    if (error.empty()) {
      expectStringsDecodeToUtf8(doc.bytes);
      // An accepted document is never a syntax error to the mapping either.
      if (payloadError) {
        EXPECT_EQ(payloadError->rfind("type mismatch: ", 0), 0u) << *payloadError;
      }
    }
  }
  EXPECT_GT(counted[0], 0u);
  EXPECT_GT(counted[1], 0u);
  EXPECT_EQ(counted[2], kImplementationDefined.size());
}

TEST(JsonCorpus, OutOfRangeNumbersOverflowOrRoundToZero) {
  SKIP_UNLESS_CORPUS_PRESENT();
  for (const auto& [name, overflows] : kOutOfRangeNumbers) {
    SCOPED_TRACE(name);
    std::ifstream in(kCorpusDir / name, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    JsonReader reader(bytes);
    ASSERT_EQ(reader.next(), JsonToken::BeginArray);
    ASSERT_EQ(reader.next(), JsonToken::Number);
    EXPECT_EQ(!jsonNumberToDouble(reader.number()).has_value(), overflows);
  }
}

}  // namespace
}  // namespace yamlgen::frontend
