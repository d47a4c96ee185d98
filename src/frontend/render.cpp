#include "frontend/render.hpp"

#include "template/execute.hpp"
#include "template/parser.hpp"
#include "template/stack_guard.hpp"

namespace yamlgen::frontend {
namespace {

// The name of the main template, shown in every parse and execution message.
constexpr std::string_view kMainTemplate = "yml";

// Parsing and executing recurse once per nesting level, so both run on the
// engine's large stack; the tree is dropped there too, with them.
RenderResult parseAndExecute(std::string_view src, const value::Value& vars) {
  RenderResult result;
  const tmpl::ParseResult parsed = tmpl::parse(kMainTemplate, src);
  if (parsed.set == nullptr) {
    result.error = "template parse error: " + parsed.error.value_or(std::string());
    return result;
  }
  support::ByteBuffer out;
  if (std::optional<std::string> failure = tmpl::execute(*parsed.set, kMainTemplate, vars, out)) {
    // Partial output of a failed run is dropped, never shown.
    result.error = "template execute error: " + *failure;
    return result;
  }
  result.text = std::move(out);
  return result;
}

std::optional<std::string> parseOnly(std::string_view src) {
  const tmpl::ParseResult parsed = tmpl::parse(kMainTemplate, src);
  if (parsed.set != nullptr) return std::nullopt;
  return "template parse error: " + parsed.error.value_or(std::string());
}

}  // namespace

RenderResult render(std::string_view src, const value::Value& vars) {
  RenderResult result;
  if (auto refusal = tmpl::runWithLargeStack([&] { result = parseAndExecute(src, vars); })) {
    result.error = std::move(refusal);
  }
  return result;
}

std::optional<std::string> check(std::string_view src) {
  std::optional<std::string> error;
  if (auto refusal = tmpl::runWithLargeStack([&] { error = parseOnly(src); })) return refusal;
  return error;
}

}  // namespace yamlgen::frontend
