#pragma once
// The printf verbs of a Float and a Complex: v b e E f F g G x X.

#include <string>

#include "format/directive.hpp"
#include "value/value.hpp"

namespace yamlgen::format {

// Formats a Float; false when the verb does not apply.
bool appendFloatVerb(std::string& out, double x, const Directive& d);

// "(" real part, imaginary part always signed, "i)"; the width applies to
// each part. False when the verb does not apply.
bool appendComplexVerb(std::string& out, value::Complex c, const Directive& d);

}  // namespace yamlgen::format
