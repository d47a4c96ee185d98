#include "cmd/run.hpp"

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "cmd/options.hpp"
#include "frontend/json_payload.hpp"
#include "frontend/output.hpp"
#include "frontend/payload.hpp"
#include "frontend/render.hpp"
#include "frontend/template_lookup.hpp"

namespace yamlgen::cmd {
namespace {

int fail(Console& console, std::string_view message) {
  console.writeStderr(message);
  console.writeStderr("\n");
  return kExitFailure;
}

// What the run is doing, for the one message that an exhausted memory ends
// it with. The texts are constants: printing them needs no memory.
struct Step {
  std::string_view what = "reading the command line";
};

// Console mode takes the options; piped mode decodes standard input and
// ignores them. Returns an error message on failure.
std::optional<std::string> buildPayload(const OptionValues& options, Console& console,
                                        frontend::Payload& payload, Step& step) {
  if (console.stdinIsCharacterDevice()) {
    payload = frontend::payloadFromOptions(options.templateFile, options.templateKey,
                                           options.output, options.vars);
    return std::nullopt;
  }
  step.what = "reading stdin";
  StdinRead input = console.readStdin();
  if (input.error) return "failed to read stdin: " + *input.error;
  step.what = "decoding the JSON document";
  frontend::PayloadResult decoded = frontend::payloadFromJson(std::move(input.bytes));
  if (decoded.error) return std::string(frontend::kInvalidJsonPrefix) + *decoded.error;
  payload = std::move(decoded.payload);
  return std::nullopt;
}

int runSteps(std::string_view argv0, const std::vector<std::string_view>& args, Console& console,
             const frontend::Host& host, Step& step) {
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
  if (auto error = buildPayload(options.values, console, payload, step)) {
    return fail(console, *error);
  }

  step.what = "reading the template";
  frontend::TemplateSource source = frontend::loadTemplateSrc(payload, host);
  if (source.error) return fail(console, *source.error);

  step.what = "rendering the template";
  frontend::RenderResult rendered = frontend::render(source.text, payload.Vars.get());
  if (rendered.error) return fail(console, *rendered.error);

  // Standard output first: a failure to write the file still leaves the
  // text printed. A failed standard output does not stop the file from
  // being written, but the run then fails.
  step.what = "writing the output";
  const std::optional<std::string> stdoutError = console.writeStdout(rendered.text.view());
  if (auto error = frontend::writeOutput(payload.Output, rendered.text.view(), host)) {
    return fail(console, *error);
  }
  if (stdoutError) return fail(console, "failed to write stdout: " + *stdoutError);
  return kExitOk;
}

}  // namespace

int run(std::string_view argv0, const std::vector<std::string_view>& args, Console& console,
        const frontend::Host& host) {
  Step step;
  // Memory can run out anywhere (a huge template, document or rendering, or
  // a memory limit); the run then ends with one message, and the work held
  // so far is released before it is printed.
  try {
    return runSteps(argv0, args, console, host, step);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  console.writeStderr("out of memory while ");
  return fail(console, step.what);
}

}  // namespace yamlgen::cmd
