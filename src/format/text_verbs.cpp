/*
 * Formats a String for the verbs v, s, q, x and X. appendStringVerb picks the form by verb; a
 * precision shortens the text first, then the form is written and filled out to the width. A verb
 * outside that set returns false with nothing appended.
 */
#include "format/text_verbs.hpp"

#include "format/padding.hpp"
#include "format/quote.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::format {
namespace {

std::string_view cutToPrecision(std::string_view text, const Directive& d) {
  return d.hasPrecision ? unicode::firstCharacters(text, static_cast<std::size_t>(d.precision))
                        : text;
}

void appendDoubleQuoted(std::string& out, std::string_view cut, const Directive& d,
                        bool asciiOnly) {
  const std::size_t start = out.size();
  appendQuoted(out, cut, asciiOnly);
  padSince(out, start, d, d.fillChar());
}

// %q: backquoted under the sharp flag when the text allows it.
void appendQuotedVerb(std::string& out, std::string_view text, const Directive& d) {
  // Cut before the backquote test, so a character beyond the precision cannot rule backquotes out.
  const std::string_view cut = cutToPrecision(text, d);
  if (!d.sharp || !canBackquote(cut)) {
    appendDoubleQuoted(out, cut, d, d.plus);
    return;
  }
  const std::size_t start = out.size();
  out += '`';
  out += cut;
  out += '`';
  padSince(out, start, d, d.fillChar());
}

// %x and %X: two digits per byte; the space flag separates the pairs, and the
// sharp flag prefixes the whole, or each pair when they are separated.
void appendHexBytes(std::string& out, std::string_view text, const Directive& d, bool upper) {
  const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  const std::string_view prefix = upper ? "0X" : "0x";
  // Here the precision counts source bytes, before each becomes two digits: precision 2 turns
  // "abc" into "6162".
  if (d.hasPrecision && static_cast<std::size_t>(d.precision) < text.size()) {
    text = text.substr(0, static_cast<std::size_t>(d.precision));
  }
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0 && d.space) out += ' ';
    // With only the sharp flag "hi" gives "0x6869"; with the space flag too it gives "0x68 0x69".
    // An empty text gets no prefix.
    if (d.sharp && (i == 0 || d.space)) out += prefix;
    const auto byte = static_cast<unsigned char>(text[i]);
    out += alphabet[byte >> 4];
    out += alphabet[byte & 0xF];
  }
  padAsciiSince(out, start, d, d.fillChar());
}

}  // namespace

bool appendStringVerb(std::string& out, std::string_view text, const Directive& d) {
  switch (d.verb) {
    case 'v':
      if (d.literal) {
        // The plus flag is not passed on here, so unlike q this form leaves printable non-ASCII
        // characters unescaped.
        appendDoubleQuoted(out, cutToPrecision(text, d), d, false);
        return true;
      }
      [[fallthrough]];
    case 's':
      appendPadded(out, cutToPrecision(text, d), d);
      return true;
    case 'q':
      appendQuotedVerb(out, text, d);
      return true;
    case 'x':
    case 'X':
      appendHexBytes(out, text, d, d.verb == 'X');
      return true;
    default:
      return false;
  }
}

}  // namespace yamlgen::format
