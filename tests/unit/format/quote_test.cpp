// The quoted forms of texts and characters.

#include "format/quote.hpp"

#include <gtest/gtest.h>

#include <string>

namespace yamlgen::format {
namespace {

// Pins the exact quoted text for strings and single characters, the test for backquoting, and the
// U+ form. Invalid input is treated in two ways: a string shows its bad bytes one by one as \x
// escapes, so none is lost, while a number that is no valid character is quoted as U+FFFD.
// Printable characters stay as they are unless ASCII is asked for.
TEST(Quote, DoubleQuotedForm) {
  const struct {
    std::string_view text;
    bool asciiOnly;
    std::string_view expected;
  } cases[] = {
      {"", false, R"("")"},
      {"plain text", false, R"("plain text")"},
      {"\"\\", false, R"("\"\\")"},
      {"'", false, R"("'")"},
      {"\a\b\f\n\r\t\v", false, R"("\a\b\f\n\r\t\v")"},
      {std::string_view("\0\x1f\x7f", 3), false, R"("\x00\x1f\x7f")"},
      {"é", false, "\"é\""},
      {"é", true, R"("\u00e9")"},
      {"\xc2\xa0", false, R"("\u00a0")"},      // no-break space is not printable
      {"\xe2\x80\x8b", false, R"("\u200b")"},  // zero width space
      {"\xef\xbb\xbf", false, R"("\ufeff")"},
      {"\xc2\x85", false, R"("\u0085")"},              // a C1 control
      {"\xf3\xa0\x80\x81", false, R"("\U000e0001")"},  // a format character above U+FFFF
      {"\xf0\x9f\x98\x80", false, "\"\xf0\x9f\x98\x80\""},
      {"\xf0\x9f\x98\x80", true, R"("\U0001f600")"},
      {"\xef\xbf\xbd", false, "\"\xef\xbf\xbd\""},  // a real U+FFFD is printable
      {"\xef\xbf\xbd", true, R"("\ufffd")"},
      {"a\xffz", false, R"("a\xffz")"},
      {"\xe2\x82", false, R"("\xe2\x82")"},          // truncated sequence, byte by byte
      {"\xed\xa0\x80", false, R"("\xed\xa0\x80")"},  // an encoded surrogate
      {"\xc0\xaf", false, R"("\xc0\xaf")"},          // overlong
      {"\xf0\x9f\x98", false, R"("\xf0\x9f\x98")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    appendQuoted(out, c.text, c.asciiOnly);
    EXPECT_EQ(out, c.expected);
  }
  EXPECT_EQ(quoted("x\ny"), R"("x\ny")");
}

// A character assigned after Unicode 15.0.0 must count as unprintable.
TEST(Quote, CharacterNewerThanTheUnicodeVersionIsEscaped) {
  // The two characters lie on either side of the table's version, so moving to later Unicode data
  // makes the first expectation fail.
  EXPECT_EQ(quoted("\xf0\xae\xaf\xb0"), R"("\U0002ebf0")");       // U+2EBF0, Unicode 15.1
  EXPECT_EQ(quoted("\xf0\x9f\xab\xa8"), "\"\xf0\x9f\xab\xa8\"");  // U+1FAE8, Unicode 15.0
}

// The single quote is escaped and the double quote is not, the reverse of the string form.
// 0x110000 is one past the last code point and is replaced; 0x10FFFF is valid but unprintable, so
// it keeps its number.
TEST(Quote, SingleQuotedForm) {
  const struct {
    std::int64_t rune;
    bool asciiOnly;
    std::string_view expected;
  } cases[] = {
      {65, false, "'A'"},
      {10, false, R"('\n')"},
      {233, false, "'é'"},
      {233, true, R"('\u00e9')"},
      {39, false, R"('\'')"},
      {34, false, "'\"'"},
      {92, false, R"('\\')"},
      {0, false, R"('\x00')"},
      {0x7f, false, R"('\x7f')"},
      {-1, false, "'\xef\xbf\xbd'"},
      {0xD800, false, "'\xef\xbf\xbd'"},
      {0x110000, false, "'\xef\xbf\xbd'"},
      {0x110000, true, R"('\ufffd')"},
      {0x10FFFF, false, R"('\U0010ffff')"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    appendQuotedRune(out, c.rune, c.asciiOnly);
    EXPECT_EQ(out, c.expected);
  }
}

// Nothing can be escaped between backquotes, so a backquote or invalid UTF-8 rules the form out.
// Tab passes, unlike the other control characters here, and the byte order mark fails although a
// zero width space passes.
TEST(Quote, BackquoteTest) {
  EXPECT_TRUE(canBackquote(""));
  EXPECT_TRUE(canBackquote("abc \t\"'\\"));
  EXPECT_TRUE(canBackquote("é\xc2\xa0\xe2\x80\x8b"));  // unprintable multi-byte characters pass
  EXPECT_FALSE(canBackquote("a`b"));
  EXPECT_FALSE(canBackquote("a\nb"));
  EXPECT_FALSE(canBackquote("a\rb"));
  EXPECT_FALSE(canBackquote("\x7f"));
  EXPECT_FALSE(canBackquote("\xef\xbb\xbf"));
  EXPECT_FALSE(canBackquote("a\xff"));
  // The length is needed: a view of the plain literal would be empty, and empty text passes.
  EXPECT_FALSE(canBackquote(std::string_view("\0", 1)));
}

// The number has at least four hex digits, and the quoted character follows only if printable.
// Out-of-range numbers are not replaced here: -1 appears as its 64-bit pattern, sixteen Fs.
TEST(Quote, UnicodeForm) {
  const struct {
    std::int64_t rune;
    std::string_view expected;
  } cases[] = {
      {'=', "U+003D '='"},
      {0x20AC, "U+20AC '€'"},
      {0x0B, "U+000B"},
      {0xA0, "U+00A0"},
      {0x1F600, "U+1F600 '\xf0\x9f\x98\x80'"},
      {0x110000, "U+110000"},
      {0xD800, "U+D800"},
      {-1, "U+FFFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    std::string out;
    appendUnicodeForm(out, c.rune);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
}  // namespace yamlgen::format
