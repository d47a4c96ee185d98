#pragma once
// Finds a map's entry for a field name, remembering where each field of the
// template found its key last time. The maps of one list usually hold the
// same keys, so inside a range a field finds its key at the remembered
// position with one comparison instead of a search.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "support/fast_paths.hpp"
#include "support/tuned_sizes.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl {

class EntryFinder {
 public:
  // The entry of `map` (a Map) whose key is `field`, or nullptr. `field` must
  // view the template text (a field name as written): where its bytes stand
  // keys the hint.
  const value::Value* find(const value::Value& map, std::string_view field) {
    const std::span<const value::MapEntry> entries = map.asMap();
    Hint& hint = hintFor(field);
    // The maps of one document share their keys, so the key found last time
    // is usually the very same one, and its text needs no comparing. This
    // rests on a rule: no map key dies while a template runs. Every map a
    // template reads comes from its data, which outlives the run (no built-in
    // makes a map), so no other key can come to stand at a remembered key's
    // address. A built-in that made maps would have to keep them to the end.
    if (support::fast_paths::kEntryHints && support::fast_paths::kEntryHintIdentity &&
        hint.field == field.data() && hint.position < entries.size() &&
        entries[hint.position].key.identity() == hint.key) {
      return &entries[hint.position].value;
    }
    return search(entries, field, hint);
  }

 private:
  struct Hint {
    const char* field = nullptr;
    std::size_t position = 0;
    std::uintptr_t key = 0;  // the identity of the key found there
  };

  Hint& hintFor(std::string_view field) {
    // Fibonacci hashing spreads names that stand a few bytes apart.
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(field.data()));
    return hints_[(address * 0x9E3779B97F4A7C15u) >> (64 - kHintBits)];
  }
  // Out of line, so that the common case stays small where it is inlined.
  const value::Value* search(std::span<const value::MapEntry> entries, std::string_view field,
                             Hint& hint);
  // Direct-mapped by where the field stands: a template rarely has more
  // fields in one hot loop, and a collision only costs a search.
  static constexpr unsigned kHintBits = support::tuned::kEntryHintBits;
  static constexpr std::size_t kHints = std::size_t{1} << kHintBits;
  std::array<Hint, kHints> hints_{};
};

}  // namespace yamlgen::tmpl
