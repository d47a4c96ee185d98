#pragma once
// The printf verbs of a Float and a Complex: v b e E f F g G x X.

#include <cstddef>
#include <string>

#include "format/directive.hpp"
#include "value/value.hpp"

namespace yamlgen::format {

// Without a precision, %e and %f show six digits after the point, and the
// sharp flag pads %g and %x to six significant digits.
inline constexpr int kDefaultFloatPrecision = 6;

// What writeFixedExact may write, past the end it returns too.
inline constexpr std::size_t kFixedExactRoom = 32;

// |x| (not negative, finite) with `precision` digits after the point, for the
// moderate numbers and few digits that most %f directives ask for: written
// at `to`, which has kFixedExactRoom bytes, returning the end. Null for a
// precision above 9 or a number too large to scale exactly.
char* writeFixedExact(char* to, double ax, int precision);

// Formats a Float; false when the verb does not apply.
bool appendFloatVerb(std::string& out, double x, const Directive& d);

// "(" real part, imaginary part always signed, "i)"; the width applies to
// each part. False when the verb does not apply.
bool appendComplexVerb(std::string& out, value::Complex c, const Directive& d);

}  // namespace yamlgen::format
