#include "template/entry_finder.hpp"

#include <algorithm>
#include <cstdint>

namespace yamlgen::tmpl {

using value::MapEntry;
using value::Value;

const Value* EntryFinder::search(std::span<const MapEntry> entries, std::string_view field,
                                 Hint& hint) {
  // The same key at the remembered place, as a different object.
  if (support::fast_paths::kEntryHints && hint.field == field.data() &&
      hint.position < entries.size() && entries[hint.position].key.asString() == field) {
    hint.key = entries[hint.position].key.identity();
    return &entries[hint.position].value;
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
