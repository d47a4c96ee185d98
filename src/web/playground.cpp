#include "web/playground.hpp"

#include "frontend/json_payload.hpp"
#include "frontend/render.hpp"

namespace yamlgen::web {
namespace {

constexpr int kFailure = 1;

Outcome failure(std::string message) {
  message += '\n';
  return {kFailure, std::move(message)};
}

}  // namespace

Outcome renderTemplate(std::string_view templateText, std::string_view vars) {
  const frontend::PayloadResult decoded = frontend::payloadFromVarsJson(vars);
  if (decoded.error) return failure(std::string(frontend::kInvalidJsonPrefix) + *decoded.error);
  frontend::RenderResult rendered = frontend::render(templateText, decoded.payload.Vars.get());
  if (rendered.error) return failure(std::move(*rendered.error));
  return {0, std::string(rendered.text.view())};
}

Outcome checkTemplate(std::string_view templateText) {
  if (std::optional<std::string> error = frontend::check(templateText))
    return failure(std::move(*error));
  return {};
}

}  // namespace yamlgen::web
