/*
 * Walks a Value depth first and describes the first fault found, with the path of items and keys
 * leading to it. Checker tests numbers and texts as the rules ask, and tests lists and maps for
 * consistent structure whatever the rules say. sameValue compares two values by content, and the
 * list check uses it to confirm that the different ways of reading a list agree.
 */
#include "value/value_check.hpp"

#include <bit>
#include <cmath>
#include <cstdint>

#include "support/float_chars.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::value {
namespace {

// Good for one walk: a fault's message stays in fault_ and later ones are put in front of it.
class Checker {
 public:
  explicit Checker(ValueCheckRules rules) : rules_(rules) {}

  bool check(const Value& v) {
    switch (v.kind()) {
      case ValueKind::Float:
        return !rules_.finiteNumbers || std::isfinite(v.asFloat()) || fault("a number not finite");
      case ValueKind::String:
        return text(v.asString());
      case ValueKind::List:
        return list(v.asList());
      case ValueKind::Map:
        return map(v.asMap());
      default:
        return true;
    }
  }

  const std::string& fault() const { return fault_; }

 private:
  // Puts the text in front, so the path builds up as the recursion unwinds: "a number not finite"
  // becomes "item 2: a number not finite", then gains the key around it. Returning false lets
  // callers fail in one expression.
  bool fault(std::string_view what) {
    fault_ = std::string(what) + fault_;
    return false;
  }

  bool text(std::string_view text) {
    return !rules_.validText || unicode::isValidUtf8(text) || fault("a text not valid UTF-8");
  }

  bool list(const ListView& view) {
    const ListItems& items = view.items;
    if (view.capacity < items.size()) return fault("a list larger than its capacity");
    std::size_t at = 0;
    bool consistent = true;
    items.forEach([&](const Value& item) {
      // The bound is tested before items[at], so a forEach that visits too many elements is
      // reported without reading past the end.
      consistent = consistent && at < items.size() && sameValue(item, items[at]);
      ++at;
    });
    if (!consistent || at != items.size()) return fault("a list whose forEach differs from []");
    at = 0;
    for (const Value item : items) {
      if (at >= items.size() || !sameValue(item, items[at])) {
        return fault("a list whose iterator differs from []");
      }
      ++at;
    }
    if (at != items.size()) return fault("a list whose iterator has another length");
    const ListItems whole = items.window(0, items.size());
    if (whole.storage() != items.storage()) return fault("a list whose window moved");
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!sameValue(whole[i], items[i])) return fault("a list whose window differs");
      // Tests the offset arithmetic of window: position 3 is 48 bytes in for stored Values and 24
      // for doubles. Position 0 is covered by the whole window.
      if (i > 0 && !sameValue(items.window(i, 1)[0], items[i])) {
        return fault("a list whose one-element window differs");
      }
    }
    // Descends once this list reads consistently. The comparisons above already went through
    // nested contents, so deep lists are compared again at each level.
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!check(items[i])) return fault("item " + std::to_string(i) + ": ");
    }
    return true;
  }

  bool map(std::span<const MapEntry> entries) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const std::string_view key = entries[i].key.asString();
      // Strictly less, so a repeated key fails as well as a misplaced one. This uses string_view's
      // own order, independent of the comparison that sorted the map.
      if (i > 0 && !(entries[i - 1].key.asString() < key)) {
        return fault("keys not sorted or repeated at \"" + std::string(key) + "\"");
      }
      if (!text(key)) return false;
      if (!check(entries[i].value)) return fault("key \"" + std::string(key) + "\": ");
    }
    return true;
  }

  ValueCheckRules rules_;
  std::string fault_;
};

}  // namespace

std::string checkValue(const Value& v, ValueCheckRules rules) {
  Checker checker(rules);
  checker.check(v);
  return checker.fault();
}

// Ignores the slot flag, list capacity and how contents are stored: a viewed text equals an owned
// one, and a list of doubles equals a list of the same Floats.
bool sameValue(const Value& a, const Value& b) {
  if (a.kind() != b.kind() || a.isByte() != b.isByte() || a.isAbsentMap() != b.isAbsentMap()) {
    return false;
  }
  switch (a.kind()) {
    case ValueKind::Missing:
    case ValueKind::Nil:
      return true;
    case ValueKind::Bool:
      return a.asBool() == b.asBool();
    case ValueKind::Int:
      return a.asInt() == b.asInt();
    case ValueKind::Float:
      // Not compared with ==, under which a NaN differs from itself and 0.0 equals -0.0.
      return support::bitsOf(a.asFloat()) == support::bitsOf(b.asFloat());
    case ValueKind::Complex:
      return support::bitsOf(a.asComplex().re) == support::bitsOf(b.asComplex().re) &&
             support::bitsOf(a.asComplex().im) == support::bitsOf(b.asComplex().im);
    case ValueKind::String:
      return a.asString() == b.asString();
    case ValueKind::List: {
      const ListItems x = a.asList().items;
      const ListItems y = b.asList().items;
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!sameValue(x[i], y[i])) return false;
      }
      return true;
    }
    case ValueKind::Map: {
      const auto x = a.asMap();
      const auto y = b.asMap();
      if (x.size() != y.size()) return false;
      // Going pairwise is enough because both maps are in key order.
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i].key.asString() != y[i].key.asString() || !sameValue(x[i].value, y[i].value)) {
          return false;
        }
      }
      return true;
    }
  }
  return false;
}

}  // namespace yamlgen::value
