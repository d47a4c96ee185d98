#include "support/float_chars.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace yamlgen::support {

namespace portable {
namespace {

// Seventeen significant digits always read back as the same double.
constexpr int kRoundTripDigits = 17;

std::to_chars_result copyOut(char* first, char* last, std::string_view text) {
  if (static_cast<std::size_t>(last - first) < text.size()) {
    return {last, std::errc::value_too_large};
  }
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

// printf of one double with a precision. The C library rounds exactly (half
// to even on a tie) and, in the "C" locale the program never leaves, writes
// the layouts of std::to_chars, "inf" and "nan" included.
std::string printed(const char* format, int precision, double x) {
  char small[64];
  const int length = std::snprintf(small, sizeof small, format, precision, x);
  if (length < static_cast<int>(sizeof small)) return std::string(small, length);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), format, precision, x);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

double readBack(const std::string& text) {
  return std::strtod(text.c_str(), nullptr);
}

// The decimal one unit in the last place further from zero than `text`,
// which is [-]d.ddde±X with `digits` significant digits.
std::string awayFromZero(const std::string& text, int digits) {
  const std::size_t start = text[0] == '-' ? 1 : 0;
  const std::size_t expAt = text.find('e');
  std::uint64_t significand = 0;
  for (std::size_t i = start; i < expAt; ++i) {
    if (text[i] != '.') significand = significand * 10 + static_cast<unsigned>(text[i] - '0');
  }
  int exponent = std::atoi(text.c_str() + expAt + 1);
  std::uint64_t limit = 1;
  for (int i = 0; i < digits; ++i)
    limit *= 10;
  if (++significand == limit) {  // 9.99 becomes 1.00 of the next power
    significand = limit / 10;
    ++exponent;
  }
  const std::string all = std::to_string(significand);
  std::string result = text.substr(0, start) + all.substr(0, 1);
  if (digits > 1) {
    result += '.';
    result.append(all, 1);
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return result + tail;
}

// The fewest significant digits that read back as x, and among those the
// nearest to x: the correctly rounded decimal of each length in turn.
std::string shortestScientific(double x) {
  if (!std::isfinite(x) || x == 0) return printed("%.*e", 0, x);
  for (int digits = 1; digits < kRoundTripDigits; ++digits) {
    const std::string nearest = printed("%.*e", digits - 1, x);
    const double back = readBack(nearest);
    if (back == x) return nearest;
    // Below a power of two the doubles are twice as dense, so the decimal
    // above x can read back as x when the nearer one below does not.
    if (std::fabs(back) < std::fabs(x)) {
      const std::string above = awayFromZero(nearest, digits);
      if (readBack(above) == x) return above;
    }
  }
  return printed("%.*e", kRoundTripDigits - 1, x);
}

bool isDigit(char c, bool hex) {
  if (c >= '0' && c <= '9') return true;
  return hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether [p, last) starts with `word`, ignoring case.
bool startsWith(const char* p, const char* last, std::string_view word) {
  if (static_cast<std::size_t>(last - p) < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (lower(p[i]) != word[i]) return false;
  }
  return true;
}

bool isNanChar(char c) {
  return isDigit(c, false) || (lower(c) >= 'a' && lower(c) <= 'z') || c == '_';
}

// "inf", "infinity" or "nan" with an optional "(chars)", any case. Returns
// the end of the match, or null.
const char* matchSpecial(const char* p, const char* last, bool negative, double& x) {
  if (startsWith(p, last, "inf")) {
    x = negative ? -HUGE_VAL : HUGE_VAL;
    return startsWith(p, last, "infinity") ? p + 8 : p + 3;
  }
  if (!startsWith(p, last, "nan")) return nullptr;
  x = negative ? -std::nan("") : std::nan("");
  p += 3;
  if (p < last && *p == '(') {
    const char* close = p + 1;
    while (close < last && isNanChar(*close))
      ++close;
    if (close < last && *close == ')') p = close + 1;
  }
  return p;
}

// The digits and the optional point of a number; null when no digit.
const char* scanDigits(const char* p, const char* last, bool hex, bool& nonZero) {
  bool any = false;
  bool point = false;
  for (; p < last; ++p) {
    if (*p == '.' && !point) {
      point = true;
    } else if (isDigit(*p, hex)) {
      any = true;
      nonZero = nonZero || *p != '0';
    } else {
      break;
    }
  }
  return any ? p : nullptr;
}

// An exponent marker with an optional sign and at least one digit; returns
// `p` itself when there is none.
const char* scanExponent(const char* p, const char* last, char marker) {
  if (p == last || lower(*p) != marker) return p;
  const char* q = p + 1;
  if (q < last && (*q == '+' || *q == '-')) ++q;
  if (q == last || !isDigit(*q, false)) return p;
  while (q < last && isDigit(*q, false))
    ++q;
  return q;
}

}  // namespace

std::to_chars_result toChars(char* first, char* last, double x, std::chars_format format) {
  if (format != std::chars_format::scientific) return {last, std::errc::invalid_argument};
  return copyOut(first, last, shortestScientific(x));
}

std::to_chars_result toChars(char* first, char* last, double x, std::chars_format format,
                             int precision) {
  if (format == std::chars_format::scientific) {
    return copyOut(first, last, printed("%.*e", precision, x));
  }
  if (format == std::chars_format::fixed)
    return copyOut(first, last, printed("%.*f", precision, x));
  return {last, std::errc::invalid_argument};
}

std::from_chars_result fromChars(const char* first, const char* last, double& x,
                                 std::chars_format format) {
  const bool negative = first < last && *first == '-';
  const char* start = negative ? first + 1 : first;
  double special = 0;
  if (const char* end = matchSpecial(start, last, negative, special)) {
    x = special;
    return {end, std::errc()};
  }
  const bool hex = format == std::chars_format::hex;
  bool nonZero = false;
  const char* end = scanDigits(start, last, hex, nonZero);
  if (end == nullptr) return {first, std::errc::invalid_argument};
  if (format != std::chars_format::fixed) {
    const char* withExponent = scanExponent(end, last, hex ? 'p' : 'e');
    if (withExponent == end && format == std::chars_format::scientific) {
      return {first, std::errc::invalid_argument};
    }
    end = withExponent;
  }
  std::string text = negative ? "-" : "";
  if (hex) text += "0x";
  text.append(start, end);
  const double value = std::strtod(text.c_str(), nullptr);
  // Too large, or too small to be anything but zero: both ends are out of range.
  if (std::isinf(value) || (value == 0 && nonZero)) return {end, std::errc::result_out_of_range};
  x = value;
  return {end, std::errc()};
}

}  // namespace portable

std::to_chars_result toChars(char* first, char* last, double x, std::chars_format format) {
#ifdef YAMLGEN_NATIVE_FLOAT_TO_CHARS
  return std::to_chars(first, last, x, format);
#else
  return portable::toChars(first, last, x, format);
#endif
}

std::to_chars_result toChars(char* first, char* last, double x, std::chars_format format,
                             int precision) {
#ifdef YAMLGEN_NATIVE_FLOAT_TO_CHARS
  return std::to_chars(first, last, x, format, precision);
#else
  return portable::toChars(first, last, x, format, precision);
#endif
}

std::from_chars_result fromChars(const char* first, const char* last, double& x,
                                 std::chars_format format) {
#ifdef YAMLGEN_NATIVE_FLOAT_FROM_CHARS
  return std::from_chars(first, last, x, format);
#else
  return portable::fromChars(first, last, x, format);
#endif
}

}  // namespace yamlgen::support
