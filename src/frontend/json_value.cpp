#include "frontend/json_value.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <new>
#include <system_error>
#include <utility>

#include "frontend/json_number.hpp"
#include "frontend/json_scan.hpp"
#include "support/fast_paths.hpp"
#include "support/float_chars.hpp"
#include "value/float_text.hpp"

namespace yamlgen::frontend {
namespace {

using value::MapEntry;
using value::Value;

// Whether a well-formed JSON number is at least 1 in magnitude, read from its
// text: that decides whether a number outside the double range overflowed or
// underflowed.
bool hasMagnitudeAtLeastOne(std::string_view text) {
  using json_scan::isDigit;
  const auto digitAt = [&](std::size_t at) {
    return at < text.size() && isDigit(static_cast<unsigned char>(text[at]));
  };
  std::size_t pos = text.front() == '-' ? 1 : 0;
  const bool integerPartIsZero = text[pos] == '0';
  std::size_t integerDigits = 0;
  for (; digitAt(pos); ++pos)
    ++integerDigits;
  // Decimal exponent of the first significant digit, before the "e" part.
  std::int64_t leading = static_cast<std::int64_t>(integerDigits) - 1;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    if (integerPartIsZero) {
      for (; pos < text.size() && text[pos] == '0'; ++pos)
        --leading;
      if (!digitAt(pos)) return false;  // zero
      --leading;
    }
    while (digitAt(pos))
      ++pos;
  } else if (integerPartIsZero) {
    return false;  // zero
  }
  // The exponent saturates: far beyond this every double has rounded away.
  constexpr std::int64_t kExponentCap = 1000000;
  std::int64_t exponent = 0;
  bool negative = false;
  if (pos < text.size()) {
    ++pos;  // the "e"
    if (text[pos] == '+' || text[pos] == '-') negative = text[pos++] == '-';
    for (; digitAt(pos); ++pos) {
      exponent = std::min<std::int64_t>(exponent * 10 + (text[pos] - '0'), kExponentCap);
    }
  }
  return leading + (negative ? -exponent : exponent) >= 0;
}

// The common short numbers, read exactly; nullopt for any other number.
std::optional<double> readSmallNumber(std::string_view text) {
  const bool negative = text.front() == '-';
  std::size_t pos = negative ? 1 : 0;
  std::uint64_t mantissa = 0;
  std::size_t digits = 0;
  std::size_t fractionDigits = 0;
  const auto readDigits = [&] {
    const std::size_t first = pos;
    for (; pos < text.size() && json_scan::isDigit(static_cast<unsigned char>(text[pos])); ++pos)
      mantissa = mantissa * 10 + static_cast<unsigned>(text[pos] - '0');
    return pos - first;
  };
  digits = readDigits();
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    fractionDigits = readDigits();
    digits += fractionDigits;
  }
  if (pos != text.size()) return std::nullopt;  // an exponent
  return json_number::exactSmall(mantissa, digits, fractionDigits, negative);
}

}  // namespace

std::optional<double> jsonNumberToDouble(std::string_view text) {
  if constexpr (support::fast_paths::kJsonShortNumbers) {
    if (const std::optional<double> small = readSmallNumber(text)) return small;
  }
  double result = 0;
  const auto [end, error] = support::fromChars(text.data(), text.data() + text.size(), result);
  (void)end;
  if (error == std::errc()) return result;
  // from_chars reports both ends of the range alike and leaves `result` alone.
  if (hasMagnitudeAtLeastOne(text)) return std::nullopt;
  return text.front() == '-' ? -0.0 : 0.0;
}

JsonValueBuilder::Result JsonValueBuilder::build(JsonReader& reader, JsonToken first) {
  Result result;
  // A document that ended in an error may have left objects open in place.
  for (const Frame& frame : frames_) {
    if (frame.inPlace) --frame.shape->inUse;
  }
  // No object is left in place now, and no shape is held.
  assert(shapes_.idle());
  // The views of the document kept from a previous call may be stale.
  shapes_.forgetDocument();
  firstSeen_ = {};
  frames_.clear();
  members_.clear();
  items_.clear();
  reals_.cut(0);
  bool awaitingMemberValue = false;
  for (JsonToken token = first;; token = reader.next()) {
    Value done;
    switch (token) {
      case JsonToken::BeginObject:
        if (!frames_.empty() && frames_.back().holdsReals) spillReals(frames_.back());
        assert(frames_.empty() || !frames_.back().holdsReals);  // only the innermost holds reals
        frames_.emplace_back(true, false, members_.size());
        // Objects in a row, as the records of an array are, mostly start
        // with the same name.
        awaitingMemberValue = support::fast_paths::kJsonExpectedNames && lastFirstNameIsPlain_ &&
                              reader.takeMember(lastFirstName_->asString(), firstSeen_);
        if (awaitingMemberValue) firstMemberIs(frames_.back());
        continue;
      case JsonToken::BeginArray:
        if (!frames_.empty() && frames_.back().holdsReals) spillReals(frames_.back());
        assert(frames_.empty() || !frames_.back().holdsReals);
        frames_.emplace_back(false, support::fast_paths::kJsonRealLists, items_.size());
        continue;
      case JsonToken::EndObject:
        done = closeObject();
        break;
      case JsonToken::EndArray:
        done = closeArray();
        break;
      case JsonToken::String:
        // A string is a member's name when it comes where an object's name
        // goes (a document may be one string alone).
        if (!awaitingMemberValue && !frames_.empty() && frames_.back().isObject) {
          takeMemberName(reader, frames_.back());
          awaitingMemberValue = true;
          continue;
        }
        done = text(reader);
        break;
      case JsonToken::Number: {
        std::optional<double> d = reader.smallNumber();
        if (!d) d = jsonNumberToDouble(reader.number());
        if (!d) {
          done = overflowed(reader.number(), result);
        } else if (!frames_.empty() && frames_.back().holdsReals) {
          reals_.push(*d);
          continue;
        } else {
          done = Value::real(*d);
        }
        break;
      }
      case JsonToken::True:
      case JsonToken::False:
        done = Value::boolean(token == JsonToken::True);
        break;
      case JsonToken::Null:
        done = Value::nil();
        break;
      case JsonToken::End:  // never inside a value
      case JsonToken::Error:
        return result;
    }
    if (frames_.empty()) {
      result.value = std::move(done);
      return result;
    }
    awaitingMemberValue = addToInnermost(std::move(done), reader);
  }
}

// Inlined: the builder's loop runs it for every token.
[[gnu::always_inline]] inline bool JsonValueBuilder::addToInnermost(Value&& done,
                                                                    JsonReader& reader) {
  Frame& frame = frames_.back();
  if (frame.isObject) {
    if (frame.inPlace) {
      const std::size_t at = frame.placed - 1u;
      new (&frame.entries[frame.shape->slots[at]])
          MapEntry{frame.shape->names[at], std::move(done)};
    } else {
      members_.back().value = std::move(done);
    }
    return frame.shape != nullptr && takeNextMember(reader, frame);
  }
  if (frame.holdsReals) spillReals(frame);
  items_.push_back(std::move(done));
  return false;
}

// The shape says which name comes next; when the reader finds it there, the
// name needs no scan and no lookup.
[[gnu::always_inline]] inline bool JsonValueBuilder::takeNextMember(JsonReader& reader,
                                                                    Frame& frame) {
  if constexpr (!support::fast_paths::kJsonExpectedNames) return false;
  const std::size_t at = position(frame);
  const std::string_view* next = ObjectShapes::plainNameAt(*frame.shape, at);
  if (next == nullptr || !reader.takeMember(*next, frame.shape->seen[at])) return false;
  if (frame.inPlace) {
    ++frame.placed;
  } else {
    members_.push_back({frame.shape->names[at], Value()});
  }
  return true;
}

void JsonValueBuilder::spillReals(Frame& frame) {
  for (std::size_t i = 0; i < reals_.size(); ++i)
    items_.push_back(Value::real(reals_.data()[i]));
  reals_.cut(0);
  frame.holdsReals = false;
}

// Inlined: the builder's loop runs it for every token.
[[gnu::always_inline]] inline Value JsonValueBuilder::text(const JsonReader& reader) {
  if (reader.stringIsVerbatim()) return Value::stringView(reader.string(scratch_));
  return Value::string(reader.string(scratch_), arena_);
}

// Inlined: the builder's loop runs it for every token.
[[gnu::always_inline]] inline void JsonValueBuilder::takeMemberName(const JsonReader& reader,
                                                                    Frame& frame) {
  if (frame.inPlace) {
    if (ObjectShapes::nameAt(*frame.shape, frame.placed, reader.string(scratch_)) != nullptr) {
      ++frame.placed;
      return;
    }
    leaveInPlace(frame);
  }
  const std::size_t position = this->position(frame);
  if (position == 0) {
    takeFirstMemberName(reader, frame);
    return;
  }
  members_.push_back({laterMemberName(reader, frame, position), Value()});
}

// Inlined: the builder's loop runs it for every token.
[[gnu::always_inline]] inline value::MapKey JsonValueBuilder::laterMemberName(
    const JsonReader& reader, Frame& frame, std::size_t position) {
  const std::string_view text = reader.string(scratch_);
  if (frame.shape != nullptr) {
    if (const value::MapKey* known = ObjectShapes::nameAt(*frame.shape, position, text)) {
      return *known;
    }
    frame.shape = nullptr;  // this object has a shape of its own
  }
  return names_.key(text);
}

// An object's first name picks its likely shape.
void JsonValueBuilder::takeFirstMemberName(const JsonReader& reader, Frame& frame) {
  lastFirstName_ = names_.key(reader.string(scratch_));
  lastFirstNameIsPlain_ = ObjectShapes::isPlain(lastFirstName_->asString());
  firstSeen_ = {};
  firstMemberIs(frame);
}

// The object's first name is lastFirstName_.
void JsonValueBuilder::firstMemberIs(Frame& frame) {
  frame.shape = shapes_.find(*lastFirstName_);
  if (support::fast_paths::kJsonObjectsInPlace && frame.shape != nullptr &&
      frame.shape->confirmed) {
    const std::size_t count = frame.shape->names.size();
    // A spare room is the moved-from entries of an object of this many members.
    if (spareEntries_ != nullptr && spareCapacity_ == count) {
      frame.entries = std::exchange(spareEntries_, nullptr);
    } else {
      frame.entries = Value::reserveMapEntries(count, arena_);
    }
    frame.inPlace = true;
    frame.placed = 1;
    ++frame.shape->inUse;
    return;
  }
  members_.push_back({*lastFirstName_, Value()});
}

void JsonValueBuilder::leaveInPlace(Frame& frame) {
  MapEntry* const entries = frame.entries;
  frame.base = members_.size();
  for (std::size_t i = 0; i < frame.placed; ++i)
    members_.push_back(std::move(entries[frame.shape->slots[i]]));
  // A record of flat members has put nothing in the arena after its room.
  // Otherwise the next object built in place takes the room, so records
  // that stray now and then leave at most one room unused.
  const std::size_t capacity = frame.shape->names.size();
  if (!Value::unreserveMapEntries(entries, capacity, arena_)) {
    spareEntries_ = entries;
    spareCapacity_ = capacity;
  }
  frame.inPlace = false;
  assert(frame.shape->inUse > 0);
  --frame.shape->inUse;
  frame.shape = nullptr;
}

// A number beyond the range of a double is put in as Nil.
Value JsonValueBuilder::overflowed(std::string_view text, Result& result) {
  if (!result.overflowingNumber) result.overflowingNumber = std::string(text);
  return Value::nil();
}

Value JsonValueBuilder::closeArray() {
  const Frame frame = frames_.back();
  frames_.pop_back();
  if (frame.holdsReals && reals_.size() > 0) return closeReals();
  Value list = Value::listFrom(std::span<Value>(items_).subspan(frame.base), arena_);
  items_.resize(frame.base);
  return list;
}

// A large array hands its block to the arena instead of being copied: a
// document that is one huge array of numbers never holds them twice.
Value JsonValueBuilder::closeReals() {
  const std::size_t count = reals_.size();
  if (count >= support::PageStack<double>::kMinBlockItems) {
    const support::PageStack<double>::Block block = reals_.release();
    arena_.adopt(block.data, block.bytes);
    return Value::listViewingReals({block.data, count}, arena_);
  }
  Value list = Value::listOfReals({reals_.data(), count}, arena_);
  reals_.cut(0);
  return list;
}

Value JsonValueBuilder::closeObject() {
  if (Frame& open = frames_.back(); open.inPlace) {
    if (open.placed == open.shape->names.size()) {
      assert(open.shape->inUse > 0);
      --open.shape->inUse;
      Value map = Value::mapInPlace(open.entries, open.placed, arena_);
      frames_.pop_back();
      return map;
    }
    leaveInPlace(open);  // it ended early
  }
  const Frame frame = frames_.back();
  frames_.pop_back();
  const std::size_t base = frame.base;
  // Of repeated names the last one wins.
  Value map =
      shapes_.build(std::span<value::MapEntry>(members_).subspan(base), frame.shape, arena_);
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(base), members_.end());
  return map;
}

}  // namespace yamlgen::frontend
