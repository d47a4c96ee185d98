/*
 * Widens formatted text to a directive's width, either after it was written, by inserting at its
 * start, or while appending it.
 */
#include "format/padding.hpp"

#include "unicode/unicode.hpp"

namespace yamlgen::format {
namespace {

// Fill on the right is always spaces, since zeros there would read as more digits.
void insertFill(std::string& out, std::size_t start, std::size_t count, const Directive& d,
                char fill) {
  if (count == 0) return;
  if (d.minus) {
    out.append(count, ' ');
  } else {
    out.insert(start, count, fill);
  }
}

}  // namespace

void padSince(std::string& out, std::size_t start, const Directive& d, char fill) {
  if (!d.hasWidth) return;
  const std::size_t length = unicode::countRunes(std::string_view(out).substr(start));
  insertFill(out, start, fillNeeded(length, d), d, fill);
}

void padAsciiSince(std::string& out, std::size_t start, const Directive& d, char fill) {
  insertFill(out, start, fillNeeded(out.size() - start, d), d, fill);
}

// The fill is measured before the text is appended, so nothing has to be moved.
void appendPadded(std::string& out, std::string_view text, const Directive& d) {
  const std::size_t count = d.hasWidth ? fillNeeded(unicode::countRunes(text), d) : 0;
  if (count != 0 && !d.minus) out.append(count, d.fillChar());
  out.append(text);
  if (count != 0 && d.minus) out.append(count, ' ');
}

}  // namespace yamlgen::format
