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
  // view the template text (a field name as written): where its bytes stand
  // keys the hint.
  const value::Value* find(const value::Value& map, std::string_view field);

 private:
  struct Hint {
    const char* field = nullptr;
    std::size_t position = 0;
    std::uintptr_t key = 0;  // the identity of the key found there
  };
  // Direct-mapped by where the field stands: a template rarely has more
  // fields in one hot loop, and a collision only costs a search.
  static constexpr unsigned kHintBits = 8;
  static constexpr std::size_t kHints = std::size_t{1} << kHintBits;
  std::array<Hint, kHints> hints_{};
};

}  // namespace yamlgen::tmpl
