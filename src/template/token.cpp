#include "template/token.hpp"

#include "format/quote.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::tmpl {
namespace {

// Longer token texts are cut in parse messages so that a long string or text
// does not swamp the message.
constexpr std::size_t kDisplayLimit = 10;

}  // namespace

bool isKeyword(TokenKind kind) {
  return kind >= TokenKind::Block && kind <= TokenKind::With;
}

std::string displayForm(const Token& token) {
  if (token.kind == TokenKind::Error) return std::string(token.text);
  // Never reached inside an action: the scanner reports "unclosed action" first.
  if (token.kind == TokenKind::EndOfText) return "EOF";
  std::string out;
  if (isKeyword(token.kind) || token.kind == TokenKind::Dot) {
    out.push_back('<');
    out.append(token.text);
    out.push_back('>');
    return out;
  }
  // The length test counts bytes while the cut counts characters.
  if (token.text.size() <= kDisplayLimit) {
    format::appendQuoted(out, token.text);
  } else {
    format::appendQuoted(out, unicode::firstCharacters(token.text, kDisplayLimit));
    out += "...";
  }
  return out;
}

}  // namespace yamlgen::tmpl
