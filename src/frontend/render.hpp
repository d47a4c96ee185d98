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
  std::optional<std::string> error;  // "template parse error: ..." or "template execute error: ..."
};

RenderResult render(std::string_view src, const value::Value& vars);

}  // namespace yamlgen::frontend
