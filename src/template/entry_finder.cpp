#include "template/entry_finder.hpp"

#include <algorithm>
#include <cstdint>

namespace yamlgen::tmpl {

using value::MapEntry;
using value::Value;

const Value* EntryFinder::find(const Value& map, std::string_view field) {
  const auto entries = map.asMap();
  // Fibonacci hashing spreads names that stand a few bytes apart.
  const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(field.data()));
  Hint& hint = hints_[(address * 0x9E3779B97F4A7C15u) >> (64 - kHintBits)];
  if (hint.field == field.data() && hint.position < entries.size()) {
    // The maps of one document share their keys, so the key found last time
    // is usually the very same one, and its text needs no comparing.
    const value::MapKey& key = entries[hint.position].key;
    if (key.identity() == hint.key || key.asString() == field) {
      hint.key = key.identity();
      return &entries[hint.position].value;
    }
  }
  // Keys are sorted by byte order.
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), field,
      [](const MapEntry& entry, std::string_view key) { return entry.key.asString() < key; });
  if (found == entries.end() || found->key.asString() != field) return nullptr;
  hint = {field.data(), static_cast<std::size_t>(found - entries.begin()), found->key.identity()};
  return &found->value;
}

}  // namespace yamlgen::tmpl
