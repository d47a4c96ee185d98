#include "value/value.hpp"

#include <algorithm>
#include <cstring>
#include <new>

namespace yamlgen::value {
namespace detail {

struct StringObj : HeapObject {
  std::size_t size = 0;
  char* chars() { return reinterpret_cast<char*>(this + 1); }
};

struct ComplexObj : HeapObject {
  Complex number{};
};

// An original list owns its items; a slice keeps the owning list alive and
// looks into its storage.
struct ListObj : HeapObject {
  std::vector<Value> items;
  Value keepAlive;  // the owning List, for a slice
  const ListObj* owner = this;
  std::size_t offset = 0;
  std::size_t length = 0;
  std::size_t capacity = 0;
  const Value* data() const { return owner->items.data() + offset; }
};

struct MapObj : HeapObject {
  std::vector<MapEntry> entries;
};

}  // namespace detail

using detail::ComplexObj;
using detail::HeapObject;
using detail::ListObj;
using detail::MapObj;
using detail::StringObj;

namespace {

StringObj* newString(std::string_view text) {
  void* memory = ::operator new(sizeof(StringObj) + text.size());
  auto* obj = new (memory) StringObj;
  obj->size = text.size();
  if (!text.empty()) std::memcpy(obj->chars(), text.data(), text.size());
  return obj;
}

const MapObj& emptyMapObj() {
  static const MapObj empty;
  return empty;
}

}  // namespace

Value::Value(const Value& other) noexcept
    : kind_(other.kind_), flags_(other.flags_), payload_(other.payload_) {
  retain();
}

Value::Value(Value&& other) noexcept
    : kind_(other.kind_), flags_(other.flags_), payload_(other.payload_) {
  other.kind_ = ValueKind::Missing;
  other.flags_ = 0;
  other.payload_.object = nullptr;
}

Value& Value::operator=(const Value& other) noexcept {
  other.retain();
  release();
  kind_ = other.kind_;
  flags_ = other.flags_;
  payload_ = other.payload_;
  return *this;
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    release();
    kind_ = other.kind_;
    flags_ = other.flags_;
    payload_ = other.payload_;
    other.kind_ = ValueKind::Missing;
    other.flags_ = 0;
    other.payload_.object = nullptr;
  }
  return *this;
}

Value::~Value() {
  release();
}

void Value::retain() const {
  if (onHeap()) ++payload_.object->refs;
}

void Value::release() {
  if (!onHeap() || --payload_.object->refs != 0) return;
  HeapObject* object = payload_.object;
  switch (kind_) {
    case ValueKind::String: {
      auto* s = static_cast<StringObj*>(object);
      s->~StringObj();
      ::operator delete(s);
      break;
    }
    case ValueKind::Complex:
      delete static_cast<ComplexObj*>(object);
      break;
    case ValueKind::List:
      delete static_cast<ListObj*>(object);
      break;
    case ValueKind::Map:
      delete static_cast<MapObj*>(object);
      break;
    default:
      break;
  }
  payload_.object = nullptr;
}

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
  Value v;
  v.kind_ = ValueKind::String;
  v.payload_.object = newString(text);
  return v;
}

Value Value::list(std::vector<Value> items) {
  Value v;
  v.kind_ = ValueKind::List;
  auto* obj = new ListObj;
  obj->length = items.size();
  obj->capacity = items.size();
  obj->items = std::move(items);
  v.payload_.object = obj;
  return v;
}

Value Value::sliceOf(const Value& base, std::size_t low, std::size_t high, std::size_t capacity) {
  const auto* from = static_cast<const ListObj*>(base.payload_.object);
  Value v;
  v.kind_ = ValueKind::List;
  auto* obj = new ListObj;
  obj->owner = from->owner;
  obj->keepAlive = from->owner == from ? base : from->keepAlive;
  obj->keepAlive.flags_ = 0;
  obj->offset = from->offset + low;
  obj->length = high - low;
  obj->capacity = capacity;
  v.payload_.object = obj;
  return v;
}

Value Value::map(std::vector<MapEntry> entries) {
  // Stable sort keeps document order among equal keys, so the last one wins.
  std::stable_sort(entries.begin(), entries.end(), [](const MapEntry& a, const MapEntry& b) {
    return a.key.asString() < b.key.asString();
  });
  auto last = entries.begin();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    auto next = it + 1;
    if (next != entries.end() && next->key.asString() == it->key.asString()) continue;
    if (last != it) *last = std::move(*it);
    ++last;
  }
  entries.erase(last, entries.end());
  Value v;
  v.kind_ = ValueKind::Map;
  auto* obj = new MapObj;
  obj->entries = std::move(entries);
  v.payload_.object = obj;
  return v;
}

Value Value::absentMap() {
  Value v;
  v.kind_ = ValueKind::Map;
  return v;
}

Value Value::asSlot() const {
  Value v = *this;
  v.flags_ |= kSlotFlag;
  return v;
}

Value Value::unslotted() const {
  Value v = *this;
  v.flags_ &= static_cast<std::uint8_t>(~kSlotFlag);
  return v;
}

Complex Value::asComplex() const {
  return static_cast<const ComplexObj*>(payload_.object)->number;
}

std::string_view Value::asString() const {
  auto* s = static_cast<StringObj*>(payload_.object);
  return {s->chars(), s->size};
}

ListView Value::asList() const {
  const auto* obj = static_cast<const ListObj*>(payload_.object);
  return {{obj->data(), obj->length}, obj->capacity};
}

std::span<const MapEntry> Value::asMap() const {
  const auto* obj = payload_.object ? static_cast<const MapObj*>(payload_.object) : &emptyMapObj();
  return obj->entries;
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
    if (obj->capacity > 0) return reinterpret_cast<std::uintptr_t>(obj->data());
  }
  return reinterpret_cast<std::uintptr_t>(payload_.object);
}

}  // namespace yamlgen::value
