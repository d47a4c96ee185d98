#pragma once
// Tokens of a template text. A token's text points into the template source
// (or, for a lexical error, into the scanner's message); nothing is copied.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace yamlgen::tmpl {

enum class TokenKind : std::uint8_t {
  Error,       // lexical error: text is the message
  EndOfText,   // end of the template
  Text,        // literal text between actions, after trimming
  LeftDelim,   // "{{"
  RightDelim,  // "}}"
  Space,       // run of " \t\r\n" inside an action
  Bool,        // true, false
  CharConstant,
  Number,  // also the two-part complex form such as 1+2i
  Dot,
  Field,       // .Name
  Identifier,  // function name
  Variable,    // $, $x
  String,      // "quoted"
  RawString,   // `raw`
  Declare,     // :=
  Assign,      // =
  Pipe,        // |
  LeftParen,
  RightParen,
  Punctuation,  // any other printable ASCII character
  // Keywords.
  Block,
  Break,
  Continue,
  Define,
  Else,
  End,
  If,
  Nil,
  Range,
  Template,
  With,
};

struct Token {
  TokenKind kind = TokenKind::EndOfText;
  std::string_view text;
  std::size_t pos = 0;  // byte offset in the template text
  int line = 1;         // line on which the token begins
};

bool isKeyword(TokenKind kind);

// How a token is shown inside parse messages: <if> and <.> for keywords and
// the dot, the message for a lexical error, otherwise the text quoted,
// cut to ten characters and followed by "..." when longer than 10 bytes.
std::string displayForm(const Token& token);

}  // namespace yamlgen::tmpl
