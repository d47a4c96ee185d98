/*
 * Recognizes objects whose member names repeat in the same order, so that their entries can be put
 * in key order without a sort. The first name picks a slot through find, nameAt checks the names
 * that follow, and build takes the finished members. There a guess that holds in full lends its
 * stored order, while other objects small enough are sorted and passed to remember, which
 * overwrites the slot. Names are compared by key identity, not by text, wherever whole keys are at
 * hand.
 */
#include "frontend/json_shapes.hpp"

#include <utility>

#include "frontend/json_names.hpp"
#include "support/fast_paths.hpp"

namespace yamlgen::frontend {
namespace {

using value::MapEntry;
using value::MapKey;

bool hasNames(const ObjectShapes::Shape& shape, std::span<const MapEntry> members) {
  if (shape.names.size() != members.size()) return false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (shape.names[i].identity() != members[i].key.identity()) return false;
  }
  return true;
}

}  // namespace

bool ObjectShapes::isPlain(std::string_view name) {
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == '"' || byte == '\\') return false;
  }
  return !name.empty();
}

std::size_t ObjectShapes::slotOf(std::uintptr_t firstName) {
  // Keys are 16-byte aligned, so the low bits say nothing.
  return (firstName >> 4) % kSlots;
}

ObjectShapes::Shape* ObjectShapes::find(const MapKey& first) {
  if constexpr (!support::fast_paths::kJsonRecordShapes) return nullptr;
  Shape& shape = shapes_[slotOf(first.identity())];
  // Different first names can fall into one slot, so the stored name must be compared before the
  // shape is used.
  if (shape.names.empty() || shape.names.front().identity() != first.identity()) return nullptr;
  return &shape;
}

const MapKey* ObjectShapes::nameAt(const Shape& shape, std::size_t position,
                                   std::string_view text) {
  if (position >= shape.names.size()) return nullptr;
  const MapKey& name = shape.names[position];
  return sameShortText(name.asString(), text) ? &name : nullptr;
}

value::Value ObjectShapes::build(std::span<MapEntry> members, Shape* guess, support::Arena& arena) {
  const std::size_t count = members.size();
  if (!support::fast_paths::kJsonRecordShapes || count == 0 || count > kMaxMembers) {
    return value::Value::mapFrom(members, arena);
  }
  // The guess may rest on a prefix alone: with names a, b, c stored and an object of just a and b,
  // the sizes differ and the members are sorted.
  if (guess != nullptr && hasNames(*guess, members)) {
    guess->confirmed = true;
    return value::Value::mapFromSorted(members, std::span(guess->order).first(count), arena);
  }
  // The identities are saved first because the finished map is in key order and no longer tells
  // the document order.
  std::array<std::uintptr_t, kMaxMembers> names{};
  for (std::size_t i = 0; i < count; ++i)
    names[i] = members[i].key.identity();
  value::Value map = value::Value::mapFrom(members, arena);
  // A repeated name leaves fewer entries; such objects are not worth a shape.
  if (map.asMap().size() == count) remember(std::span(names).first(count), map.asMap());
  return map;
}

void ObjectShapes::remember(std::span<const std::uintptr_t> names,
                            std::span<const MapEntry> sorted) {
  Shape& shape = shapes_[slotOf(names.front())];
  if (shape.inUse > 0) return;
  shape.names.clear();
  // These views belong to the names just cleared, position by position.
  shape.seen = {};
  shape.confirmed = false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (std::size_t k = 0; k < sorted.size(); ++k) {
      if (sorted[k].key.identity() != names[i]) continue;
      shape.names.push_back(sorted[k].key);
      // order and slots are inverse permutations: for c, a, b in the document, sorted as a, b, c,
      // order is 1, 2, 0 and slots is 2, 0, 1.
      shape.order[k] = static_cast<std::uint8_t>(i);
      shape.slots[i] = static_cast<std::uint8_t>(k);
      const std::string_view text = sorted[k].key.asString();
      shape.plainNames[i] = isPlain(text) ? text : std::string_view();
    }
  }
}

bool ObjectShapes::idle() const {
  for (const Shape& shape : shapes_) {
    if (shape.inUse != 0) return false;
  }
  return true;
}

void ObjectShapes::forgetDocument() {
  for (Shape& shape : shapes_)
    shape.seen = {};
}

}  // namespace yamlgen::frontend
