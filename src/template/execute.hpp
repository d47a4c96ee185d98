#pragma once
// Runs a definition of a template set over one data value.

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "support/byte_buffer.hpp"
#include "template/ast.hpp"
#include "value/value.hpp"

namespace yamlgen::tmpl {

// Bounds for running templates from an untrusted source under a time limit,
// such as a fuzzer's; past them execution fails with "execution budget
// exceeded". The program sets none: the language has no such limits.
struct ExecBudget {
  std::size_t steps = std::numeric_limits<std::size_t>::max();  // elements and range iterations
  std::size_t outputBytes = std::numeric_limits<std::size_t>::max();
};

// Appends the output to `out` as it is produced. On failure returns the
// execution message ("template: yml:1:2: executing \"yml\" at <...>: ...");
// `out` then holds what was written before the error.
std::optional<std::string> execute(const TemplateSet& set, std::string_view name,
                                   const value::Value& data, support::ByteBuffer& out,
                                   ExecBudget budget = {});
// The same into a string, for callers that want one.
std::optional<std::string> execute(const TemplateSet& set, std::string_view name,
                                   const value::Value& data, std::string& out,
                                   ExecBudget budget = {});

}  // namespace yamlgen::tmpl
