#pragma once
// What every value built from outside input must hold, for tests and fuzz
// targets that build values by a fast path: map keys sorted by byte order
// and unique, texts valid UTF-8 where they must be, numbers finite, and each
// way of reading a list's elements giving the same elements.

#include <string>

#include "value/value.hpp"

namespace yamlgen::value {

struct ValueCheckRules {
  // Texts and keys must be valid UTF-8 (JSON's decoded texts are).
  bool validText = true;
  // Floats must be finite (JSON has no other numbers).
  bool finiteNumbers = true;
};

// The first rule `v` breaks, with where in it; empty when it holds them all.
// Recurses once per level of nesting.
std::string checkValue(const Value& v, ValueCheckRules rules = {});

// Whether `a` and `b` are the same value: the same kind, texts, numbers (a
// double by its bits), elements in the same order and entries in the same
// order. How each is stored (a list of doubles or of values, a shared key or
// a key of its own, a viewed text or a copy) does not matter.
bool sameValue(const Value& a, const Value& b);

}  // namespace yamlgen::value
