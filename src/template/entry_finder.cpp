#include "template/entry_finder.hpp"

#include <algorithm>

namespace yamlgen::tmpl {

using value::MapEntry;
using value::Value;

const Value* EntryFinder::find(const Value& map, const std::string_view& field) {
  const auto entries = map.asMap();
  const auto address = reinterpret_cast<std::uintptr_t>(&field);
  Hint& hint = hints_[(address / sizeof(std::string_view)) % kHints];
  if (hint.field == &field && hint.position < entries.size() &&
      entries[hint.position].key.asString() == field) {
    return &entries[hint.position].value;
  }
  // Keys are sorted by byte order.
  const auto found = std::lower_bound(
      entries.begin(), entries.end(), field,
      [](const MapEntry& entry, std::string_view key) { return entry.key.asString() < key; });
  if (found == entries.end() || found->key.asString() != field) return nullptr;
  hint = {&field, static_cast<std::size_t>(found - entries.begin())};
  return &found->value;
}

}  // namespace yamlgen::tmpl
