#pragma once
// Cuts a template text into tokens, one at a time, as the parser asks.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "template/token.hpp"

namespace yamlgen::tmpl {

class Scanner {
 public:
  explicit Scanner(std::string_view source);

  // The next token. After a lexical error or the end of the text, only
  // EndOfText tokens follow.
  Token next();

 private:
  enum class Mode : std::uint8_t { Text, Action, Done };

  // "}}" at a position, alone or as the end of a right trim marker.
  struct RightDelimAt {
    bool found = false;
    bool trimmed = false;
    std::size_t braces = 0;  // where the "}}" itself starts
  };

  Token nextInText();
  Token nextInAction();
  std::optional<Token> skipComment(std::size_t open);
  Token leaveAction(const RightDelimAt& delim);

  Token scanSpace();
  Token scanDeclare();
  Token scanQuoted(char quote, TokenKind kind, std::string_view unterminated);
  Token scanRawString();
  Token scanVariable();
  Token scanDotOrField();
  Token scanWord();
  Token scanNumber();
  Token scanUnrecognized();

  // Words, fields, variables and the dot end in a terminator; `end` is where
  // the run of word characters stopped.
  Token endWord(TokenKind kind, std::size_t start, std::size_t end);

  bool hasLeftTrimMarker(std::size_t leftDelim) const;
  RightDelimAt rightDelimAt(std::size_t pos) const;
  bool atTerminator(std::size_t pos) const;
  std::size_t wordEnd(std::size_t pos) const;
  std::size_t skipSpace(std::size_t pos) const;

  Token emit(TokenKind kind, std::size_t start, std::size_t end);
  Token error(std::size_t start, std::string message);
  Token endOfText();
  int lineAt(std::size_t pos);

  std::string_view source_;
  std::string errorMessage_;  // text of the Error token
  std::size_t pos_ = 0;
  Mode mode_ = Mode::Text;
  int parenDepth_ = 0;  // open "(" of the current action
  // Line feeds are counted lazily, up to the start of the latest token.
  std::size_t linesCountedTo_ = 0;
  int line_ = 1;
};

}  // namespace yamlgen::tmpl
