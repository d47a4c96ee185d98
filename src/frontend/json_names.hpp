#pragma once
// Member names shared across a document: arrays of records repeat the same
// few names object after object, so each distinct short name becomes one
// key that every map reading it shares.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "support/arena.hpp"
#include "support/fast_paths.hpp"
#include "support/tuned_sizes.hpp"
#include "value/value.hpp"

namespace yamlgen::frontend {

// Whether two short texts are equal, compared a word at a time.
inline bool sameShortText(std::string_view a, std::string_view b) {
  const auto load64 = [](const char* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  };
  const auto load32 = [](const char* p) {
    std::uint32_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
  };
  if constexpr (!support::fast_paths::kWordCompare) return a == b;
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (load64(a.data() + i) != load64(b.data() + i)) return false;
    }
    return load64(a.data() + n - 8) == load64(b.data() + n - 8);
  }
  if (n >= 4) {
    return load32(a.data()) == load32(b.data()) &&
           load32(a.data() + n - 4) == load32(b.data() + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

class MemberNames {
 public:
  // Keys are built in `arena`, which must outlive them.
  explicit MemberNames(support::Arena& arena) : arena_(arena) {}

  // The key for `name`: a shared one when a recent name read the same.
  value::MapKey key(std::string_view name);

 private:
  // Names up to this length are looked up among recently seen ones; longer
  // ones rarely repeat and would cost more to hash and compare.
  static constexpr std::size_t kMaxSharedLength = support::tuned::kSharedNameMaxLength;
  // Slots of the direct-mapped cache of recent names; powers of two. The
  // cache starts small, so that a small document touches a page of it rather
  // than 96 KiB, and grows once that many names have missed.
  static constexpr std::size_t kFirstSlots = support::tuned::kNameCacheFirstSlots;
  static constexpr std::size_t kSlots = support::tuned::kNameCacheSlots;

  struct Slot {
    std::optional<value::MapKey> key;
    std::uint32_t hash = 0;
  };

  void grow();

  support::Arena& arena_;
  std::vector<Slot> slots_;  // kFirstSlots once the first name arrives
  std::size_t misses_ = 0;
};

}  // namespace yamlgen::frontend
