#include "frontend/json_names.hpp"

#include "support/word_bytes.hpp"

namespace yamlgen::frontend {
namespace {

// Loaded in the same order on every machine, so that the names spread over
// the cache alike everywhere.
std::uint64_t load64(const char* p) {
  return support::loadLowFirst64(p);
}

std::uint64_t load32(const char* p) {
  return support::loadLowFirst32(p);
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
  // The low bits are still poorly mixed (names that differ only in their
  // last digits would share a few slots); the top half of one more product
  // depends on every bit.
  return static_cast<std::uint32_t>((hash * kMultiplier) >> 32);
}

}  // namespace

value::MapKey MemberNames::key(std::string_view name) {
  if (!support::fast_paths::kJsonSharedNames || name.size() > kMaxSharedLength) {
    return value::MapKey(value::Value::string(name, arena_));
  }
  const std::uint32_t hash = shortTextHash(name);
  if (slots_.empty()) slots_.resize(kFirstSlots);
  Slot* slot = &slots_[hash & (slots_.size() - 1)];
  if (!slot->key || slot->hash != hash || !sameShortText(slot->key->asString(), name)) {
    if (++misses_ == kFirstSlots) {
      grow();
      slot = &slots_[hash & (slots_.size() - 1)];
    }
    slot->key = value::MapKey(value::Value::string(name, arena_));
    slot->hash = hash;
  }
  return *slot->key;
}

// Keeps the names already cached, so that they stay shared.
void MemberNames::grow() {
  std::vector<Slot> larger(kSlots);
  for (Slot& slot : slots_) {
    if (slot.key) larger[slot.hash & (kSlots - 1)] = std::move(slot);
  }
  slots_ = std::move(larger);
}

}  // namespace yamlgen::frontend
