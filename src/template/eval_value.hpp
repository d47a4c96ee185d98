#pragma once
// How the evaluator looks at a value: slot values opened or closed, and the
// truth rule of if, with, and, or and not.

#include "value/value.hpp"

namespace yamlgen::tmpl {

// What a slot holds, a nil element becoming Missing; other values unchanged.
// Built-in functions open their arguments before looking at them.
value::Value openValue(const value::Value& v);

// The end of every command: the same as opening, done in place.
void closeSlot(value::Value& v);

// Missing and nil never count; numbers count when not zero, texts, lists and
// maps when not empty. A slot is judged by what it holds.
bool isTrue(const value::Value& v);

}  // namespace yamlgen::tmpl
