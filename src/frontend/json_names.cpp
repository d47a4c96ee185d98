#include "frontend/json_names.hpp"

#include <cstring>

namespace yamlgen::frontend {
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

}  // namespace

value::MapKey MemberNames::key(std::string_view name) {
  if (name.size() > kMaxSharedLength) return value::MapKey(value::Value::string(name, arena_));
  const std::uint32_t hash = shortTextHash(name);
  if (slots_.empty()) slots_.resize(kSlots);
  Slot& slot = slots_[hash % kSlots];
  if (!slot.key || slot.hash != hash || !sameShortText(slot.key->asString(), name)) {
    slot.key = value::MapKey(value::Value::string(name, arena_));
    slot.hash = hash;
  }
  return *slot.key;
}

}  // namespace yamlgen::frontend
