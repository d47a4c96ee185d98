#pragma once
// Finds a map's entry for a field name, remembering where each field of the
// template found its key last time. The maps of one list usually hold the
// same keys, so inside a range a field finds its key at the remembered
// position with one comparison instead of a search.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "value/value.hpp"

namespace yamlgen::tmpl {

class EntryFinder {
 public:
  // The entry of `map` (a Map) whose key is `field`, or nullptr. `field` must
  // stay at its address (a field name in the syntax tree): it keys the hint.
  const value::Value* find(const value::Value& map, const std::string_view& field);

 private:
  struct Hint {
    const std::string_view* field = nullptr;
    std::size_t position = 0;
  };
  // Direct-mapped by the field's address: a template rarely has more fields
  // in one hot loop, and a collision only costs a search.
  static constexpr std::size_t kHints = 256;
  std::array<Hint, kHints> hints_{};
};

}  // namespace yamlgen::tmpl
