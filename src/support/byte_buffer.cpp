/*
 * Manages the page storage behind ByteBuffer and wraps finished text or buffers as SharedBytes,
 * whose owner keeps the view valid.
 */
#include "support/byte_buffer.hpp"

#include <algorithm>
#include <utility>

#include "support/pages.hpp"
#include "support/tuned_sizes.hpp"

namespace yamlgen::support {
namespace {

constexpr std::size_t kFirstCapacity = tuned::kPageBufferFirstBytes;

}  // namespace

ByteBuffer::~ByteBuffer() {
  if (data_ != nullptr) releasePages(data_, capacity_);
}

void ByteBuffer::grow(std::size_t atLeast) {
  // The last term covers requests beyond doubling: size 90, capacity 100 and atLeast 200 need 290,
  // not 200.
  const std::size_t capacity = std::max({kFirstCapacity, 2 * capacity_, size_ + atLeast});
  data_ = static_cast<char*>(resizePages(data_, capacity_, capacity, size_));
  capacity_ = capacity;
}

SharedBytes SharedBytes::copyOf(std::string_view bytes) {
  return take(std::string(bytes));
}

SharedBytes SharedBytes::take(std::string text) {
  auto owner = std::make_shared<const std::string>(std::move(text));
  // Viewed only after the move, since a short string's characters move with it.
  return {*owner, owner};
}

SharedBytes SharedBytes::take(std::unique_ptr<ByteBuffer> buffer) {
  std::shared_ptr<const ByteBuffer> owner = std::move(buffer);
  return {owner->view(), owner};
}

}  // namespace yamlgen::support
