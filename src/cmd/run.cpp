#include "cmd/run.hpp"

#include <optional>
#include <string>

#include "cmd/options.hpp"
#include "frontend/json_payload.hpp"
#include "frontend/output.hpp"
#include "frontend/payload.hpp"
#include "frontend/render.hpp"
#include "frontend/template_lookup.hpp"

namespace yamlgen::cmd {
namespace {

int fail(Console& console, const std::string& message) {
  console.writeStderr(message);
  console.writeStderr("\n");
  return kExitFailure;
}

// Console mode takes the options; piped mode decodes standard input and
// ignores them. Returns an error message on failure.
std::optional<std::string> buildPayload(const OptionValues& options, Console& console,
                                        frontend::Payload& payload) {
  if (console.stdinIsCharacterDevice()) {
    payload = frontend::payloadFromOptions(options.templateFile, options.templateKey,
                                           options.output, options.vars);
    return std::nullopt;
  }
  StdinRead input = console.readStdin();
  if (input.error) return "failed to read stdin: " + *input.error;
  frontend::PayloadResult decoded = frontend::payloadFromJson(std::move(input.bytes));
  if (decoded.error) return "invalid JSON: " + *decoded.error;
  payload = std::move(decoded.payload);
  return std::nullopt;
}

}  // namespace

int run(std::string_view argv0, const std::vector<std::string_view>& args, Console& console,
        const frontend::Host& host) {
  const ParsedOptions options = parseOptions(args);
  if (options.status == ParseStatus::Help) {
    console.writeStderr(usageText(argv0));
    return kExitOk;
  }
  if (options.status == ParseStatus::Error) {
    console.writeStderr(options.error + "\n" + usageText(argv0));
    return kExitUsage;
  }

  frontend::Payload payload;
  if (auto error = buildPayload(options.values, console, payload)) return fail(console, *error);

  frontend::TemplateSource source = frontend::loadTemplateSrc(payload, host);
  if (source.error) return fail(console, *source.error);

  frontend::RenderResult rendered = frontend::render(source.text, payload.Vars.get());
  if (rendered.error) return fail(console, *rendered.error);

  // Standard output first: a failure to write the file still leaves the
  // text printed.
  console.writeStdout(rendered.text);
  if (auto error = frontend::writeOutput(payload.Output, rendered.text, host)) {
    return fail(console, *error);
  }
  return kExitOk;
}

}  // namespace yamlgen::cmd
