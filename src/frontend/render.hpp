#pragma once
// The one place where the front end meets the template engine.

#include <optional>
#include <string>
#include <string_view>

#include "support/byte_buffer.hpp"
#include "value/value.hpp"

namespace yamlgen::frontend {

struct RenderResult {
  support::ByteBuffer text;
  // "template parse error: ...", "template execute error: ...", or
  // "failed to start the template engine: ..." when its stack cannot be had.
  std::optional<std::string> error;
};

RenderResult render(std::string_view src, const value::Value& vars);

// Parses only: the "template parse error: ..." message render would give
// first, or nothing when the text parses. Nothing is executed, so an editor
// may call it on every change.
std::optional<std::string> check(std::string_view src);

}  // namespace yamlgen::frontend
