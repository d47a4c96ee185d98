// A buffer filled piece by piece keeps every byte as it grows past the sizes
// where its storage changes kind, and its shared form keeps the bytes alive.

#include "support/byte_buffer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

namespace yamlgen::support {
namespace {

TEST(ByteBuffer, KeepsContentsWhileGrowing) {
  auto buffer = std::make_unique<ByteBuffer>();
  std::string expected;
  // Uneven pieces up to 5 MB: heap storage, then pages, then moved pages.
  for (std::size_t piece = 1; expected.size() < (std::size_t{5} << 20);
       piece = (piece * 7 + 13) % 100003) {
    const std::string bytes(piece + 1, static_cast<char>('a' + piece % 26));
    const std::span<char> spare = buffer->spare(bytes.size());
    ASSERT_GE(spare.size(), bytes.size());
    std::memcpy(spare.data(), bytes.data(), bytes.size());
    buffer->commit(bytes.size());
    expected += bytes;
  }
  ASSERT_EQ(buffer->view(), expected);
  const SharedBytes shared = SharedBytes::take(std::move(buffer));
  EXPECT_EQ(shared.view, expected);
}

TEST(SharedBytes, CopiesAndTakesStrings) {
  std::string text = "{\"vars\":{}}";
  const SharedBytes copy = SharedBytes::copyOf(text);
  const SharedBytes taken = SharedBytes::take(std::move(text));
  EXPECT_EQ(copy.view, "{\"vars\":{}}");
  EXPECT_EQ(taken.view, copy.view);
  EXPECT_NE(taken.view.data(), copy.view.data());
}

}  // namespace
}  // namespace yamlgen::support
