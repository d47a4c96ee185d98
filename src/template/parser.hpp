#pragma once
// Builds the template set from a template text.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "template/ast.hpp"

namespace yamlgen::tmpl {

struct ParseResult {
  std::unique_ptr<TemplateSet> set;  // null on error
  std::optional<std::string> error;  // "template: yml:LINE: MESSAGE"
};

// The text outside define and block becomes the definition `name`; the
// source must outlive the returned set. Only the first error is reported.
//
// Parsing recurses once per nesting level, so call it inside
// runWithLargeStack: control structures may nest without limit, and nesting
// deeper than the calling thread's stack can take fails with "nesting too
// deep" instead of crashing. Dropping the set needs no large stack: the set
// owns every node directly, and parenthesized pipelines, the only recursive
// part left, nest at most 10000 deep.
ParseResult parse(std::string_view name, std::string_view source);

}  // namespace yamlgen::tmpl
