#include "frontend/render.hpp"

namespace yamlgen::frontend {

// Placeholder until the template engine lands: the text stands for itself.
RenderResult render(std::string_view src, const value::Value&) { return {std::string(src), {}}; }

}  // namespace yamlgen::frontend
