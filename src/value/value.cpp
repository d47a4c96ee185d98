#include "value/value.hpp"

#include "value/arena.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace yamlgen::value {
namespace detail {

struct ComplexObj : HeapObject {
  Complex number{};
};

// An original list holds its items after the header; a slice looks into the
// storage of the list that owns the items and keeps a reference to it.
struct ListObj : HeapObject {
  std::size_t length = 0;
  std::size_t capacity = 0;
  std::size_t ownCount = 0;  // items constructed after this header
  const Value* items = nullptr;
  ListObj* owner = nullptr;  // set for a slice
  Value* inlineItems() { return reinterpret_cast<Value*>(this + 1); }
};

// Entries follow the header, sorted by key.
struct MapObj : HeapObject {
  std::size_t count = 0;
  MapEntry* entries() { return reinterpret_cast<MapEntry*>(this + 1); }
  const MapEntry* entries() const { return reinterpret_cast<const MapEntry*>(this + 1); }
};

static_assert(sizeof(ListObj) % alignof(Value) == 0);
static_assert(sizeof(MapObj) % alignof(MapEntry) == 0);

template <typename Header, typename Item>
Header* allocateWithItems(std::size_t count, Arena* arena = nullptr) {
  const std::size_t bytes = sizeof(Header) + count * sizeof(Item);
  if (arena == nullptr) return new (::operator new(bytes)) Header;
  auto* header = new (arena->allocate(bytes)) Header;
  header->refs = kPinnedRefs;
  return header;
}

void releaseList(ListObj* list) noexcept {
  if (--list->refs == 0) destroy(list, ValueKind::List);
}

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
      std::destroy_n(list->inlineItems(), list->ownCount);
      ListObj* owner = list->owner;
      list->~ListObj();
      ::operator delete(list);
      if (owner != nullptr) releaseList(owner);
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
using detail::StringObj;

namespace {

const MapObj& emptyMapObj() {
  static const MapObj empty;
  return empty;
}

bool keyLess(const MapEntry& a, const MapEntry& b) {
  return a.key.asString() < b.key.asString();
}

// Stable, so that among equal keys the document order survives and the last
// one can win. Small maps are the common case and need no scratch memory.
void sortEntries(std::span<MapEntry> entries) {
  if (std::is_sorted(entries.begin(), entries.end(), keyLess)) return;
  constexpr std::size_t kInsertionSortLimit = 24;
  if (entries.size() > kInsertionSortLimit) {
    std::stable_sort(entries.begin(), entries.end(), keyLess);
    return;
  }
  for (std::size_t i = 1; i < entries.size(); ++i) {
    MapEntry moving = std::move(entries[i]);
    std::size_t j = i;
    for (; j > 0 && keyLess(moving, entries[j - 1]); --j)
      entries[j] = std::move(entries[j - 1]);
    entries[j] = std::move(moving);
  }
}

}  // namespace

Value Value::nil() {
  Value v;
  v.kind_ = ValueKind::Nil;
  return v;
}

Value Value::boolean(bool b) {
  Value v;
  v.kind_ = ValueKind::Bool;
  v.payload_.boolean = b;
  return v;
}

Value Value::integer(std::int64_t i) {
  Value v;
  v.kind_ = ValueKind::Int;
  v.payload_.integer = i;
  return v;
}

Value Value::byte(std::uint8_t b) {
  Value v = integer(b);
  v.flags_ = kByteFlag;
  return v;
}

Value Value::real(double d) {
  Value v;
  v.kind_ = ValueKind::Float;
  v.payload_.real = d;
  return v;
}

Value Value::complex(double re, double im) {
  Value v;
  v.kind_ = ValueKind::Complex;
  auto* obj = new ComplexObj;
  obj->number = {re, im};
  v.payload_.object = obj;
  return v;
}

Value Value::string(std::string_view text) {
  return makeString(text, nullptr);
}
Value Value::string(std::string_view text, Arena& arena) {
  return makeString(text, &arena);
}

Value Value::makeString(std::string_view text, Arena* arena) {
  auto* obj = detail::allocateWithItems<StringObj, char>(text.size(), arena);
  obj->size = text.size();
  if (!text.empty()) std::memcpy(obj->chars(), text.data(), text.size());
  Value v;
  v.kind_ = ValueKind::String;
  v.payload_.object = obj;
  return v;
}

Value Value::listFrom(std::span<Value> items) {
  return makeList(items, nullptr);
}
Value Value::listFrom(std::span<Value> items, Arena& arena) {
  return makeList(items, &arena);
}

Value Value::makeList(std::span<Value> items, Arena* arena) {
  auto* obj = detail::allocateWithItems<ListObj, Value>(items.size(), arena);
  std::uninitialized_move(items.begin(), items.end(), obj->inlineItems());
  obj->ownCount = obj->length = obj->capacity = items.size();
  obj->items = obj->inlineItems();
  Value v;
  v.kind_ = ValueKind::List;
  v.payload_.object = obj;
  return v;
}

Value Value::sliceOf(const Value& base, std::size_t low, std::size_t high, std::size_t capacity) {
  const auto* from = static_cast<const ListObj*>(base.payload_.object);
  auto* owner = from->owner != nullptr ? from->owner : const_cast<ListObj*>(from);
  ++owner->refs;
  auto* obj = new (::operator new(sizeof(ListObj))) ListObj;
  obj->owner = owner;
  obj->items = from->items + low;
  obj->length = high - low;
  obj->capacity = capacity;
  Value v;
  v.kind_ = ValueKind::List;
  v.payload_.object = obj;
  return v;
}

Value Value::mapFrom(std::span<MapEntry> entries) {
  return makeMap(entries, nullptr);
}
Value Value::mapFrom(std::span<MapEntry> entries, Arena& arena) {
  return makeMap(entries, &arena);
}

Value Value::makeMap(std::span<MapEntry> entries, Arena* arena) {
  sortEntries(entries);
  // Count the distinct keys; of equal neighbours the last is kept.
  std::size_t distinct = 0;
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
  Value v;
  v.kind_ = ValueKind::Map;
  v.payload_.object = obj;
  return v;
}

Value Value::map(std::vector<MapEntry> entries) {
  return mapFrom(entries);
}

Value Value::absentMap() {
  Value v;
  v.kind_ = ValueKind::Map;
  return v;
}

Complex Value::asComplex() const {
  return static_cast<const ComplexObj*>(payload_.object)->number;
}

ListView Value::asList() const {
  const auto* obj = static_cast<const ListObj*>(payload_.object);
  return {{obj->items, obj->length}, obj->capacity};
}

std::span<const MapEntry> Value::asMap() const {
  const auto* obj = payload_.object ? static_cast<const MapObj*>(payload_.object) : &emptyMapObj();
  return {obj->entries(), obj->count};
}

const Value* Value::find(std::string_view key) const {
  auto entries = asMap();
  auto it =
      std::lower_bound(entries.begin(), entries.end(), key,
                       [](const MapEntry& e, std::string_view k) { return e.key.asString() < k; });
  if (it == entries.end() || it->key.asString() != key) return nullptr;
  return &it->value;
}

std::uintptr_t Value::identity() const {
  if (payload_.object == nullptr) return 0;
  if (kind_ == ValueKind::List) {
    const auto* obj = static_cast<const ListObj*>(payload_.object);
    if (obj->capacity > 0) return reinterpret_cast<std::uintptr_t>(obj->items);
  }
  return reinterpret_cast<std::uintptr_t>(payload_.object);
}

}  // namespace yamlgen::value
