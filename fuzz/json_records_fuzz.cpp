// The JSON builder's fast paths against its general path. Each line of the
// input is a record. The records joined into one array are decoded by one
// builder, which learns their shapes and names as it goes; each record is
// also decoded alone by a builder of its own, which has no shape to reuse.
// Item i of the array must be record i. The array is decoded again from a
// fresh copy with the same builder, the first copy wiped (what it remembers
// of a document must not outlive it), and the records once more one after
// another with one builder. Every value built must pass the value checker.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/json_reader.hpp"
#include "frontend/json_value.hpp"
#include "support/arena.hpp"
#include "value/value_check.hpp"

namespace {

using yamlgen::frontend::JsonReader;
using yamlgen::frontend::JsonToken;
using yamlgen::frontend::JsonValueBuilder;
using yamlgen::value::Value;

// More records add little: shapes settle after a few.
constexpr std::size_t kMaxRecords = 64;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void checkBuilt(const Value& v) {
  check(yamlgen::value::checkValue(v).empty());
}

// The whole of `bytes` as one value; Missing when it is not one well-formed
// value.
Value decode(JsonValueBuilder& builder, std::string_view bytes) {
  JsonReader reader(bytes);
  const JsonToken first = reader.next();
  if (first == JsonToken::Error) return Value();
  Value built = builder.build(reader, first).value;
  if (built.isMissing() || reader.next() != JsonToken::End) return Value();
  return built;
}

std::vector<std::string_view> splitLines(std::string_view input) {
  std::vector<std::string_view> lines;
  while (lines.size() < kMaxRecords) {
    const std::size_t end = input.find('\n');
    lines.push_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  return lines;
}

void checkItems(const Value& array, const std::vector<Value>& records) {
  checkBuilt(array);
  check(array.kind() == yamlgen::value::ValueKind::List);
  const auto items = array.asList().items;
  check(items.size() == records.size());
  for (std::size_t i = 0; i < records.size(); ++i)
    check(yamlgen::value::sameValue(items[i], records[i]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> lines =
      splitLines(std::string_view(reinterpret_cast<const char*>(data), size));

  // Each record alone: a builder and an arena of its own.
  std::vector<std::unique_ptr<yamlgen::support::Arena>> arenas;
  std::vector<Value> records;
  for (const std::string_view line : lines) {
    arenas.push_back(std::make_unique<yamlgen::support::Arena>());
    JsonValueBuilder alone(*arenas.back());
    Value record = decode(alone, line);
    if (record.isMissing()) return 0;  // not a record
    checkBuilt(record);
    records.push_back(std::move(record));
  }

  std::string array = "[";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) array += ',';
    array += lines[i];
  }
  array += ']';

  yamlgen::support::Arena arena;
  JsonValueBuilder builder(arena);
  const Value whole = decode(builder, array);
  // Only the one more level of nesting can make the array fail.
  if (whole.isMissing()) return 0;
  checkItems(whole, records);

  std::string again = array;
  std::fill(array.begin(), array.end(), ' ');
  checkItems(decode(builder, again), records);

  // Shapes carried from document to document.
  yamlgen::support::Arena sequenceArena;
  JsonValueBuilder sequence(sequenceArena);
  for (std::size_t i = 0; i < lines.size(); ++i)
    check(yamlgen::value::sameValue(decode(sequence, lines[i]), records[i]));
  return 0;
}
