// Scans arbitrary bytes as a template to its end, reads every literal token,
// and checks what the parser relies on: tokens come in source order, point
// into the source, carry the right line, and the stream always ends.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "template/literal.hpp"
#include "template/scanner.hpp"

namespace {

using yamlgen::tmpl::Token;
using yamlgen::tmpl::TokenKind;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void readLiteral(const Token& token) {
  switch (token.kind) {
    case TokenKind::Number:
    case TokenKind::CharConstant: {
      const yamlgen::tmpl::NumberResult result = yamlgen::tmpl::readNumberToken(token);
      const yamlgen::tmpl::NumberLiteral& n = result.literal;
      check(n.text == token.text);
      // A literal that converts has at least one reading.
      check(result.error || n.integer || n.unsignedInt || n.floating || n.complex);
      break;
    }
    case TokenKind::String:
    case TokenKind::RawString:
      yamlgen::tmpl::readStringToken(token);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  yamlgen::tmpl::Scanner scanner(source);
  std::size_t lastPos = 0;
  std::size_t countedTo = 0;
  int line = 1;
  for (;;) {
    const Token token = scanner.next();
    check(token.pos >= lastPos && token.pos <= source.size());
    for (; countedTo < token.pos; ++countedTo)
      line += source[countedTo] == '\n';
    check(token.line == line);
    lastPos = token.pos;
    if (token.kind == TokenKind::EndOfText) break;
    if (token.kind == TokenKind::Error) {
      check(!token.text.empty());
      continue;
    }
    check(!token.text.empty());
    check(token.text.data() == source.data() + token.pos);
    check(token.pos + token.text.size() <= source.size());
    readLiteral(token);
  }
  check(lastPos == source.size());
  // Once ended, the stream stays ended.
  check(scanner.next().kind == TokenKind::EndOfText);
  return 0;
}
