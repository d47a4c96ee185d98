#pragma once
// One parsed printf directive: what the verb formatters receive.

namespace yamlgen::format {

struct Directive {
  bool minus = false;
  bool plus = false;
  bool sharp = false;
  bool space = false;
  bool zero = false;
  // %#v (and %#w): the sharp flag moved here, asking for the literal-syntax form.
  bool literal = false;
  bool hasWidth = false;
  bool hasPrecision = false;
  int width = 0;
  int precision = 0;
  char32_t verb = 'v';

  // Zeros fill only on the left; a minus flag turns zero filling off.
  bool zeroFill() const { return zero && !minus; }
  char fillChar() const { return zeroFill() ? '0' : ' '; }
};

}  // namespace yamlgen::format
