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
// source must outlive the returned set.
ParseResult parse(std::string_view name, std::string_view source);

}  // namespace yamlgen::tmpl
