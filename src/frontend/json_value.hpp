#pragma once
// JSON values into template data: strings become String, numbers Float,
// true and false Bool, null Nil, arrays List and objects Map.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/json_reader.hpp"
#include "value/arena.hpp"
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
  explicit JsonValueBuilder(value::Arena& arena) : arena_(arena) {}

  // Converts the value whose first token the reader has just returned.
  Result build(JsonReader& reader, JsonToken first);

 private:
  struct Frame {
    bool isObject;
    std::size_t base;  // index in pending_ of the first element (objects: name, value, ...)
  };

  // Names up to this length are looked up among recently seen ones; longer
  // ones rarely repeat and would cost more to hash and compare.
  static constexpr std::size_t kMaxSharedLength = 32;
  // Slots of the direct-mapped cache of recent names; a power of two.
  static constexpr std::size_t kSharedSlots = 4096;

  bool expectsMemberName() const;
  value::Value text(const JsonReader& reader);
  value::MapKey memberName(const value::Value& name);
  value::Value number(std::string_view text, Result& result);
  value::Value closeArray();
  value::Value closeObject();

  value::Arena& arena_;
  std::vector<Frame> frames_;
  std::vector<value::Value> pending_;
  std::vector<value::MapEntry> entries_;  // reused while closing objects
  std::string scratch_;
  struct SharedName {
    std::optional<value::MapKey> key;
    std::uint32_t hash = 0;
  };
  std::vector<SharedName> names_;  // kSharedSlots once the first name arrives
};

}  // namespace yamlgen::frontend
