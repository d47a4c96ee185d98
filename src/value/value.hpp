#pragma once
// The data a template sees. A Value is 16 bytes: a kind, a few flags and an
// 8-byte payload. Texts, lists, maps and complex numbers live in immutable,
// reference-counted heap objects, so copying a Value never copies contents.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yamlgen::value {

enum class ValueKind : std::uint8_t { Missing, Nil, Bool, Int, Float, Complex, String, List, Map };

class Value;
struct MapEntry;

namespace detail {
// Counts are not atomic: a run is single-threaded and values never cross threads
// while in use.
struct HeapObject {
  std::uint32_t refs = 1;
};
struct StringObj;
struct ListObj;
struct MapObj;
struct ComplexObj;
}  // namespace detail

struct Complex {
  double re;
  double im;
};

// A read-only view of a list's elements, plus the capacity that only `slice` uses.
struct ListView {
  std::span<const Value> items;
  std::size_t capacity;
};

class Value {
 public:
  Value() noexcept : kind_(ValueKind::Missing) {}
  Value(const Value& other) noexcept;
  Value(Value&& other) noexcept;
  Value& operator=(const Value& other) noexcept;
  Value& operator=(Value&& other) noexcept;
  ~Value();

  static Value missing() { return Value(); }
  static Value nil();
  static Value boolean(bool b);
  static Value integer(std::int64_t i);
  static Value byte(std::uint8_t b);  // the uint8 flavour of Int
  static Value real(double d);
  static Value complex(double re, double im);
  static Value string(std::string_view text);
  static Value list(std::vector<Value> items);
  // Elements [low, high) of `base` (a List) sharing its storage; the new list
  // can see up to `capacity` positions of the base's storage.
  static Value sliceOf(const Value& base, std::size_t low, std::size_t high, std::size_t capacity);
  // Entries need not be sorted; for a repeated key the last one wins.
  static Value map(std::vector<MapEntry> entries);
  // The Vars of a piped run without a "vars" object: empty, yet distinct in %#v and %p.
  static Value absentMap();

  ValueKind kind() const { return kind_; }
  bool isMissing() const { return kind_ == ValueKind::Missing; }
  bool isNil() const { return kind_ == ValueKind::Nil; }
  bool isByte() const { return flags_ & kByteFlag; }
  bool isAbsentMap() const { return kind_ == ValueKind::Map && payload_.object == nullptr; }

  // A slot value is an element read out of a List or Map that still remembers
  // it came from a container position; the evaluator needs the distinction.
  bool isSlot() const { return flags_ & kSlotFlag; }
  Value asSlot() const;
  Value unslotted() const;

  bool asBool() const { return payload_.boolean; }
  std::int64_t asInt() const { return payload_.integer; }
  double asFloat() const { return payload_.real; }
  Complex asComplex() const;
  std::string_view asString() const;
  ListView asList() const;
  std::span<const MapEntry> asMap() const;
  // Entry value for `key`, or nullptr. Keys compare byte for byte.
  const Value* find(std::string_view key) const;

  // A stable non-zero identity of a List's or Map's storage (0 for an absent map).
  std::uintptr_t identity() const;

 private:
  static constexpr std::uint8_t kByteFlag = 1;
  static constexpr std::uint8_t kSlotFlag = 2;

  bool onHeap() const { return kind_ >= ValueKind::Complex && payload_.object != nullptr; }
  void retain() const;
  void release();

  ValueKind kind_;
  std::uint8_t flags_ = 0;
  union Payload {
    bool boolean;
    std::int64_t integer;
    double real;
    detail::HeapObject* object;
  } payload_{.object = nullptr};
};

static_assert(sizeof(Value) == 16, "values are copied constantly; keep them small");

struct MapEntry {
  Value key;  // always a String
  Value value;
};

}  // namespace yamlgen::value
