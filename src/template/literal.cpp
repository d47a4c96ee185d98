#include "template/literal.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "format/quote.hpp"
#include "support/ascii.hpp"
#include "support/float_chars.hpp"
#include "template/lexical.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::tmpl {
namespace {

constexpr std::string_view kInvalidSyntax = "invalid syntax";

// Exponents beyond this are out of every double's reach either way; clamping
// them keeps the magnitude estimate from overflowing.
constexpr long kExponentClamp = 1'000'000;

// Readings from floats are kept only for whole numbers these types can hold.
constexpr double kTwoTo63 = 9223372036854775808.0;
constexpr double kTwoTo64 = 18446744073709551616.0;

using support::hexDigitValue;
using support::isAsciiDigit;
using support::isAsciiHexDigit;

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view withoutSign(std::string_view text) {
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
  return text;
}

// "0x", "0o" or "0b" (either case) at the start of `text`.
char basePrefix(std::string_view text) {
  if (text.size() < 2 || text[0] != '0') return 0;
  const char letter = lower(text[1]);
  return (letter == 'x' || letter == 'o' || letter == 'b') ? letter : 0;
}

// An underscore must stand between two digits, or between a base prefix and a
// digit. Letters a-f are digits only after "0x".
bool underscoresAllowed(std::string_view text) {
  text = withoutSign(text);
  const bool hex = basePrefix(text) == 'x';
  bool afterDigit = basePrefix(text) != 0;
  bool afterUnderscore = false;
  for (std::size_t i = afterDigit ? 2 : 0; i < text.size(); ++i) {
    const char c = text[i];
    if (isAsciiDigit(c) || (hex && isAsciiHexDigit(c))) {
      afterDigit = true;
      afterUnderscore = false;
    } else if (c == '_') {
      if (!afterDigit) return false;
      afterDigit = false;
      afterUnderscore = true;
    } else {
      if (afterUnderscore) return false;
      afterDigit = false;
    }
  }
  return !afterUnderscore;
}

std::string withoutUnderscores(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != '_') out.push_back(c);
  }
  return out;
}

// ---- Integers -------------------------------------------------------------

int digitValue(char c) {
  return isAsciiHexDigit(c) ? hexDigitValue(c) : std::numeric_limits<int>::max();
}

// Digits of `base` with underscores between them; nullopt on a bad digit, an
// empty run or a value above 2^64-1.
std::optional<std::uint64_t> accumulate(std::string_view digits, unsigned base) {
  std::uint64_t value = 0;
  bool any = false;
  for (const char c : digits) {
    if (c == '_') continue;
    const int digit = digitValue(c);
    if (digit >= static_cast<int>(base)) return std::nullopt;
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / base) return std::nullopt;
    value = value * base + static_cast<unsigned>(digit);
    any = true;
  }
  if (!any) return std::nullopt;
  return value;
}

// 0x1F, 0o17, 0b101, old-style octal 017, 0 and decimal; no sign.
std::optional<std::uint64_t> readUnsigned(std::string_view text) {
  if (text.empty() || !underscoresAllowed(text)) return std::nullopt;
  switch (basePrefix(text)) {
    case 'x':
      return accumulate(text.substr(2), 16);
    case 'o':
      return accumulate(text.substr(2), 8);
    case 'b':
      return accumulate(text.substr(2), 2);
    default:
      break;
  }
  if (text[0] == '0' && text.size() > 1) return accumulate(text.substr(1), 8);
  return accumulate(text, 10);
}

std::optional<std::int64_t> readSigned(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::optional<std::uint64_t> magnitude = readUnsigned(withoutSign(text));
  if (!magnitude) return std::nullopt;
  constexpr std::uint64_t kMaxPositive = std::numeric_limits<std::int64_t>::max();
  if (!negative) {
    if (*magnitude > kMaxPositive) return std::nullopt;
    return static_cast<std::int64_t>(*magnitude);
  }
  if (*magnitude > kMaxPositive + 1) return std::nullopt;
  return static_cast<std::int64_t>(0 - *magnitude);
}

// ---- Floats ---------------------------------------------------------------

enum class FloatStatus : std::uint8_t { Ok, BadSyntax, OutOfRange };

struct FloatRead {
  double value = 0;
  FloatStatus status = FloatStatus::BadSyntax;
};

// Cursor for checking the float shape; underscores are checked separately.
struct ShapeCursor {
  std::string_view text;
  std::size_t pos = 0;

  bool accept(char a, char b) {
    if (pos < text.size() && (text[pos] == a || text[pos] == b)) {
      ++pos;
      return true;
    }
    return false;
  }
  // Returns the number of digits taken; underscores are skipped over.
  std::size_t digits(bool hex) {
    std::size_t count = 0;
    while (pos < text.size() &&
           (text[pos] == '_' || (hex ? isAsciiHexDigit(text[pos]) : isAsciiDigit(text[pos])))) {
      count += text[pos] != '_';
      ++pos;
    }
    return count;
  }
  bool atEnd() const { return pos == text.size(); }
};

// Mantissa digits with at most one point and at least one digit, then the
// exponent (mandatory in hexadecimal). `text` has no sign and no "0x".
bool hasFloatShape(std::string_view text, bool hex) {
  ShapeCursor cur{text};
  std::size_t mantissaDigits = cur.digits(hex);
  if (cur.accept('.', '.')) mantissaDigits += cur.digits(hex);
  if (mantissaDigits == 0) return false;
  const bool hasExponent = hex ? cur.accept('p', 'P') : cur.accept('e', 'E');
  if (hasExponent) {
    cur.accept('+', '-');
    if (cur.digits(false) == 0) return false;
  } else if (hex) {
    return false;
  }
  return cur.atEnd();
}

long clampedExponent(std::string_view digits) {
  long value = 0;
  for (const char c : digits) {
    if (isAsciiDigit(c) && value < kExponentClamp) value = value * 10 + (c - '0');
  }
  return value;
}

// The power of the radix of the leading non-zero digit: positive for a value
// too large for a double, negative for one too small. `mantissa` has no sign,
// prefix or underscores; one hexadecimal digit weighs four powers of two.
long leadingPower(std::string_view mantissa, char exponentLetter, long digitWeight) {
  const std::size_t expAt = mantissa.find_first_of(exponentLetter == 'p' ? "pP" : "eE");
  long exponent = 0;
  if (expAt != std::string_view::npos) {
    const std::string_view expText = mantissa.substr(expAt + 1);
    exponent = clampedExponent(expText);
    if (!expText.empty() && expText[0] == '-') exponent = -exponent;
    mantissa = mantissa.substr(0, expAt);
  }
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::size_t firstNonZero = mantissa.find_first_not_of("0.");
  if (firstNonZero == std::string_view::npos) return 0;
  const long lead = firstNonZero < point ? static_cast<long>(point - firstNonZero) - 1
                                         : -static_cast<long>(firstNonZero - point);
  return lead * digitWeight + exponent;
}

// The float syntax: decimal, or hexadecimal with a binary exponent; the value
// is the nearest double, a value too small for a double is zero.
FloatRead readFloat(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string_view body = withoutSign(text);
  const bool hex = basePrefix(body) == 'x';
  if (hex) body.remove_prefix(2);
  if (!hasFloatShape(body, hex) || !underscoresAllowed(text)) return {};
  const std::string clean = withoutUnderscores(body);
  double value = 0;
  const auto format = hex ? std::chars_format::hex : std::chars_format::general;
  const auto [end, ec] =
      support::fromChars(clean.data(), clean.data() + clean.size(), value, format);
  if (end != clean.data() + clean.size()) return {};
  if (ec == std::errc::result_out_of_range) {
    if (leadingPower(clean, hex ? 'p' : 'e', hex ? 4 : 1) > 0) return {0, FloatStatus::OutOfRange};
    value = 0;
  } else if (ec != std::errc()) {
    return {};
  }
  return {negative ? -value : value, FloatStatus::Ok};
}

// ---- Number readings --------------------------------------------------------

bool isWhole(double f) {
  return std::isfinite(f) && std::trunc(f) == f;
}

// Integer readings of a float that holds a whole number small enough.
void addWholeReadings(NumberLiteral& literal, double f) {
  if (!isWhole(f)) return;
  if (f >= -kTwoTo63 && f < kTwoTo63) literal.integer = static_cast<std::int64_t>(f);
  if (f >= 0 && f < kTwoTo64) literal.unsignedInt = static_cast<std::uint64_t>(f);
}

// A complex value whose imaginary part is zero also reads as its real part.
void addComplexReadings(NumberLiteral& literal, double re, double im) {
  literal.complex = value::Complex{re, im};
  if (im != 0) return;
  literal.floating = re;
  addWholeReadings(literal, re);
}

NumberLiteral literalOf(std::string_view text) {
  NumberLiteral literal;
  literal.text = text;
  return literal;
}

NumberResult numberFailure(std::string_view text, std::string message) {
  return {literalOf(text), std::move(message)};
}

NumberResult numberError(std::string_view prefix, std::string_view text) {
  std::string message(prefix);
  format::appendQuoted(message, text);
  return numberFailure(text, std::move(message));
}

// The shape of one part of a two-part complex number: the part ends where
// this returns, and a part that is only a sign has no shape at all.
std::optional<std::size_t> complexPartEnd(std::string_view text, std::size_t pos) {
  ShapeCursor cur{text, pos};
  cur.accept('+', '-');
  const std::size_t afterSign = cur.pos;
  const bool hex = text.substr(cur.pos).starts_with("0x") || text.substr(cur.pos).starts_with("0X");
  if (hex) cur.pos += 2;
  cur.digits(hex);
  if (cur.accept('.', '.')) cur.digits(hex);
  if (hex ? cur.accept('p', 'P') : cur.accept('e', 'E')) {
    cur.accept('+', '-');
    cur.digits(false);
  }
  if (cur.pos == afterSign) return std::nullopt;
  return cur.pos;
}

std::optional<std::string> floatPartError(std::string_view part, FloatStatus status) {
  if (status == FloatStatus::Ok) return std::nullopt;
  std::string message = "cannot read ";
  format::appendQuoted(message, part);
  message += status == FloatStatus::OutOfRange ? " as a float: value out of range"
                                               : " as a float: invalid syntax";
  return message;
}

// Two parts joined by the sign of the second, then "i": 1+2i, 1.5-2e3i.
NumberResult readComplex(std::string_view text) {
  constexpr std::string_view kShapeError = "syntax error scanning complex number";
  const std::optional<std::size_t> realEnd = complexPartEnd(text, 0);
  if (!realEnd || *realEnd >= text.size() || (text[*realEnd] != '+' && text[*realEnd] != '-')) {
    return numberFailure(text, std::string(kShapeError));
  }
  const std::optional<std::size_t> imagEnd = complexPartEnd(text, *realEnd);
  if (!imagEnd || *imagEnd + 1 != text.size() || text[*imagEnd] != 'i') {
    return numberFailure(text, std::string(kShapeError));
  }
  const std::string_view realText = text.substr(0, *realEnd);
  const std::string_view imagText = text.substr(*realEnd, *imagEnd - *realEnd);
  const FloatRead re = readFloat(realText);
  if (auto failure = floatPartError(realText, re.status)) return numberFailure(text, *failure);
  const FloatRead im = readFloat(imagText);
  if (auto failure = floatPartError(imagText, im.status)) return numberFailure(text, *failure);
  NumberLiteral literal = literalOf(text);
  addComplexReadings(literal, re.value, im.value);
  return {literal, std::nullopt};
}

// 2i, 1.5e3i: an imaginary number when the text before the "i" is a float.
std::optional<NumberLiteral> readImaginary(std::string_view text) {
  if (text.empty() || text.back() != 'i') return std::nullopt;
  const FloatRead im = readFloat(text.substr(0, text.size() - 1));
  if (im.status != FloatStatus::Ok) return std::nullopt;
  NumberLiteral literal = literalOf(text);
  addComplexReadings(literal, 0, im.value);
  return literal;
}

bool startsWithHexPrefix(std::string_view text) {
  return text.size() > 2 && text[0] == '0' && lower(text[1]) == 'x';
}

// Whether a number literal is written as a floating-point number. Only an
// unsigned hexadecimal prefix is recognised here: -0x1E, whose E looks like
// an exponent, has always evaluated to a float.
bool writtenAsFloat(std::string_view text) {
  if (!text.empty() && text[0] == '\'') return false;
  if (startsWithHexPrefix(text) && text.find_first_of("pP") == std::string_view::npos) return false;
  return text.find_first_of(".eEpP") != std::string_view::npos;
}

bool isTwoPartComplex(std::string_view text) {
  const NumberPart first = scanNumberPart(text, 0);
  return first.complete && first.end < text.size() &&
         (text[first.end] == '+' || text[first.end] == '-');
}

// ---- Escapes ----------------------------------------------------------------

// One character of a quoted literal, written as itself or as an escape.
// \x and octal escapes stand for single bytes rather than code points.
struct QuotedChar {
  bool ok = false;
  char32_t value = 0;
  bool singleByte = false;
  std::size_t next = 0;
};

std::optional<char32_t> hexRun(std::string_view text, std::size_t pos, std::size_t count) {
  if (text.size() - pos < count) return std::nullopt;
  char32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!isAsciiHexDigit(text[pos + i])) return std::nullopt;
    value = value << 4 | static_cast<char32_t>(hexDigitValue(text[pos + i]));
  }
  return value;
}

char32_t simpleEscape(char c) {
  switch (c) {
    case 'a':
      return 0x07;
    case 'b':
      return 0x08;
    case 'f':
      return 0x0C;
    case 'n':
      return 0x0A;
    case 'r':
      return 0x0D;
    case 't':
      return 0x09;
    case 'v':
      return 0x0B;
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

// After a backslash at `pos - 1`: \x, \u and \U with exactly 2, 4 and 8 hex
// digits, three octal digits up to 255, the letters above, and the quote
// of the literal itself.
QuotedChar readEscape(std::string_view text, std::size_t pos, char quote) {
  if (pos >= text.size()) return {};
  const char c = text[pos];
  if (const char32_t simple = simpleEscape(c)) return {true, simple, false, pos + 1};
  if (c == quote) return {true, static_cast<char32_t>(c), false, pos + 1};
  if (c == 'x' || c == 'u' || c == 'U') {
    const std::size_t count = c == 'x' ? 2 : c == 'u' ? 4 : 8;
    const std::optional<char32_t> value = hexRun(text, pos + 1, count);
    if (!value || (c != 'x' && !unicode::isValidRune(*value))) return {};
    return {true, *value, c == 'x', pos + 1 + count};
  }
  if (c >= '0' && c <= '7') {
    if (text.size() - pos < 3) return {};
    char32_t value = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      const char digit = text[pos + i];
      if (digit < '0' || digit > '7') return {};
      value = value << 3 | static_cast<char32_t>(digit - '0');
    }
    if (value > 0xFF) return {};
    return {true, value, true, pos + 3};
  }
  return {};
}

QuotedChar readQuotedChar(std::string_view text, std::size_t pos, char quote) {
  if (pos >= text.size()) return {};
  const char c = text[pos];
  if (c == quote || c == '\n') return {};
  if (c == '\\') return readEscape(text, pos + 1, quote);
  const unicode::Decoded d = unicode::decodeUtf8(text, pos);
  return {true, d.rune, false, pos + d.width};
}

}  // namespace

value::Value NumberLiteral::value() const {
  if (complex) return value::Value::complex(complex->re, complex->im);
  if (floating && writtenAsFloat(text)) return value::Value::real(*floating);
  if (integer) return value::Value::integer(*integer);
  if (unsignedInt) return value::Value::missing();
  return value::Value::real(floating.value_or(0));
}

NumberResult readNumber(std::string_view text) {
  if (isTwoPartComplex(text)) return readComplex(text);
  // An imaginary number reads only as complex, unless it is zero.
  if (std::optional<NumberLiteral> imaginary = readImaginary(text))
    return {*imaginary, std::nullopt};
  NumberLiteral literal = literalOf(text);
  literal.unsignedInt = readUnsigned(text);
  literal.integer = readSigned(text);
  if (literal.integer) {
    if (*literal.integer == 0) literal.unsignedInt = 0;  // -0 as well
    literal.floating = static_cast<double>(*literal.integer);
    return {literal, std::nullopt};
  }
  if (literal.unsignedInt) {
    literal.floating = static_cast<double>(*literal.unsignedInt);
    return {literal, std::nullopt};
  }
  const FloatRead f = readFloat(text);
  if (f.status != FloatStatus::Ok) return numberError("illegal number syntax: ", text);
  // Written like an integer yet no valid integer: too large, or 089.
  if (text.find_first_of(".eEpP") == std::string_view::npos) {
    return numberError("integer overflow: ", text);
  }
  literal.floating = f.value;
  addWholeReadings(literal, f.value);
  return {literal, std::nullopt};
}

NumberResult readCharConstant(std::string_view text) {
  if (text.empty() || text[0] != '\'') return numberFailure(text, std::string(kInvalidSyntax));
  const QuotedChar c = readQuotedChar(text, 1, '\'');
  if (!c.ok) return numberFailure(text, std::string(kInvalidSyntax));
  if (text.substr(c.next) != "'") {
    return numberFailure(text, "malformed character constant: " + std::string(text));
  }
  NumberLiteral literal = literalOf(text);
  literal.integer = c.value;
  literal.unsignedInt = c.value;
  literal.floating = static_cast<double>(c.value);
  return {literal, std::nullopt};
}

StringResult readQuotedString(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') {
    return {{}, std::string(kInvalidSyntax)};
  }
  const std::string_view body = text.substr(1, text.size() - 2);
  std::string value;
  value.reserve(body.size());
  std::size_t pos = 0;
  while (pos < body.size()) {
    const QuotedChar c = readQuotedChar(body, pos, '"');
    if (!c.ok) return {{}, std::string(kInvalidSyntax)};
    if (c.singleByte) {
      value.push_back(static_cast<char>(c.value));
    } else {
      unicode::appendUtf8(value, c.value);
    }
    pos = c.next;
  }
  return {std::move(value), std::nullopt};
}

StringResult readRawString(std::string_view text) {
  if (text.size() < 2 || text.front() != '`' || text.back() != '`') {
    return {{}, std::string(kInvalidSyntax)};
  }
  const std::string_view body = text.substr(1, text.size() - 2);
  std::string value;
  value.reserve(body.size());
  for (const char c : body) {
    if (c != '\r') value.push_back(c);
  }
  return {std::move(value), std::nullopt};
}

NumberResult readNumberToken(const Token& token) {
  if (token.kind == TokenKind::CharConstant) return readCharConstant(token.text);
  return readNumber(token.text);
}

StringResult readStringToken(const Token& token) {
  if (token.kind == TokenKind::RawString) return readRawString(token.text);
  return readQuotedString(token.text);
}

}  // namespace yamlgen::tmpl
