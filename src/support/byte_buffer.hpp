#pragma once
// Bytes that arrive in pieces of unknown total, such as a pipe's, and the
// shared form in which values may view them.

#include <cstddef>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace yamlgen::support {

// Grows by doubling in pages from the system, which a large buffer moves
// rather than copies.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
  }
  ~ByteBuffer();

  // Room after the contents for at least `atLeast` bytes.
  std::span<char> spare(std::size_t atLeast) {
    if (capacity_ - size_ < atLeast) grow(atLeast);
    return {data_ + size_, capacity_ - size_};
  }
  // Adds the first `count` bytes of the room to the contents.
  void commit(std::size_t count) { size_ += count; }
  void append(std::string_view bytes) {
    if (capacity_ - size_ < bytes.size()) grow(bytes.size());
    if (!bytes.empty()) std::memcpy(data_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  // Empties the contents, keeping the room.
  void clear() { size_ = 0; }
  std::string_view view() const { return {data_, size_}; }

 private:
  void grow(std::size_t atLeast);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Bytes, and whatever keeps them valid for as long as anything views them.
struct SharedBytes {
  std::string_view view;
  std::shared_ptr<const void> owner;

  static SharedBytes copyOf(std::string_view bytes);
  static SharedBytes take(std::string text);
  static SharedBytes take(std::unique_ptr<ByteBuffer> buffer);
};

}  // namespace yamlgen::support
