#pragma once
// The data a template sees. A Value is 16 bytes: a kind, a few flags and an
// 8-byte payload. Texts, lists, maps and complex numbers live in immutable,
// reference-counted heap objects that hold their contents inline, so copying
// a Value never copies contents and building one allocates once. A text may
// instead view bytes that outlive it, such as those of a JSON document.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace yamlgen::support {
class Arena;
}  // namespace yamlgen::support

namespace yamlgen::value {

// "No value" takes four forms, each with one test on Value:
//   Missing      a key no map holds, or no value at all        isMissing()
//   Nil          JSON null and the nil literal                 isNil()
//   absent map   Vars when a document gives no "vars" object   isAbsentMap()
//   nil element  a JSON null read out of a list or map, which  isNilElement()
//                the evaluator still knows as an element
// Rules that treat some of them alike use the groupings isNothing() and
// comparesAsNil(), never a test of their own.
enum class ValueKind : std::uint8_t { Missing, Nil, Bool, Int, Float, Complex, String, List, Map };

class Value;
class MapKey;
struct MapEntry;

namespace detail {
// Counts are not atomic: a run is single-threaded and values never cross
// threads while in use. Objects in an Arena start pinned: their count never
// reaches zero, and the arena releases them all at once.
struct HeapObject {
  std::uint32_t refs = 1;
};
inline constexpr std::uint32_t kPinnedRefs = std::uint32_t{1} << 31;

// The bytes follow the header.
struct StringObj : HeapObject {
  std::size_t size = 0;
  const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
  char* chars() { return reinterpret_cast<char*>(this + 1); }
};

struct ListObj;
struct MapObj;
struct ComplexObj;

// Frees a heap object whose count has dropped to zero.
void destroy(HeapObject* object, ValueKind kind) noexcept;
}  // namespace detail

struct Complex {
  double re;
  double im;
};

// The elements of a list, read by position. A list that holds only numbers
// keeps just their doubles, so an element is handed out as a Value built on
// the spot: read elements by value, never by address.
class ListItems {
 public:
  class Iterator;

  ListItems(const Value* values, std::size_t size)
      : tagged_(reinterpret_cast<std::uintptr_t>(values)), size_(size) {}
  ListItems(const double* reals, std::size_t size)
      : tagged_(reinterpret_cast<std::uintptr_t>(reals) | kRealsTag), size_(size) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  inline Value operator[](std::size_t at) const;
  // Elements [first, first + count) of the same storage, which may reach
  // past size() as far as the storage's capacity.
  inline ListItems window(std::size_t first, std::size_t count) const;
  inline Iterator begin() const;
  inline Iterator end() const;
  // Calls `visit` with each element in order, as a const Value&: stored
  // Values are passed where they are, not copied as the iterator copies them.
  template <typename Visit>
  void forEach(Visit&& visit) const;
  // Where the elements are stored; equal for views of the same storage.
  const void* storage() const { return reinterpret_cast<const void*>(tagged_ & ~kRealsTag); }

 private:
  // The storage's address, with the low bit set for doubles: both kinds are
  // at least 8-byte aligned, and two words keep views as cheap as a span.
  static constexpr std::uintptr_t kRealsTag = 1;
  bool holdsReals() const { return (tagged_ & kRealsTag) != 0; }
  const Value* values() const { return reinterpret_cast<const Value*>(tagged_); }
  const double* reals() const { return reinterpret_cast<const double*>(tagged_ & ~kRealsTag); }

  std::uintptr_t tagged_;
  std::size_t size_;
};

static_assert(sizeof(ListItems) == 2 * sizeof(void*), "list views are copied constantly");

// A read-only view of a list's elements, plus the capacity that only `slice` uses.
struct ListView {
  ListItems items;
  std::size_t capacity;
};

class Value {
 public:
  Value() noexcept = default;
  Value(const Value& other) noexcept : header_(other.header_), payload_(other.payload_) {
    retain();
  }
  Value(Value&& other) noexcept : header_(other.header_), payload_(other.payload_) {
    other.header_ = 0;
  }
  Value& operator=(const Value& other) noexcept {
    other.retain();
    release();
    header_ = other.header_;
    payload_ = other.payload_;
    return *this;
  }
  Value& operator=(Value&& other) noexcept {
    if (this != &other) {
      release();
      header_ = other.header_;
      payload_ = other.payload_;
      other.header_ = 0;
    }
    return *this;
  }
  ~Value() { release(); }

  static Value missing() { return Value(); }
  static Value nil();
  static Value boolean(bool b) {
    Value v;
    v.header_ = header(ValueKind::Bool);
    v.payload_.boolean = b;
    return v;
  }
  static Value integer(std::int64_t i);
  static Value byte(std::uint8_t b);  // the uint8 flavour of Int
  static Value real(double d) {
    Value v;
    v.header_ = header(ValueKind::Float);
    v.payload_.real = d;
    return v;
  }
  static Value complex(double re, double im);
  static Value string(std::string_view text);
  // A String viewing `text`, whose bytes must outlive the value and every
  // copy of it; nothing is copied or counted.
  static Value stringView(std::string_view text) {
    // The length goes in the header's high half.
    if (text.size() > std::numeric_limits<std::uint32_t>::max()) return string(text);
    Value v;
    v.header_ = header(ValueKind::String, kViewFlag) | static_cast<std::uint64_t>(text.size())
                                                           << 32;
    v.payload_.chars = text.data();
    return v;
  }
  // Moves the items into the new list.
  static Value listFrom(std::span<Value> items);
  // The same three, with storage from `arena`, which must outlive the value
  // and everything copied from it. Their contents must be immediate values
  // or arena values too.
  static Value string(std::string_view text, support::Arena& arena);
  static Value listFrom(std::span<Value> items, support::Arena& arena);
  static Value mapFrom(std::span<MapEntry> entries, support::Arena& arena);
  // A list of Floats that stores only their doubles, at half the size, which
  // are copied into `arena`. The second form copies nothing: the doubles
  // already live as long as `arena` (a block it adopted, say).
  static Value listOfReals(std::span<const double> reals, support::Arena& arena);
  static Value listViewingReals(std::span<const double> reals, support::Arena& arena);
  // The same for entries already in key order with no key repeated, as a
  // caller that remembers the order of recurring keys can supply.
  static Value mapFromSorted(std::span<MapEntry> entries, support::Arena& arena);
  // The same, moving entries[order[0]], entries[order[1]], ... in that order.
  static Value mapFromSorted(std::span<MapEntry> entries, std::span<const std::uint8_t> order,
                             support::Arena& arena);
  // Room in `arena` for a map of up to `capacity` entries, for a caller that
  // constructs them in place, in key order with no key repeated; mapInPlace
  // then makes the map of the first `count` of them.
  static MapEntry* reserveMapEntries(std::size_t capacity, support::Arena& arena);
  static Value mapInPlace(MapEntry* entries, std::size_t count, support::Arena& arena);
  // Gives the room back when it is still the arena's last, and says whether
  // it did; its entries must be moved from or never constructed.
  static bool unreserveMapEntries(MapEntry* entries, std::size_t capacity, support::Arena& arena);
  static Value list(std::vector<Value> items) { return listFrom(items); }
  // Elements [low, high) of `base` (a List) sharing its storage; the new list
  // can see up to `capacity` positions of the base's storage.
  static Value sliceOf(const Value& base, std::size_t low, std::size_t high, std::size_t capacity);
  // Moves the entries into the new map. They need not be sorted (they are
  // reordered in place); for a repeated key the last one wins.
  static Value mapFrom(std::span<MapEntry> entries);
  static Value map(std::vector<MapEntry> entries);
  // The Vars of a piped run without a "vars" object: empty, yet distinct in %#v and %p.
  static Value absentMap();

  ValueKind kind() const { return static_cast<ValueKind>(header_ & kKindMask); }
  bool isMissing() const { return kind() == ValueKind::Missing; }
  bool isNil() const { return kind() == ValueKind::Nil; }
  bool isByte() const { return header_ & kByteFlag; }
  bool isAbsentMap() const { return kind() == ValueKind::Map && payload_.object == nullptr; }
  bool isNilElement() const { return isSlot() && isNil(); }
  // Missing or Nil: what print and printf show as <nil>.
  bool isNothing() const { return isMissing() || isNil(); }
  // What eq finds equal to nil beside a list or map: nothing, or the absent map.
  bool comparesAsNil() const { return isNothing() || isAbsentMap(); }

  // A slot value is an element read out of a List or Map that still remembers
  // it came from a container position; the evaluator needs the distinction.
  bool isSlot() const { return header_ & kSlotFlag; }
  Value asSlot() const {
    Value v = *this;
    v.header_ |= kSlotFlag;
    return v;
  }
  Value unslotted() const {
    Value v = *this;
    v.header_ &= ~kSlotFlag;
    return v;
  }

  bool asBool() const { return payload_.boolean; }
  std::int64_t asInt() const { return payload_.integer; }
  double asFloat() const { return payload_.real; }
  Complex asComplex() const;
  std::string_view asString() const {
    if (header_ & kViewFlag) return {payload_.chars, static_cast<std::size_t>(header_ >> 32)};
    const auto* s = static_cast<const detail::StringObj*>(payload_.object);
    return {s->chars(), s->size};
  }
  ListView asList() const;
  std::span<const MapEntry> asMap() const;
  // Entry value for `key`, or nullptr. Keys compare byte for byte.
  const Value* find(std::string_view key) const;

  // A stable non-zero identity of a List's or Map's storage (0 for an absent map).
  std::uintptr_t identity() const;

 private:
  friend class MapKey;

  // The header is one word, always written and copied whole: the kind in
  // the low byte, flags in the next, and a viewed text's length in the high
  // half. (Writing fields a byte at a time and then reading the word stalls
  // the processor, and values are copied constantly.)
  static constexpr std::uint64_t kKindMask = 0xff;
  static constexpr std::uint64_t kByteFlag = 1 << 8;
  static constexpr std::uint64_t kSlotFlag = 2 << 8;
  // The payload is a heap object this value holds a reference to. Values in
  // an Arena and viewed texts are not counted.
  static constexpr std::uint64_t kCountedFlag = 4 << 8;
  // A String whose payload points at its bytes.
  static constexpr std::uint64_t kViewFlag = 8 << 8;

  static constexpr std::uint64_t header(ValueKind kind, std::uint64_t flags = 0) {
    return static_cast<std::uint64_t>(kind) | flags;
  }

  static Value makeString(std::string_view text, support::Arena* arena);
  static Value makeList(std::span<Value> items, support::Arena* arena);
  static Value makeMap(std::span<MapEntry> entries, support::Arena* arena);

  static Value counted(ValueKind kind, detail::HeapObject* object, const support::Arena* arena);

  void retain() const {
    if (header_ & kCountedFlag) ++payload_.object->refs;
  }
  void release() {
    if ((header_ & kCountedFlag) && --payload_.object->refs == 0) {
      detail::destroy(payload_.object, kind());
    }
  }

  std::uint64_t header_ = 0;  // Missing
  union Payload {
    bool boolean;
    std::int64_t integer;
    double real;
    detail::HeapObject* object;
    const char* chars;
  } payload_{.object = nullptr};
};

static_assert(sizeof(Value) == 16, "values are copied constantly; keep them small");

Value ListItems::operator[](std::size_t at) const {
  return holdsReals() ? Value::real(reals()[at]) : values()[at];
}

template <typename Visit>
void ListItems::forEach(Visit&& visit) const {
  if (holdsReals()) {
    for (std::size_t at = 0; at < size_; ++at)
      visit(Value::real(reals()[at]));
  } else {
    for (std::size_t at = 0; at < size_; ++at)
      visit(values()[at]);
  }
}

ListItems ListItems::window(std::size_t first, std::size_t count) const {
  ListItems part = *this;
  // A double is half a Value, and the tag is the low bit: no branch.
  static_assert(sizeof(Value) == 2 * sizeof(double) && kRealsTag == 1);
  part.tagged_ += (first * sizeof(Value)) >> (tagged_ & kRealsTag);
  part.size_ = count;
  return part;
}

class ListItems::Iterator {
 public:
  using value_type = Value;
  using difference_type = std::ptrdiff_t;

  Iterator(const ListItems* items, std::size_t at) : items_(items), at_(at) {}
  Value operator*() const { return (*items_)[at_]; }
  Iterator& operator++() {
    ++at_;
    return *this;
  }
  bool operator==(const Iterator& other) const { return at_ == other.at_; }

 private:
  const ListItems* items_;
  std::size_t at_;
};

ListItems::Iterator ListItems::begin() const {
  return {this, 0};
}
ListItems::Iterator ListItems::end() const {
  return {this, size_};
}

// A map's key: a counted text held by a bare pointer, which keeps an entry
// at 24 bytes. Keys repeat across the maps of a document, so sharing them
// costs little.
class MapKey {
 public:
  // `text` must be a String. Implicit, so that entries read {Value::string("k"), v}.
  MapKey(const Value& text);  // NOLINT(google-explicit-constructor)
  MapKey(const MapKey& other) noexcept : text_(other.text_) { ++text_->refs; }
  MapKey(MapKey&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
  MapKey& operator=(const MapKey& other) noexcept {
    ++other.text_->refs;
    release();
    text_ = other.text_;
    return *this;
  }
  MapKey& operator=(MapKey&& other) noexcept {
    if (this != &other) {
      release();
      text_ = std::exchange(other.text_, nullptr);
    }
    return *this;
  }
  ~MapKey() { release(); }

  std::string_view asString() const { return {text_->chars(), text_->size}; }
  // Equal for keys that share their text, as keys from one source of shared
  // names do; keys with equal texts may still differ.
  std::uintptr_t identity() const { return reinterpret_cast<std::uintptr_t>(text_); }
  // The key as a String value, sharing its bytes.
  Value toValue() const;

 private:
  void release() noexcept {
    if (text_ != nullptr && --text_->refs == 0) detail::destroy(text_, ValueKind::String);
  }

  detail::StringObj* text_;
};

struct MapEntry {
  MapKey key;
  Value value;
};

static_assert(sizeof(MapEntry) == 24, "maps of records hold many entries; keep them small");

}  // namespace yamlgen::value
