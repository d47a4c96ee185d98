// UTF-8 decoding, encoding, counting and trimming, with the malformed inputs
// that the strict decoder must split into single U+FFFD bytes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "unicode/unicode.hpp"

namespace yamlgen::unicode {
namespace {

using Steps = std::vector<std::pair<char32_t, std::size_t>>;

// Collects the rune and width of each decoding step, moving on by the width the decoder reports.
// The end test lives in the loop, because decodeUtf8 reports width 0 there; a width of 0 any
// earlier would keep the loop from ending. For C3 A9 A9 the steps are {0xE9, 2} and then {U+FFFD,
// 1}.
Steps decodeAll(std::string_view text) {
  Steps steps;
  for (std::size_t pos = 0; pos < text.size();) {
    const Decoded d = decodeUtf8(text, pos);
    steps.emplace_back(d.rune, d.width);
    pos += d.width;
  }
  return steps;
}

// Width 1 sets these steps apart from a real U+FFFD in the text, which decodes to the same rune
// with width 3. The parentheses pick the count-and-value constructor of the vector.
Steps invalidBytes(std::size_t n) {
  return Steps(n, {kReplacementChar, 1});
}

TEST(DecodeUtf8Test, ValidSequencesAtTheirBoundaries) {
  const struct {
    // The NUL row gives its length explicitly, since a view made from a plain literal ends at the
    // first NUL and would hold no bytes.
    std::string_view bytes;
    char32_t rune;
  } cases[] = {
      {std::string_view("\0", 1), 0x00},
      {"\x7F", 0x7F},
      {"\xC2\x80", 0x80},
      {"\xC3\xA9", 0xE9},
      {"\xDF\xBF", 0x7FF},
      {"\xE0\xA0\x80", 0x800},
      {"\xE2\x82\xAC", 0x20AC},
      {"\xED\x9F\xBF", 0xD7FF},
      {"\xEE\x80\x80", 0xE000},
      {"\xEF\xBF\xBD", 0xFFFD},
      {"\xEF\xBF\xBF", 0xFFFF},
      {"\xF0\x90\x80\x80", 0x10000},
      {"\xF0\x9F\x98\x80", 0x1F600},
      {"\xF4\x8F\xBF\xBF", 0x10FFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    // Comparing the whole list checks that one step took all the bytes, not just that the first
    // rune is right. The extra parentheses keep the commas inside the braces from splitting the
    // macro's arguments.
    EXPECT_EQ(decodeAll(c.bytes), (Steps{{c.rune, c.bytes.size()}}));
  }
}

TEST(DecodeUtf8Test, MalformedInputReadsOneByteAtATime) {
  const struct {
    const char* name;
    std::string_view bytes;
    // A bad sequence costs only its first byte, and decoding resumes at the next one. So E2 82 Z
    // yields two replacement steps and keeps the Z, and C3 C3 A9 loses the first lead but still
    // reads the second as U+00E9.
    Steps steps;
  } cases[] = {
      {"overlong NUL", "\xC0\x80", invalidBytes(2)},
      {"overlong DEL", "\xC1\xBF", invalidBytes(2)},
      {"overlong 3-byte", "\xE0\x80\x80", invalidBytes(3)},
      {"overlong U+07FF", "\xE0\x9F\xBF", invalidBytes(3)},
      {"overlong 4-byte", "\xF0\x80\x80\x80", invalidBytes(4)},
      {"overlong U+FFFF", "\xF0\x8F\xBF\xBF", invalidBytes(4)},
      {"first surrogate", "\xED\xA0\x80", invalidBytes(3)},
      {"last surrogate", "\xED\xBF\xBF", invalidBytes(3)},
      {"U+110000", "\xF4\x90\x80\x80", invalidBytes(4)},
      {"lead F5", "\xF5\x80\x80\x80", invalidBytes(4)},
      {"byte FF", "\xFF", invalidBytes(1)},
      {"byte FE", "\xFE", invalidBytes(1)},
      {"lone continuation", "\x80", invalidBytes(1)},
      {"stray continuation after a character", "\xC3\xA9\xA9", {{0xE9, 2}, {kReplacementChar, 1}}},
      {"stray continuation before ASCII", "\xBFZ", {{kReplacementChar, 1}, {'Z', 1}}},
      {"truncated at end (2 of 3)", "\xE2\x82", invalidBytes(2)},
      {"truncated at end (3 of 4)", "\xF0\x9F\x98", invalidBytes(3)},
      {"truncated lead alone", "\xC3", invalidBytes(1)},
      {"interrupted by ASCII",
       "\xE2\x82Z",
       {{kReplacementChar, 1}, {kReplacementChar, 1}, {'Z', 1}}},
      {"interrupted by a lead", "\xC3\xC3\xA9", {{kReplacementChar, 1}, {0xE9, 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(decodeAll(c.bytes), c.steps);
  }
}

TEST(DecodeUtf8Test, DecodesFromTheGivenPositionAndStopsAtTheEnd) {
  // The letter is at position 0, the lead byte at 1 and its continuation at 2, so position 3 is
  // the size of the text.
  const std::string_view text = "a\xC3\xA9";
  EXPECT_EQ(decodeUtf8(text, 1).rune, 0xE9u);
  EXPECT_EQ(decodeUtf8(text, 2).width, 1u);  // a continuation byte on its own
  EXPECT_EQ(decodeUtf8(text, 3).width, 0u);
  EXPECT_EQ(decodeUtf8("", 0).width, 0u);
}

TEST(AppendUtf8Test, EncodesEveryScalarValueAndReplacesTheRest) {
  const struct {
    char32_t rune;
    // Surrogates and values past 0x10FFFF are written as EF BF BD, the encoding of U+FFFD, so the
    // output stays valid UTF-8 whatever number comes in.
    std::string_view bytes;
  } cases[] = {
      {'A', "A"},
      {0xE9, "\xC3\xA9"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0xD800, "\xEF\xBF\xBD"},
      {0xDFFF, "\xEF\xBF\xBD"},
      {0x110000, "\xEF\xBF\xBD"},
      {0xFFFFFFFF, "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    // The cast makes the trace print a number; C++20 deletes stream output of char32_t to narrow
    // streams.
    SCOPED_TRACE(static_cast<unsigned>(c.rune));
    // Starting with a character already in place shows that appendUtf8 adds to the string and does
    // not overwrite it.
    std::string out = "x";
    appendUtf8(out, c.rune);
    std::string expected = "x";
    expected += c.bytes;
    EXPECT_EQ(out, expected);
  }
}

TEST(AppendUtf8Test, RoundTripsThroughTheDecoder) {
  std::string out;
  for (char32_t r = 0; r <= kMaxRune; ++r) {
    // Surrogates lie inside the range but encode as U+FFFD, so they could not come back as
    // themselves.
    if (!isValidRune(r)) continue;
    // appendUtf8 only adds, and the decoder reads at position 0, so without the clear each pass
    // would see the first rune again.
    out.clear();
    appendUtf8(out, r);
    const Decoded d = decodeUtf8(out, 0);
    // ASSERT stops at the first mismatch; EXPECT could report a failure for each of more than a
    // million runes.
    ASSERT_EQ(d.rune, r);
    ASSERT_EQ(d.width, out.size()) << static_cast<unsigned>(r);
  }
}

// Checks both sides of each edge: 0xD7FF against 0xD800, 0xDFFF against 0xE000, and 0x10FFFF
// against 0x110000.
TEST(IsValidRuneTest, ExcludesSurrogatesAndValuesAboveTheMaximum) {
  EXPECT_TRUE(isValidRune(0));
  EXPECT_TRUE(isValidRune(0xD7FF));
  EXPECT_FALSE(isValidRune(0xD800));
  EXPECT_FALSE(isValidRune(0xDFFF));
  EXPECT_TRUE(isValidRune(0xE000));
  EXPECT_TRUE(isValidRune(0x10FFFF));
  EXPECT_FALSE(isValidRune(0x110000));
}

TEST(CountRunesTest, CountsCharactersAndInvalidBytes) {
  const struct {
    std::string_view text;
    // Each invalid byte counts as one, just as the decoder steps over it: ED A0 80 followed by
    // eight letters gives 3 + 8 = 11. In the row with seven digits the euro sign takes bytes 7 to
    // 9, so the count is 7 + 1 + 8 = 16.
    std::size_t count;
    bool valid;
  } cases[] = {
      {"", 0, true},
      {"abc", 3, true},
      {"h\xC3\xA9llo", 5, true},
      {"1234567\xE2\x82\xACxxxxxxxx", 16, true},  // a character across the 8-byte step
      {"0123456789abcdef\xF0\x9F\x98\x80", 17, true},
      {"\xFF\xFE", 2, false},
      {"\xE2\x82", 2, false},
      {"\xED\xA0\x80ghijklmn", 11, false},
      {"\xEF\xBF\xBD", 1, true},  // U+FFFD itself is valid
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(countRunes(c.text), c.count);
    // Validity cannot be read off the runes alone, since EF BF BD and a broken byte both decode to
    // U+FFFD.
    EXPECT_EQ(isValidUtf8(c.text), c.valid);
  }
}

TEST(TrimSpaceTest, TrimsUnicodeWhiteSpaceButNeverInvalidBytes) {
  const struct {
    const char* name;
    std::string_view text;
    // Trimming from the right has to find where the last character starts. In x 80 E3 80 80 the
    // final three bytes form a space and go, while the 80 before them belongs to nothing and
    // stays. A bare A0 is likewise kept, because only C2 A0 encodes the no-break space.
    std::string_view trimmed;
  } cases[] = {
      {"empty", "", ""},
      {"only spaces", " \t\n", ""},
      {"ASCII both ends", " \t\v\f\r\na b\r\n ", "a b"},
      {"no-break space", "\xC2\xA0x\xC2\xA0", "x"},
      {"ideographic space", "\xE3\x80\x80x\xE3\x80\x80", "x"},
      {"next line", "\xC2\x85x\xC2\x85", "x"},
      {"only ideographic space", "\xE3\x80\x80", ""},
      {"inner space kept", "a\xE3\x80\x80 b", "a\xE3\x80\x80 b"},
      {"zero width space is not space", "\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},
      {"U+180E is not space", "\xE1\xA0\x8E", "\xE1\xA0\x8E"},
      {"Latin-1 no-break byte", "\xA0x\xA0", "\xA0x\xA0"},
      {"overlong space", "\xC0\xA0x\xC0\xA0", "\xC0\xA0x\xC0\xA0"},
      {"truncated lead", " \xC2 ", "\xC2"},
      {"invalid byte before a space", "x\x80\xE3\x80\x80", "x\x80"},
      {"broken lead before a space", "\xE3\xC2\xA0", "\xE3"},
      {"run of continuations", "x\x80\x80\x80\x80\x80", "x\x80\x80\x80\x80\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string_view trimmed = trimSpace(c.text);
    EXPECT_EQ(trimmed, c.trimmed);
    // The result is a view into the argument, not a copy.
    EXPECT_GE(trimmed.data(), c.text.data());
    // Together the two bounds also cover empty results: a text of spaces alone must give an empty
    // view placed inside the argument, not a detached one.
    EXPECT_LE(trimmed.data() + trimmed.size(), c.text.data() + c.text.size());
  }
}

TEST(TrimSpaceTest, IsBlank) {
  EXPECT_TRUE(isBlank(""));
  // Mixes spaces of one, three and two bytes, so the check must step by whole characters.
  EXPECT_TRUE(isBlank(" \xE3\x80\x80\xC2\xA0\n"));
  EXPECT_FALSE(isBlank(" x "));
  // An invalid byte counts as content, in line with trimSpace, which keeps it.
  EXPECT_FALSE(isBlank("\xFF"));
  EXPECT_FALSE(isBlank("\xE2\x80\x8B"));
}

}  // namespace
}  // namespace yamlgen::unicode
