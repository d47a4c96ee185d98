#pragma once
// JSON values into template data: strings become String, numbers Float,
// true and false Bool, null Nil, arrays List and objects Map.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/json_names.hpp"
#include "frontend/json_reader.hpp"
#include "frontend/json_shapes.hpp"
#include "support/arena.hpp"
#include "support/pages.hpp"
#include "value/value.hpp"

namespace yamlgen::frontend {

// The double nearest to a JSON number's text (ties to even); one too small in
// magnitude gives a signed zero or a subnormal. nullopt when the nearest
// double would be infinite.
std::optional<double> jsonNumberToDouble(std::string_view text);

// Builds Values with an explicit stack, so nesting costs heap, never native
// stack. Texts that need no unescaping view the document's bytes, which must
// outlive the values. Keep one builder per document: it reuses its buffers
// and shares the member names that repeat from record to record.
class JsonValueBuilder {
 public:
  struct Result {
    value::Value value;  // Missing when the reader met a syntax error
    // The text of the first number beyond the range of a double, which was
    // put in as Nil.
    std::optional<std::string> overflowingNumber;
  };

  // Strings, lists and maps are built in `arena`, which must outlive them.
  explicit JsonValueBuilder(support::Arena& arena) : arena_(arena), names_(arena) {}

  // Converts the value whose first token the reader has just returned.
  Result build(JsonReader& reader, JsonToken first);

 private:
  struct Frame {
    Frame(bool isObject, bool holdsReals, std::size_t base)
        : isObject(isObject), holdsReals(holdsReals), base(base) {}

    bool isObject;
    // An array whose items so far are all numbers keeps them in reals_. Only
    // the innermost container can: one that opens inside such an array is
    // an item of another kind, so the array moves its numbers out first.
    bool holdsReals;
    // An object of a confirmed shape is built straight into its map: each
    // member goes into its key-order slot of `entries` as its value arrives.
    bool inPlace = false;
    std::uint8_t placed = 0;  // in place: the names read so far
    union {
      std::size_t base;  // index of the first member in members_, or item in items_
      value::MapEntry* entries;
    };
    // An object's likely shape, while its names so far have matched it.
    ObjectShapes::Shape* shape = nullptr;
  };
  // Deep nesting keeps a frame per level; larger frames cost page faults.
  static_assert(sizeof(Frame) <= 3 * sizeof(std::size_t));

  // Completes the member whose name came last, or adds an item. True when
  // the next member's name was taken too, so that its value comes next.
  bool addToInnermost(value::Value&& done, JsonReader& reader);
  bool takeNextMember(JsonReader& reader, Frame& frame);
  // The index in its object of the member after those read so far.
  std::size_t position(const Frame& frame) const {
    return frame.inPlace ? frame.placed : members_.size() - frame.base;
  }
  // Moves an array's numbers so far onto items_, as it gets another kind of item.
  void spillReals(Frame& frame);
  value::Value text(const JsonReader& reader);
  void takeMemberName(const JsonReader& reader, Frame& frame);
  value::MapKey laterMemberName(const JsonReader& reader, Frame& frame, std::size_t position);
  void takeFirstMemberName(const JsonReader& reader, Frame& frame);
  void firstMemberIs(Frame& frame);
  // Moves the members of an object built in place so far onto members_, as
  // its names stray from its shape.
  void leaveInPlace(Frame& frame);
  value::Value overflowed(std::string_view text, Result& result);
  value::Value closeArray();
  value::Value closeReals();
  value::Value closeObject();

  support::Arena& arena_;
  std::vector<Frame> frames_;
  // The members and items of the open containers, innermost last. A member
  // is pushed with its name; its value is filled in when complete.
  std::vector<value::MapEntry, support::PageAllocator<value::MapEntry>> members_;
  std::vector<value::Value, support::PageAllocator<value::Value>> items_;
  // The items of arrays of numbers alone, which become lists of doubles.
  support::PageStack<double> reals_;
  std::string scratch_;
  MemberNames names_;
  ObjectShapes shapes_;
  // The room of an object that strayed from the shape it was built in place
  // with, when other values took room after it: for the next object built
  // in place with as many members (smaller ones, such as the records' inner
  // objects, would waste most of it).
  value::MapEntry* spareEntries_ = nullptr;
  std::size_t spareCapacity_ = 0;
  // The first name of the object begun last, which the next one likely shares.
  std::optional<value::MapKey> lastFirstName_;
  bool lastFirstNameIsPlain_ = false;
  // The bytes that last led to it and its colon (see JsonReader::takeMember).
  std::string_view firstSeen_;
};

}  // namespace yamlgen::frontend
