#pragma once
// Runs a definition of a template set over one data value.

#include <optional>
#include <string>
#include <string_view>

#include "support/byte_buffer.hpp"
#include "template/ast.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl {

// Appends the output to `out` as it is produced. On failure returns the
// execution message ("template: yml:1:2: executing \"yml\" at <...>: ...");
// `out` then holds what was written before the error.
std::optional<std::string> execute(const TemplateSet& set, std::string_view name,
                                   const value::Value& data, support::ByteBuffer& out);
// The same into a string, for callers that want one.
std::optional<std::string> execute(const TemplateSet& set, std::string_view name,
                                   const value::Value& data, std::string& out);

}  // namespace yamlgen::tmpl
