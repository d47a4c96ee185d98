#pragma once
// Shortest round-trip digits of a double and the default layout built on them.

#include <string>
#include <string_view>

namespace yamlgen::value {

// 10^0 to 10^22, every power of ten a double holds exactly.
inline constexpr int kLargestExactPowerOfTen = 22;
inline constexpr double kPowersOfTen[kLargestExactPowerOfTen + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// |x| == 0.d1 d2 ... dn x 10^(exponent+1): `digits` holds d1..dn without
// trailing zeros (d1 is not zero unless x is zero), `exponent` is the decimal
// exponent of d1.
struct DecimalDigits {
  char digits[32];
  int count = 0;
  int exponent = 0;
};

// Requires a finite x; the sign is ignored.
DecimalDigits shortestDigits(double x);

// Writes digits in the exponent layout (d.ddde+XX) or the plain layout,
// choosing the exponent layout when exponent < -4 or exponent >= plainLimit.
void appendDecimalLayout(std::string& out, const DecimalDigits& d, int plainLimit, char expChar);

// The same layout for digits kept elsewhere: `digits` is d1..dn with d1 not
// zero (or the single digit 0), `exponent` the decimal exponent of d1.
void appendDecimalLayout(std::string& out, std::string_view digits, int exponent, int plainLimit,
                         char expChar);

// The exponent tail: `expChar`, the sign, then at least two digits ("e+06", "e-310").
void appendExponent(std::string& out, char expChar, int exponent);

// The default form of a Float: shortest digits, exponent layout from 1e+06 up
// and below 1e-04, NaN, +Inf, -Inf, and -0 for negative zero.
void appendFloat(std::string& out, double x, char expChar = 'e');

}  // namespace yamlgen::value
