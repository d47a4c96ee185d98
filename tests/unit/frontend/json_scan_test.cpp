// The scan over a string's plain bytes: every tier (words, and vectors where
// the target has them) stops at the byte the plain byte loop stops at, on
// any machine, whatever the byte order.

#include "frontend/json_scan.hpp"

#include <random>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace yamlgen::frontend::json_scan {
namespace {

template <bool StopAtHighBytes>
void expectTiersAgree(std::string_view bytes, std::size_t pos) {
  const std::size_t expected = skipPlainStringBytes<StopAtHighBytes, Tier::Bytes>(bytes, pos);
  EXPECT_EQ((skipPlainStringBytes<StopAtHighBytes, Tier::Words>(bytes, pos)), expected);
  if constexpr (kHasVectorTier) {
    EXPECT_EQ((skipPlainStringBytes<StopAtHighBytes, Tier::Vector>(bytes, pos)), expected);
  }
  EXPECT_EQ((skipPlainStringBytes<StopAtHighBytes>(bytes, pos)), expected);
}

void expectAllAgree(std::string_view bytes) {
  for (std::size_t pos = 0; pos <= bytes.size(); ++pos) {
    SCOPED_TRACE("from " + std::to_string(pos));
    expectTiersAgree<true>(bytes, pos);
    expectTiersAgree<false>(bytes, pos);
  }
}

// Bytes that stop the scan, and their neighbours, which must not.
constexpr std::string_view kStops("\"\\\x00\x1f\x80\xff", 6);
constexpr std::string_view kNeighbours("\x21\x23\x5b\x5d\x20\x7f\xa2\xdc", 8);

// One stopping byte in plain text, in every lane of a word and of a vector
// and past them, then the same with a near miss before and after it.
TEST(JsonScan, OneStopAtEveryPosition) {
  EXPECT_EQ(skipPlainStringBytes<true>("abc\"", 0), 3u);
  EXPECT_EQ(skipPlainStringBytes<false>(std::string(40, 'a') + "\xc3\xa9\\", 0), 42u);
  EXPECT_EQ(skipPlainStringBytes<true>(std::string(40, 'a'), 0), 40u);
  for (const char stop : kStops) {
    for (std::size_t at = 0; at < 40; ++at) {
      std::string text(40, 'a');
      text[at] = stop;
      SCOPED_TRACE("byte " + std::to_string(static_cast<unsigned char>(stop)) + " at " +
                   std::to_string(at));
      expectAllAgree(text);
      for (const char near : kNeighbours) {
        if (at > 0) text[at - 1] = near;
        if (at + 1 < text.size()) text[at + 1] = near;
        expectAllAgree(text);
      }
    }
  }
}

// Mixes of stops and near misses side by side, where a word's borrow from
// one byte into the next could flag the wrong one.
TEST(JsonScan, MixedBytesAgreeWithTheByteLoop) {
  std::mt19937 random(30);
  const std::string alphabet = std::string("ab") + std::string(kStops) + std::string(kNeighbours);
  std::uniform_int_distribution<std::size_t> length(0, 48);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> percent(0, 99);
  for (int round = 0; round < 400; ++round) {
    std::string text(length(random), 'a');
    for (char& c : text) {
      if (percent(random) < 30) c = alphabet[pick(random)];
    }
    SCOPED_TRACE("round " + std::to_string(round));
    expectAllAgree(text);
  }
}

}  // namespace
}  // namespace yamlgen::frontend::json_scan
