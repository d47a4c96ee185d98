/*
 * Creates, reads and frees the heap objects behind texts, lists, maps and complex numbers. The
 * factories for texts, lists and maps put a header and its contents in one block, from the heap or
 * an arena, and wrap it through counted, which decides whether the Value takes part in reference
 * counting. When a count reaches zero, destroy picks the layout from the kind and, for a list, its
 * form. Maps stay sorted by key without repeats: makeMap sorts its input, the other builders rely
 * on their caller's order, and find depends on it for its binary search.
 */
#include "value/value.hpp"

#include "support/arena.hpp"
#include "support/tuned_sizes.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <limits>
#include <new>

namespace yamlgen::value {
namespace detail {

struct ComplexObj : HeapObject {
  Complex number{};
};

// A list holds its items after the header. A slice is a list that looks into
// the items of the list that owns them, and keeps a reference to it. The
// alignment keeps the items aligned where pointers are 32 bits.
struct alignas(Value) ListObj : HeapObject {
  // The form says which struct the header really is, SliceObj for Slice and RealsObj for Reals, so
  // it must be right before anything downcasts. A fresh header says Inline.
  enum class Form : std::uint8_t { Inline, Slice, Reals };
  Form form = Form::Inline;
  std::size_t length = 0;
  Value* inlineItems() { return reinterpret_cast<Value*>(this + 1); }
  const Value* inlineItems() const { return reinterpret_cast<const Value*>(this + 1); }
};

// A list of numbers alone, as JSON arrays of them are read: only the doubles,
// stored in the arena that holds the list.
struct RealsObj : ListObj {
  const double* reals = nullptr;
};

// The items of a list that is not a slice.
ListItems ownItems(const ListObj& list) {
  if (list.form == ListObj::Form::Reals)
    return {static_cast<const RealsObj&>(list).reals, list.length};
  return {list.inlineItems(), list.length};
}

struct SliceObj : ListObj {
  std::size_t capacity = 0;
  ListItems items{static_cast<const Value*>(nullptr), 0};  // within the owner's storage
  // Never itself a slice: sliceOf goes straight to the list that has the storage. The slice holds
  // one reference to it.
  ListObj* owner = nullptr;
};

// Entries follow the header, sorted by key.
struct MapObj : HeapObject {
  std::size_t count = 0;
  MapEntry* entries() { return reinterpret_cast<MapEntry*>(this + 1); }
  const MapEntry* entries() const { return reinterpret_cast<const MapEntry*>(this + 1); }
};

// Two words on 64-bit hosts (the WebAssembly build's pointers are 32 bits).
constexpr bool kWidePointers = sizeof(void*) == 8;
static_assert(!kWidePointers || sizeof(StringObj) == 16);
// Items start at this + 1, so a header's size has to be a multiple of the item alignment.
static_assert((!kWidePointers || sizeof(ListObj) == 16) && sizeof(ListObj) % alignof(Value) == 0);
static_assert(sizeof(MapObj) % alignof(MapEntry) == 0);

// Arena objects start pinned, so that counted references to them (map keys,
// slices) never free them.
template <typename Header, typename Item>
Header* allocateWithItems(std::size_t count, support::Arena* arena = nullptr) {
  // The items are left as raw memory, which the caller must construct before anything reads or
  // destroys them. On a 64-bit host a list of 3 takes 16 + 3 * 16 = 64 bytes.
  const std::size_t bytes = sizeof(Header) + count * sizeof(Item);
  // The header starts with one reference, which the Value made by counted takes over. Raw operator
  // new is paired in destroy with an explicit destructor call and operator delete.
  if (arena == nullptr) return new (::operator new(bytes)) Header;
  auto* header = new (arena->allocate(bytes)) Header;
  header->refs = kPinnedRefs;
  return header;
}

// Called with the count already at zero. HeapObject has no virtual destructor, so the kind must be
// the one the object was made with.
void destroy(HeapObject* object, ValueKind kind) noexcept {
  switch (kind) {
    case ValueKind::String: {
      auto* s = static_cast<StringObj*>(object);
      s->~StringObj();
      ::operator delete(s);
      return;
    }
    case ValueKind::Complex:
      delete static_cast<ComplexObj*>(object);
      return;
    case ValueKind::List: {
      auto* list = static_cast<ListObj*>(object);
      // Slices come and go in every recursion over a list: tested first.
      if (list->form == ListObj::Form::Slice) {
        auto* slice = static_cast<SliceObj*>(list);
        // Read before the delete, which takes the slice's memory with it.
        ListObj* owner = slice->owner;
        delete slice;
        // Gives back the reference taken in sliceOf. This recursion goes one level, as an owner is
        // not a slice.
        if (--owner->refs == 0) destroy(owner, ValueKind::List);
        return;
      }
      if (list->form == ListObj::Form::Reals) return;  // only ever in an arena
      // Destroying the items releases what they hold, so nested lists and maps may be freed from
      // here in turn.
      std::destroy_n(list->inlineItems(), list->length);
      list->~ListObj();
      ::operator delete(list);
      return;
    }
    case ValueKind::Map: {
      auto* map = static_cast<MapObj*>(object);
      std::destroy_n(map->entries(), map->count);
      map->~MapObj();
      ::operator delete(map);
      return;
    }
    default:
      return;
  }
}

}  // namespace detail

using detail::ComplexObj;
using detail::ListObj;
using detail::MapObj;
using detail::RealsObj;
using detail::SliceObj;
using detail::StringObj;

namespace {

// Stands in for the null payload of an absent map, so asMap can read a count of 0 without a
// special case.
const MapObj& emptyMapObj() {
  static const MapObj empty;
  return empty;
}

// Byte order of two texts, eight bytes at a time: map keys are short, and a
// library call per comparison cost more than the comparison.
bool textLess(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= common; i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y) {
      // The first differing byte must weigh most. Loaded raw on a little-endian host, "azzzzzzz"
      // would compare above "baaaaaaa", because the last byte is the highest; swapped, 'a' against
      // 'b' decides.
      if constexpr (std::endian::native == std::endian::little) {
        x = __builtin_bswap64(x);
        y = __builtin_bswap64(y);
      }
      return x < y;
    }
  }
  for (; i < common; ++i) {
    // Compared unsigned to agree with the word loop: byte 0x80 sorts after 'z' in both.
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  // With a common prefix the shorter text comes first, "ab" before "abc". Equal texts give false,
  // as a strict ordering for the sorts must.
  return a.size() < b.size();
}

bool keyLess(const MapEntry& a, const MapEntry& b) {
  return textLess(a.key.asString(), b.key.asString());
}

// Stable, so that among equal keys the document order survives and the last
// one can win. Small maps are the common case and need no scratch memory.
void sortEntries(std::span<MapEntry> entries) {
  if (std::is_sorted(entries.begin(), entries.end(), keyLess)) return;
  constexpr std::size_t kInsertionSortLimit = support::tuned::kInsertionSortLimit;
  if (entries.size() > kInsertionSortLimit) {
    std::stable_sort(entries.begin(), entries.end(), keyLess);
    return;
  }
  // Shifting stops at an equal key, which keeps the sort stable. A slot just moved from has a null
  // key, so the comparison looks at entries[j - 1], which is still intact.
  for (std::size_t i = 1; i < entries.size(); ++i) {
    MapEntry moving = std::move(entries[i]);
    std::size_t j = i;
    for (; j > 0 && keyLess(moving, entries[j - 1]); --j)
      entries[j] = std::move(entries[j - 1]);
    entries[j] = std::move(moving);
  }
}

}  // namespace

// Takes over a reference the caller already has and does not raise the count. With an arena the
// flag stays off, so copying the Value never touches the object.
Value Value::counted(ValueKind kind, detail::HeapObject* object, const support::Arena* arena) {
  Value v;
  v.header_ = header(kind, arena == nullptr ? kCountedFlag : 0);
  v.payload_.object = object;
  return v;
}

Value Value::nil() {
  Value v;
  v.header_ = header(ValueKind::Nil);
  return v;
}

Value Value::integer(std::int64_t i) {
  Value v;
  v.header_ = header(ValueKind::Int);
  v.payload_.integer = i;
  return v;
}

Value Value::byte(std::uint8_t b) {
  Value v = integer(b);
  v.header_ = header(ValueKind::Int, kByteFlag);
  return v;
}

Value Value::complex(double re, double im) {
  auto* obj = new ComplexObj;
  obj->number = {re, im};
  return counted(ValueKind::Complex, obj, nullptr);
}

Value Value::string(std::string_view text) {
  return makeString(text, nullptr);
}
Value Value::string(std::string_view text, support::Arena& arena) {
  return makeString(text, &arena);
}

Value Value::makeString(std::string_view text, support::Arena* arena) {
  auto* obj = detail::allocateWithItems<StringObj, char>(text.size(), arena);
  obj->size = text.size();
  // An empty view may have a null data pointer, which memcpy must not be given.
  if (!text.empty()) std::memcpy(obj->chars(), text.data(), text.size());
  return counted(ValueKind::String, obj, arena);
}

Value Value::listFrom(std::span<Value> items) {
  return makeList(items, nullptr);
}
Value Value::listFrom(std::span<Value> items, support::Arena& arena) {
  return makeList(items, &arena);
}

// The caller's items are left Missing by the move; the span itself still belongs to the caller.
Value Value::makeList(std::span<Value> items, support::Arena* arena) {
  auto* obj = detail::allocateWithItems<ListObj, Value>(items.size(), arena);
  std::uninitialized_move(items.begin(), items.end(), obj->inlineItems());
  obj->length = items.size();
  return counted(ValueKind::List, obj, arena);
}

Value Value::listOfReals(std::span<const double> reals, support::Arena& arena) {
  auto* copy = static_cast<double*>(arena.allocate(reals.size_bytes()));
  if (!reals.empty()) std::memcpy(copy, reals.data(), reals.size_bytes());
  return listViewingReals({copy, reals.size()}, arena);
}

Value Value::listViewingReals(std::span<const double> reals, support::Arena& arena) {
  // Zero trailing items, since the doubles live elsewhere. The object must be in an arena because
  // destroy does not free this form.
  auto* obj = detail::allocateWithItems<RealsObj, double>(0, &arena);
  obj->form = ListObj::Form::Reals;
  // ListItems keeps its tag in the low bit of this address, so the doubles must be properly
  // aligned.
  obj->reals = reals.data();
  obj->length = reals.size();
  return counted(ValueKind::List, obj, &arena);
}

// Positions count from the start of base, even when base is a slice. Slicing [2, 6) and then [1,
// 3) of the result gives positions 3 and 4 of the first list. Requires low <= high, as the
// unsigned difference would wrap.
Value Value::sliceOf(const Value& base, std::size_t low, std::size_t high, std::size_t capacity) {
  auto* from = static_cast<ListObj*>(base.payload_.object);
  const bool nested = from->form == ListObj::Form::Slice;
  ListObj* owner = nested ? static_cast<SliceObj*>(from)->owner : from;
  const ListItems items = nested ? static_cast<SliceObj*>(from)->items : detail::ownItems(*from);
  // Keeps a heap owner alive after base is gone. For an arena owner it merely moves the pinned
  // count up, and destroy moves it back.
  ++owner->refs;
  auto* obj = new SliceObj;
  obj->form = ListObj::Form::Slice;
  obj->owner = owner;
  obj->items = items.window(low, high - low);
  obj->length = high - low;
  obj->capacity = capacity;
  return counted(ValueKind::List, obj, nullptr);
}

Value Value::mapFrom(std::span<MapEntry> entries) {
  return makeMap(entries, nullptr);
}
Value Value::mapFrom(std::span<MapEntry> entries, support::Arena& arena) {
  return makeMap(entries, &arena);
}

// Entries b:1, a:2, b:3 sort to a:2, b:1, b:3; the count is 2, and a:2 and b:3 are kept. The
// caller's span ends up reordered, with the kept entries moved from and the dropped b:1 still in
// it.
Value Value::makeMap(std::span<MapEntry> entries, support::Arena* arena) {
  sortEntries(entries);
  // Count the distinct keys; of equal neighbours the last is kept.
  std::size_t distinct = 0;
  // Counted first so that the block has exactly the room needed.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 == entries.size() || entries[i + 1].key.asString() != entries[i].key.asString()) {
      ++distinct;
    }
  }
  auto* obj = detail::allocateWithItems<MapObj, MapEntry>(distinct, arena);
  MapEntry* out = obj->entries();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i + 1 != entries.size() && entries[i + 1].key.asString() == entries[i].key.asString()) {
      continue;
    }
    new (out++) MapEntry(std::move(entries[i]));
  }
  obj->count = distinct;
  return counted(ValueKind::Map, obj, arena);
}

Value Value::mapFromSorted(std::span<MapEntry> entries, support::Arena& arena) {
  // Neighbours that are not strictly ascending are either out of order or equal. With asserts
  // compiled out the caller's promise is all there is, and a wrong order makes find miss keys.
  assert(std::adjacent_find(entries.begin(), entries.end(),
                            [](const MapEntry& a, const MapEntry& b) { return !keyLess(a, b); }) ==
         entries.end());
  auto* obj = detail::allocateWithItems<MapObj, MapEntry>(entries.size(), &arena);
  std::uninitialized_move(entries.begin(), entries.end(), obj->entries());
  obj->count = entries.size();
  return counted(ValueKind::Map, obj, &arena);
}

Value Value::mapFromSorted(std::span<MapEntry> entries, std::span<const std::uint8_t> order,
                           support::Arena& arena) {
  auto* obj = detail::allocateWithItems<MapObj, MapEntry>(order.size(), &arena);
  MapEntry* out = obj->entries();
  // An index may appear once at most, since a second move would take an entry whose key is already
  // null. Entries b, a with order 1, 0 give a, b. One-byte indices reach the first 256 entries.
  for (const std::uint8_t from : order)
    new (out++) MapEntry(std::move(entries[from]));
  obj->count = order.size();
  assert(std::adjacent_find(obj->entries(), out, [](const MapEntry& a, const MapEntry& b) {
           return !keyLess(a, b);
         }) == out);
  return counted(ValueKind::Map, obj, &arena);
}

// The header in front of the returned pointer already exists with a count of 0, and mapInPlace
// fills that in.
MapEntry* Value::reserveMapEntries(std::size_t capacity, support::Arena& arena) {
  return detail::allocateWithItems<MapObj, MapEntry>(capacity, &arena)->entries();
}

bool Value::unreserveMapEntries(MapEntry* entries, std::size_t capacity, support::Arena& arena) {
  // The capacity must be the one reserved, so that header and entries together match the whole
  // block.
  return arena.giveBack(reinterpret_cast<char*>(entries) - sizeof(MapObj),
                        sizeof(MapObj) + capacity * sizeof(MapEntry));
}

Value Value::mapInPlace(MapEntry* entries, std::size_t count, support::Arena& arena) {
  // The entries follow their header (see MapObj).
  auto* obj = reinterpret_cast<MapObj*>(reinterpret_cast<char*>(entries) - sizeof(MapObj));
  obj->count = count;
  assert(std::adjacent_find(entries, entries + count, [](const MapEntry& a, const MapEntry& b) {
           return !keyLess(a, b);
         }) == entries + count);
  return counted(ValueKind::Map, obj, &arena);
}

Value Value::map(std::vector<MapEntry> entries) {
  return mapFrom(entries);
}

Value Value::absentMap() {
  Value v;
  // A Map with a null payload and no counted flag, so copying and releasing it never follow the
  // pointer.
  v.header_ = header(ValueKind::Map);
  return v;
}

Complex Value::asComplex() const {
  return static_cast<const ComplexObj*>(payload_.object)->number;
}

// The view holds no reference: it is good while the list's storage lives.
ListView Value::asList() const {
  const auto* obj = static_cast<const ListObj*>(payload_.object);
  if (obj->form == ListObj::Form::Slice) {
    const auto* slice = static_cast<const SliceObj*>(obj);
    return {slice->items, slice->capacity};
  }
  return {detail::ownItems(*obj), obj->length};
}

std::span<const MapEntry> Value::asMap() const {
  const auto* obj = payload_.object ? static_cast<const MapObj*>(payload_.object) : &emptyMapObj();
  return {obj->entries(), obj->count};
}

const Value* Value::find(std::string_view key) const {
  auto entries = asMap();
  auto it = std::lower_bound(
      entries.begin(), entries.end(), key,
      [](const MapEntry& e, std::string_view k) { return textLess(e.key.asString(), k); });
  // lower_bound finds the first key not below the one sought. Looking for b among a and c lands on
  // c, so equality still has to be tested.
  if (it == entries.end() || it->key.asString() != key) return nullptr;
  return &it->value;
}

std::uintptr_t Value::identity() const {
  if (payload_.object == nullptr) return 0;
  if (kind() == ValueKind::List) {
    const ListView list = asList();
    // A slice from position 0 shares its list's identity, while one from position 2 of stored
    // Values lies 32 bytes on. With no capacity the object's own address serves, because the
    // storage pointer of an empty list of doubles may be null.
    if (list.capacity > 0) return reinterpret_cast<std::uintptr_t>(list.items.storage());
  }
  return reinterpret_cast<std::uintptr_t>(payload_.object);
}

MapKey::MapKey(const Value& text) {
  // A viewed text is copied: keys must not depend on bytes they do not own.
  const Value owned = (text.header_ & Value::kViewFlag) ? Value::string(text.asString()) : text;
  text_ = static_cast<StringObj*>(owned.payload_.object);
  // Counted before owned goes out of scope. A copied view goes from 1 to 2 here and back to 1 on
  // return, leaving the key as sole holder.
  ++text_->refs;
}

Value MapKey::toValue() const {
  // counted does not raise the count, so the new Value's reference is added first. For an arena
  // text this moves the pinned count, and releasing the Value undoes it.
  ++text_->refs;
  return Value::counted(ValueKind::String, text_, nullptr);
}

}  // namespace yamlgen::value
