/*
 * Renders or checks a template for the browser and packs the result as a status and a text.
 * renderTemplate first decodes the pane into a payload, then renders with its variables; failure()
 * gives both entry points the same error form.
 */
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

bool isJsonSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool onlyJsonSpace(std::string_view text) {
  // An empty pane has no character to refuse, so it counts as white space too.
  for (const char c : text) {
    if (!isJsonSpace(c)) return false;
  }
  return true;
}

// The piped document the pane stands for.
std::string pipedDocument(std::string_view varsPane) {
  constexpr std::string_view kBefore = R"({"template_file": "t.tmpl", "vars": )";
  std::string document;
  document.reserve(kBefore.size() + varsPane.size() + 1);
  document += kBefore;
  document += varsPane;
  document += '}';
  return document;
}

}  // namespace

Outcome renderTemplate(std::string_view templateText, std::string_view varsPane) {
  // A blank pane cannot go through pipedDocument: "vars": followed directly by } is a JSON syntax
  // error.
  const frontend::PayloadResult decoded = onlyJsonSpace(varsPane)
                                              ? frontend::payloadFromVarsJson("null")
                                              : frontend::payloadFromJson(pipedDocument(varsPane));
  if (decoded.error) return failure(std::string(frontend::kInvalidJsonPrefix) + *decoded.error);
  frontend::RenderResult rendered = frontend::render(templateText, decoded.payload.Vars.get());
  if (rendered.error) return failure(std::move(*rendered.error));
  // The Outcome needs a copy of its own, since rendered ends with this call.
  return {0, std::string(rendered.text.view())};
}

Outcome checkTemplate(std::string_view templateText) {
  if (std::optional<std::string> error = frontend::check(templateText))
    return failure(std::move(*error));
  return {};
}

}  // namespace yamlgen::web
