#pragma once
// Bytes that arrive in pieces of unknown total, such as a pipe's, and the
// shared form in which values may view them.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace yamlgen::support {

// Grows by doubling in pages from the system, which a large buffer moves
// rather than copies.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer&) = delete;
  ByteBuffer& operator=(const ByteBuffer&) = delete;
  ~ByteBuffer();

  // Room after the contents for at least `atLeast` bytes.
  std::span<char> spare(std::size_t atLeast);
  // Adds the first `count` bytes of the room to the contents.
  void commit(std::size_t count) { size_ += count; }
  std::string_view view() const { return {data_, size_}; }

 private:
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
