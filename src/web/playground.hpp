#pragma once
// The browser playground's one call: the command line's rendering of a
// template text with the text of the Variables pane.

#include <string>
#include <string_view>

namespace yamlgen::web {

struct Outcome {
  int status = 0;    // the command line's exit status: 0, or 1 on a failure
  std::string text;  // what it prints: the rendered text, or the message and a line feed
};

// `varsPane` stands for the "vars" member of the document the command line
// reads piped, {"template_file": "t.tmpl", "vars": PANE}, and is decoded as
// that document, so that its syntax errors and type mismatches are the
// command line's messages word for word. A pane of white space only is no
// variables, as a document without "vars" would be. The parse and execution
// errors are the command line's messages too.
Outcome renderTemplate(std::string_view templateText, std::string_view varsPane);

// Parses only: status 0 and no text, or 1 and the parse error the command
// line would print first for this template.
Outcome checkTemplate(std::string_view templateText);

}  // namespace yamlgen::web
