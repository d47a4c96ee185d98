#pragma once
// Cuts a template text into tokens, one at a time, as the parser asks.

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
  // Implementation details are the scanner's own.
  std::string_view source_;
  std::string errorMessage_;  // text of the Error token
};

}  // namespace yamlgen::tmpl
