#pragma once
// Member names shared across a document: arrays of records repeat the same
// few names object after object, so each distinct short name becomes one
// key that every map reading it shares.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "support/arena.hpp"
#include "value/value.hpp"

namespace yamlgen::frontend {

// Whether two short texts are equal, compared a word at a time.
bool sameShortText(std::string_view a, std::string_view b);

class MemberNames {
 public:
  // Keys are built in `arena`, which must outlive them.
  explicit MemberNames(support::Arena& arena) : arena_(arena) {}

  // The key for `name`: a shared one when a recent name read the same.
  value::MapKey key(std::string_view name);

 private:
  // Names up to this length are looked up among recently seen ones; longer
  // ones rarely repeat and would cost more to hash and compare.
  static constexpr std::size_t kMaxSharedLength = 32;
  // Slots of the direct-mapped cache of recent names; a power of two.
  static constexpr std::size_t kSlots = 4096;

  struct Slot {
    std::optional<value::MapKey> key;
    std::uint32_t hash = 0;
  };

  support::Arena& arena_;
  std::vector<Slot> slots_;  // kSlots once the first name arrives
};

}  // namespace yamlgen::frontend
