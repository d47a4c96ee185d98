#pragma once
// The browser playground's one call: the command line's rendering of a
// template text with a JSON document of variables.

#include <string>
#include <string_view>

namespace yamlgen::web {

struct Outcome {
  int status = 0;    // the command line's exit status: 0, or 1 on a failure
  std::string text;  // what it prints: the rendered text, or the message and a line feed
};

// `vars` is the document the command line reads as the "vars" member of its
// piped input: an object (or null). Its syntax errors and type mismatches,
// the parse errors and the execution errors are the command line's messages.
Outcome renderTemplate(std::string_view templateText, std::string_view vars);

// Parses only: status 0 and no text, or 1 and the parse error the command
// line would print first for this template.
Outcome checkTemplate(std::string_view templateText);

}  // namespace yamlgen::web
