#include "frontend/json_value.hpp"

#include <algorithm>
#include <charconv>
#include <system_error>
#include <utility>

#include "frontend/json_scan.hpp"
#include "value/float_text.hpp"
#include "support/float_chars.hpp"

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

// The common short numbers, read exactly: when the digits form an integer of
// at most 53 bits and the power of ten is at most 22, both are exact doubles
// and the one multiplication or division rounds correctly. nullopt for any
// other number.
std::optional<double> readSmallNumber(std::string_view text) {
  using json_scan::isDigit;
  constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;
  constexpr int kMaxDigits = 19;  // cannot overflow 64 bits
  using value::kPowersOfTen;
  constexpr int kMaxPower = value::kLargestExactPowerOfTen;
  const bool negative = text.front() == '-';
  std::size_t pos = negative ? 1 : 0;
  std::uint64_t mantissa = 0;
  int digits = 0;
  int power = 0;
  for (; pos < text.size() && isDigit(static_cast<unsigned char>(text[pos])); ++pos, ++digits)
    mantissa = mantissa * 10 + static_cast<unsigned>(text[pos] - '0');
  if (pos < text.size() && text[pos] == '.') {
    for (++pos; pos < text.size() && isDigit(static_cast<unsigned char>(text[pos]));
         ++pos, ++digits, --power)
      mantissa = mantissa * 10 + static_cast<unsigned>(text[pos] - '0');
  }
  if (pos != text.size() || digits > kMaxDigits || mantissa > kExactMantissa ||
      power < -kMaxPower) {
    return std::nullopt;  // an exponent, or too many digits
  }
  double result = static_cast<double>(mantissa);
  if (power < 0) result /= kPowersOfTen[-power];
  return negative ? -result : result;
}

}  // namespace

std::optional<double> jsonNumberToDouble(std::string_view text) {
  if (const std::optional<double> small = readSmallNumber(text)) return small;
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
  frames_.clear();
  members_.clear();
  items_.clear();
  bool awaitingMemberValue = false;
  for (JsonToken token = first;; token = reader.next()) {
    Value done;
    switch (token) {
      case JsonToken::BeginObject:
        frames_.push_back({true, members_.size()});
        awaitingMemberValue = false;
        continue;
      case JsonToken::BeginArray:
        frames_.push_back({false, items_.size()});
        continue;
      case JsonToken::EndObject:
        done = closeObject();
        break;
      case JsonToken::EndArray:
        done = closeArray();
        break;
      case JsonToken::String:
        if (!awaitingMemberValue && frames_.back().isObject) {
          members_.push_back({memberName(reader, frames_.back()), Value()});
          awaitingMemberValue = true;
          continue;
        }
        done = text(reader);
        break;
      case JsonToken::Number:
        done = number(reader.number(), result);
        break;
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
    addToInnermost(std::move(done));
    awaitingMemberValue = false;
  }
}

void JsonValueBuilder::addToInnermost(Value done) {
  if (frames_.back().isObject) {
    members_.back().value = std::move(done);
  } else {
    items_.push_back(std::move(done));
  }
}

Value JsonValueBuilder::text(const JsonReader& reader) {
  if (reader.stringIsVerbatim()) return Value::stringView(reader.string(scratch_));
  return Value::string(reader.string(scratch_), arena_);
}

value::MapKey JsonValueBuilder::memberName(const JsonReader& reader, Frame& frame) {
  const std::string_view text = reader.string(scratch_);
  const std::size_t position = members_.size() - frame.base;
  if (frame.shape != nullptr) {
    if (const value::MapKey* known = ObjectShapes::nameAt(*frame.shape, position, text)) {
      return *known;
    }
    frame.shape = nullptr;  // this object has a shape of its own
  }
  value::MapKey key = names_.key(text);
  if (position == 0) frame.shape = shapes_.find(key);
  return key;
}

Value JsonValueBuilder::number(std::string_view text, Result& result) {
  if (const std::optional<double> d = jsonNumberToDouble(text)) return Value::real(*d);
  if (!result.overflowingNumber) result.overflowingNumber = std::string(text);
  return Value::nil();
}

Value JsonValueBuilder::closeArray() {
  const std::size_t base = frames_.back().base;
  frames_.pop_back();
  Value list = Value::listFrom(std::span<Value>(items_).subspan(base), arena_);
  items_.resize(base);
  return list;
}

Value JsonValueBuilder::closeObject() {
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
