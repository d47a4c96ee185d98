// The string scan's tiers (sixteen bytes at once with SSE2, eight in a word,
// one at a time) must stop at the same byte: every stop byte at every offset
// of texts up to three words long, from every start, over plain bytes that
// differ from a stop byte in one bit.

#include "frontend/json_scan.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace yamlgen::frontend::json_scan {
namespace {

// The first byte at or after `pos` a string scan stops at, found the plain way.
std::size_t expectedStop(std::string_view bytes, std::size_t pos, bool stopAtHighBytes) {
  for (; pos < bytes.size(); ++pos) {
    const auto c = static_cast<unsigned char>(bytes[pos]);
    if (c == '"' || c == '\\' || c < 0x20 || (stopAtHighBytes && c >= 0x80)) return pos;
  }
  return bytes.size();
}

template <bool StopAtHighBytes>
void expectEveryTierStops(std::string_view bytes, std::size_t pos, std::size_t want) {
  SCOPED_TRACE(testing::Message() << "size " << bytes.size() << ", from " << pos);
#ifdef __SSE2__
  EXPECT_EQ((skipPlainStringBytes<StopAtHighBytes, ScanTier::Sse2>(bytes, pos)), want);
#endif
  EXPECT_EQ((skipPlainStringBytes<StopAtHighBytes, ScanTier::Words>(bytes, pos)), want);
  EXPECT_EQ((skipPlainStringBytes<StopAtHighBytes, ScanTier::Bytes>(bytes, pos)), want);
  EXPECT_EQ((skipPlainStringBytes<StopAtHighBytes>(bytes, pos)), want);
}

constexpr std::size_t kMaxSize = 40;
constexpr unsigned char kStopBytes[] = {'"', '\\', 0x00, 0x1F, 0x0A, 0x80, 0xC3, 0xFF};
// One bit away from a stop byte, or at its edge: '!' and '#' beside '"',
// '[' and ']' beside '\\', ' ' above the controls, 0x7F below the high bytes.
constexpr char kNearMisses[] = "!#[] \x7F^b";

std::string plainText(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i)
    text += kNearMisses[i % (sizeof kNearMisses - 1)];
  return text;
}

TEST(StringScan, EveryTierStopsAtEveryOffset) {
  for (std::size_t size = 0; size <= kMaxSize; ++size) {
    const std::string plain = plainText(size);
    for (std::size_t from = 0; from <= std::min<std::size_t>(size, 3); ++from) {
      expectEveryTierStops<true>(plain, from, size);
      expectEveryTierStops<false>(plain, from, size);
    }
    for (const unsigned char stop : kStopBytes) {
      for (std::size_t at = 0; at < size; ++at) {
        std::string text = plain;
        text[at] = static_cast<char>(stop);
        // A second stop byte further on must not win over the first.
        if (at + 5 < size) text[at + 5] = '"';
        for (std::size_t from = 0; from <= std::min<std::size_t>(size, 3); ++from) {
          expectEveryTierStops<true>(text, from, expectedStop(text, from, true));
          expectEveryTierStops<false>(text, from, expectedStop(text, from, false));
        }
      }
    }
  }
}

// Past a high byte the scan that does not stop at one goes on to the quote.
TEST(StringScan, HighBytesPassWhenAsked) {
  const std::string text = "\xC3\xA9\xE2\x82\xAC plain text past a word\xF0\x9F\x99\x82\"";
  EXPECT_EQ((skipPlainStringBytes<false>(text, 0)), text.size() - 1);
  EXPECT_EQ((skipPlainStringBytes<true>(text, 0)), 0u);
}

}  // namespace
}  // namespace yamlgen::frontend::json_scan
