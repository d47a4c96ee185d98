#pragma once
// Objects of one kind, such as the records of an array, have the same member
// names in the same order. Remembering the last shape seen for each first
// member spares looking the other names up and sorting the members again.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "support/arena.hpp"
#include "support/tuned_sizes.hpp"
#include "value/value.hpp"

namespace yamlgen::frontend {

class ObjectShapes {
 public:
  // Larger objects are rarely records; they are always sorted.
  static constexpr std::size_t kMaxMembers = support::tuned::kShapeMaxMembers;

  struct Shape {
    std::vector<value::MapKey> names;               // in document order
    std::array<std::uint8_t, kMaxMembers> order{};  // positions in `names`, in key order
    std::array<std::uint8_t, kMaxMembers> slots{};  // the key-order slot of each of `names`
    // Whether an object after the one that set the shape had it too: only
    // then is the next one worth building in place, as a guess that fails
    // leaves its room in the arena unused.
    bool confirmed = false;
    // The open objects being built in place with this shape, which rely on
    // it staying as it is: a new shape for its slot is not remembered then.
    std::uint32_t inUse = 0;
    // The names with no quote, backslash or control byte, as written in a
    // document; empty views for the others.
    std::array<std::string_view, kMaxMembers> plainNames{};
    // The document's bytes that last led to each plain name and its colon,
    // for JsonReader::takeMember; empty until a name is taken that way.
    std::array<std::string_view, kMaxMembers> seen{};
  };

  ObjectShapes() : shapes_(kSlots) {}

  // The shape last seen for objects whose first member is `first`, or nullptr.
  Shape* find(const value::MapKey& first);

  // The name at `position` of `shape` when it reads `text`, else nullptr.
  static const value::MapKey* nameAt(const Shape& shape, std::size_t position,
                                     std::string_view text);

  // Whether `name` reads the same as the bytes of a JSON string that holds it:
  // no quote, backslash or control byte, and not empty.
  static bool isPlain(std::string_view name);

  // The text of the name at `position` of `shape`, when it is plain, else nullptr.
  static const std::string_view* plainNameAt(const Shape& shape, std::size_t position) {
    if (position >= shape.names.size() || shape.plainNames[position].empty()) return nullptr;
    return &shape.plainNames[position];
  }

  // The map of `members`, given in document order. When `guess` has exactly
  // these names, its order is used and it is confirmed; otherwise the members
  // are sorted and their shape remembered.
  value::Value build(std::span<value::MapEntry> members, Shape* guess, support::Arena& arena);

  // Drops every view of the document that the shapes hold.
  void forgetDocument();

  // Whether no open object relies on a shape (for assertions).
  bool idle() const;

 private:
  // Slots of the direct-mapped table of shapes, by first member; a power of two.
  static constexpr std::size_t kSlots = support::tuned::kShapeSlots;

  static std::size_t slotOf(std::uintptr_t firstName);
  void remember(std::span<const std::uintptr_t> names, std::span<const value::MapEntry> sorted);

  std::vector<Shape> shapes_;
};

}  // namespace yamlgen::frontend
