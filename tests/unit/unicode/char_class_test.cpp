// Character classes and fold keys, checked against answers taken from the
// Unicode 15.0.0 standard itself rather than from the generated tables.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "unicode/unicode.hpp"

namespace yamlgen::unicode {
namespace {

// Names a code point in failure messages, padded to at least four digits: 0x41 becomes U+0041. The
// longest result, U+FFFFFFFF, takes ten characters and the terminator, so it fits the buffer.
std::string hex(char32_t r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(r));
  return buf;
}

// The four flags are separate expectations and may overlap: a digit is also printable, and U+0020
// is both printable and a space.
struct ClassCase {
  char32_t rune;
  bool letter;
  bool digit;
  bool printable;
  bool space;
  // Used only in the trace, to tell a reader of a failure why the code point was chosen.
  const char* why;
};

// Many cases stand on either side of a boundary. U+D7A3 is the last Hangul syllable and U+D7A4
// must already be nothing, and U+1FAE8 next to U+1FAE9 catches tables made from a later Unicode
// version. Being numeric is not enough for a digit: U+00B2, U+2164 and U+3007 are printable only.
// Values above U+10FFFF must be answered with false in all four classes.
TEST(CharClassTest, HandPickedCodePoints) {
  const ClassCase cases[] = {
      {U'A', true, false, true, false, "ASCII letter"},
      {U'0', false, true, true, false, "ASCII digit"},
      {U'_', false, false, true, false, "ASCII punctuation"},
      {0x20, false, false, true, true, "the one printable space"},
      {0x09, false, false, false, true, "tab"},
      {0x0B, false, false, false, true, "vertical tab"},
      {0x7F, false, false, false, false, "DEL"},
      {0x85, false, false, false, true, "NEXT LINE is White_Space"},
      {0x9F, false, false, false, false, "C1 control"},
      {0xA0, false, false, false, true, "NO-BREAK SPACE is Zs"},
      {0xAA, true, false, true, false, "FEMININE ORDINAL INDICATOR is Lo"},
      {0xAD, false, false, false, false, "SOFT HYPHEN is Cf"},
      {0xB2, false, false, true, false, "SUPERSCRIPT TWO is No"},
      {0xE9, true, false, true, false, "e with acute"},
      {0x0301, false, false, true, false, "COMBINING ACUTE ACCENT is Mn"},
      {0x0378, false, false, false, false, "unassigned"},
      {0x0660, false, true, true, false, "ARABIC-INDIC DIGIT ZERO"},
      {0x1680, false, false, false, true, "OGHAM SPACE MARK"},
      {0x180E, false, false, false, false, "MONGOLIAN VOWEL SEPARATOR left White_Space"},
      {0x200A, false, false, false, true, "HAIR SPACE"},
      {0x200B, false, false, false, false, "ZERO WIDTH SPACE is Cf"},
      {0x2028, false, false, false, true, "LINE SEPARATOR"},
      {0x2164, false, false, true, false, "ROMAN NUMERAL FIVE is Nl"},
      {0x3000, false, false, false, true, "IDEOGRAPHIC SPACE"},
      {0x3007, false, false, true, false, "IDEOGRAPHIC NUMBER ZERO is Nl"},
      {0x4E00, true, false, true, false, "first CJK ideograph (range line)"},
      {0x9FFF, true, false, true, false, "last CJK ideograph (range line)"},
      {0xAC00, true, false, true, false, "first Hangul syllable"},
      {0xD7A3, true, false, true, false, "last Hangul syllable"},
      {0xD7A4, false, false, false, false, "after the Hangul syllables"},
      {0xD800, false, false, false, false, "surrogate"},
      {0xE000, false, false, false, false, "private use"},
      {0xFEFF, false, false, false, false, "ZERO WIDTH NO-BREAK SPACE is Cf"},
      {0xFFFD, false, false, true, false, "REPLACEMENT CHARACTER is So"},
      {0xFFFE, false, false, false, false, "noncharacter"},
      {0x11F50, false, true, true, false, "KAWI DIGIT ZERO, new in 15.0"},
      {0x1D7CE, false, true, true, false, "MATHEMATICAL BOLD DIGIT ZERO"},
      {0x1E900, true, false, true, false, "ADLAM CAPITAL LETTER ALIF"},
      {0x1F600, false, false, true, false, "emoji"},
      {0x1F6DC, false, false, true, false, "WIRELESS, new in 15.0"},
      {0x1FAE8, false, false, true, false, "SHAKING FACE, new in 15.0"},
      {0x1FAE9, false, false, false, false, "assigned in 16.0"},
      {0x2EBF0, false, false, false, false, "CJK extension I, assigned in 15.1"},
      {0x31350, true, false, true, false, "CJK extension H, new in 15.0"},
      {0x323AF, true, false, true, false, "last of CJK extension H"},
      {0x323B0, false, false, false, false, "after CJK extension H"},
      {0xE0001, false, false, false, false, "LANGUAGE TAG is Cf"},
      {0x10FFFF, false, false, false, false, "last code point, noncharacter"},
      {0x110000, false, false, false, false, "beyond Unicode"},
      {0xFFFFFFFF, false, false, false, false, "beyond Unicode"},
  };
  for (const ClassCase& c : cases) {
    SCOPED_TRACE(hex(c.rune) + " " + c.why);
    EXPECT_EQ(isLetter(c.rune), c.letter);
    EXPECT_EQ(isDigit(c.rune), c.digit);
    EXPECT_EQ(isPrintable(c.rune), c.printable);
    EXPECT_EQ(isSpace(c.rune), c.space);
  }
}

// The expected answers are worked out by plain range comparisons, for all 128 ASCII values. The
// fold key of a lower-case letter is its capital, 0x20 lower: 'a' is 0x61 and gives 0x41.
// Everything else is its own key.
TEST(CharClassTest, AsciiMatchesTheUsualClasses) {
  for (char32_t r = 0; r < 0x80; ++r) {
    SCOPED_TRACE(hex(r));
    const bool upper = r >= 'A' && r <= 'Z';
    const bool lower = r >= 'a' && r <= 'z';
    EXPECT_EQ(isLetter(r), upper || lower);
    EXPECT_EQ(isDigit(r), r >= '0' && r <= '9');
    EXPECT_EQ(isPrintable(r), r >= 0x20 && r <= 0x7E);
    EXPECT_EQ(isSpace(r), (r >= 0x09 && r <= 0x0D) || r == 0x20);
    EXPECT_EQ(foldKey(r), lower ? r - 0x20 : r);
  }
}

// Sizes of the classes over the whole code space, from the per-category
// totals that Unicode 15.0.0 publishes. A lost "<..., First>"/"<..., Last>"
// block or a missing category shows up here at once.
TEST(CharClassTest, ClassSizesMatchTheStandard) {
  std::size_t letters = 0, digits = 0, printable = 0;
  std::vector<char32_t> spaces;
  // The upper bound is included and surrogates are not skipped, so the counts cover the whole code
  // space.
  for (char32_t r = 0; r <= kMaxRune; ++r) {
    // A true result adds one to the count.
    letters += isLetter(r);
    digits += isDigit(r);
    printable += isPrintable(r);
    if (isSpace(r)) spaces.push_back(r);
  }
  EXPECT_EQ(letters, 136104u);  // Lu 1831 + Ll 2233 + Lt 31 + Lm 397 + Lo 131612
  // These are the decimal digits, category Nd. They are part of the 1831 numbers that the
  // printable total below includes.
  EXPECT_EQ(digits, 680u);
  // L 136104 + M 2450 + N 1831 + P 842 + S 7770, and U+0020.
  EXPECT_EQ(printable, 148998u);
  const std::vector<char32_t> whiteSpace = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,
                                            0xA0,   0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004,
                                            0x2005, 0x2006, 0x2007, 0x2008, 0x2009, 0x200A, 0x2028,
                                            0x2029, 0x202F, 0x205F, 0x3000};
  // The loop collected the spaces in ascending order, so comparing the lists finds a missing code
  // point as well as an extra one, which a count alone could not tell apart if both occurred.
  EXPECT_EQ(spaces, whiteSpace);
}

// Checks relations that must hold between the classes at each code point, where the totals above
// could still agree by chance. Letters and digits are printable and do not overlap, and no space
// except U+0020 is printable.
TEST(CharClassTest, ClassesNestAsCategoriesDo) {
  for (char32_t r = 0; r <= kMaxRune; ++r) {
    if (isDigit(r) || isLetter(r)) {
      // Fatal checks stop at the first bad code point instead of reporting over a million of them.
      // The name is streamed to the assertion, so it is built only on failure, not on each pass as
      // a trace would be.
      ASSERT_TRUE(isPrintable(r)) << hex(r);
      ASSERT_FALSE(isDigit(r) && isLetter(r)) << hex(r);
    }
    if (isSpace(r) && r != 0x20) {
      ASSERT_FALSE(isPrintable(r)) << hex(r);
    }
  }
}

// The key is the smallest code point of a group of case variants, whichever case that is. For
// U+0178 it is the small letter U+00FF, because the capital has the higher number, and iota goes
// to the combining mark U+0345, which lies below both Greek letters. Code points without a simple
// folding, and values beyond Unicode, come back unchanged.
TEST(FoldKeyTest, HandPickedOrbits) {
  const struct {
    char32_t rune;
    char32_t key;
    const char* why;
  } cases[] = {
      {U'a', U'A', "ASCII lower"},
      {U'A', U'A', "ASCII upper"},
      {U'@', U'@', "just before A"},
      {U'`', U'`', "just before a"},
      {U'{', U'{', "just after z"},
      {U'k', U'K', "{K, k, KELVIN SIGN}"},
      {0x212A, U'K', "KELVIN SIGN"},
      {U's', U'S', "{S, s, LONG S}"},
      {0x017F, U'S', "LATIN SMALL LETTER LONG S"},
      {0xE9, 0xC9, "e with acute"},
      {0xC5, 0xC5, "{A with ring, a with ring, ANGSTROM SIGN}"},
      {0x212B, 0xC5, "ANGSTROM SIGN"},
      {0xFF, 0xFF, "y with diaeresis is below its capital"},
      {0x0178, 0xFF, "Y with diaeresis"},
      {0x01C6, 0x01C4, "{DZ, Dz, dz with caron}"},
      {0x01C5, 0x01C4, "title case Dz with caron"},
      {0x03C2, 0x03A3, "final sigma"},
      {0x03C3, 0x03A3, "sigma"},
      {0x03B9, 0x0345, "iota joins COMBINING GREEK YPOGEGRAMMENI"},
      {0x1FBE, 0x0345, "GREEK PROSGEGRAMMENI"},
      {0x2126, 0x03A9, "OHM SIGN"},
      {0x1E9E, 0xDF, "capital sharp s folds simply onto sharp s"},
      {0xDF, 0xDF, "sharp s"},
      {0x0130, 0x0130, "capital I with dot has only a full folding"},
      {0x0131, 0x0131, "dotless i has no folding"},
      {0xAB70, 0x13A0, "Cherokee small letter folds to capital"},
      {0x13F8, 0x13F0, "Cherokee small ye"},
      {0x10428, 0x10400, "Deseret"},
      {0x1E922, 0x1E900, "Adlam"},
      {0x4E00, 0x4E00, "no case"},
      {0x110000, 0x110000, "beyond Unicode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.rune) + " " + c.why);
    EXPECT_EQ(foldKey(c.rune), c.key);
  }
}

// A key is the smallest member of its orbit, so it is its own key.
TEST(FoldKeyTest, KeysAreStable) {
  // Together the two checks say that a key never lies above its code point and that folding twice
  // changes nothing more. That the members of one orbit share a key is checked by the hand-picked
  // cases above.
  for (char32_t r = 0; r <= kMaxRune; ++r) {
    const char32_t key = foldKey(r);
    ASSERT_LE(key, r) << hex(r);
    ASSERT_EQ(foldKey(key), key) << hex(r);
  }
}

}  // namespace
}  // namespace yamlgen::unicode
