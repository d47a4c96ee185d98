#include "frontend/json_value.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

#include "frontend/json_scan.hpp"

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
  static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  constexpr int kMaxPower = 22;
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
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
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
          members_.push_back({memberName(reader), Value()});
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
    if (frames_.back().isObject) {
      members_.back().value = std::move(done);
      awaitingMemberValue = false;
    } else {
      items_.push_back(std::move(done));
    }
  }
}

namespace {

std::uint64_t load64(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

std::uint64_t load32(const char* p) {
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// The bytes of a short text as whole words, the last one overlapping the one
// before it; no partial copies, which stall the loads that follow them.
template <typename Visit>
void forEachWord(std::string_view text, Visit visit) {
  const char* p = text.data();
  const std::size_t n = text.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      visit(load64(p + i));
    visit(load64(p + n - 8));
  } else if (n >= 4) {
    visit(load32(p) << 32 | load32(p + n - 4));
  } else if (n > 0) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::uint64_t>(static_cast<unsigned char>(p[i]));
    };
    visit(byte(0) << 16 | byte(n / 2) << 8 | byte(n - 1));
  }
}

// A hash of a text of at most kMaxSharedLength bytes.
std::uint32_t shortTextHash(std::string_view text) {
  constexpr std::uint64_t kMultiplier = 0xff51afd7ed558ccdULL;
  std::uint64_t hash = text.size() * 0x9e3779b97f4a7c15ULL;
  forEachWord(text, [&](std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  });
  return static_cast<std::uint32_t>(hash);
}

bool sameShortText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const std::size_t n = a.size();
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (load64(a.data() + i) != load64(b.data() + i)) return false;
    }
    return load64(a.data() + n - 8) == load64(b.data() + n - 8);
  }
  if (n >= 4) {
    return load32(a.data()) == load32(b.data()) &&
           load32(a.data() + n - 4) == load32(b.data() + n - 4);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace

Value JsonValueBuilder::text(const JsonReader& reader) {
  if (reader.stringIsVerbatim()) return Value::stringView(reader.string(scratch_));
  return Value::string(reader.string(scratch_), arena_);
}

value::MapKey JsonValueBuilder::memberName(const JsonReader& reader) {
  const std::string_view text = reader.string(scratch_);
  if (text.size() > kMaxSharedLength) return value::MapKey(Value::string(text, arena_));
  const std::uint32_t hash = shortTextHash(text);
  if (names_.empty()) names_.resize(kSharedSlots);
  SharedName& slot = names_[hash % kSharedSlots];
  if (!slot.key || slot.hash != hash || !sameShortText(slot.key->asString(), text)) {
    slot.key = value::MapKey(Value::string(text, arena_));
    slot.hash = hash;
  }
  return *slot.key;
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
  const std::size_t base = frames_.back().base;
  frames_.pop_back();
  // Value::mapFrom keeps the last of repeated names.
  Value map = Value::mapFrom(std::span<value::MapEntry>(members_).subspan(base), arena_);
  members_.erase(members_.begin() + static_cast<std::ptrdiff_t>(base), members_.end());
  return map;
}

}  // namespace yamlgen::frontend
