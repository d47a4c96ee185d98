#include "frontend/template_lookup.hpp"

#include <string_view>

#include "frontend/paths.hpp"
#include "unicode/unicode.hpp"

namespace yamlgen::frontend {
namespace {

constexpr std::string_view kTemplatesDir = "templates";
constexpr std::string_view kTemplateSuffix = ".yaml.tmpl";

}  // namespace

TemplateSource loadTemplateSrc(const Payload& p, const Host& host) {
  if (!unicode::isBlank(p.TemplateFile)) {
    FileRead read = host.readFile(p.TemplateFile);
    if (read.error) return {{}, "read template_file failed: " + *read.error};
    return {std::move(read.contents), {}};
  }
  return findTemplateByKey(p.Template, host);
}

// The key is joined, not sanitised: separators and ".." in it take effect
// ("sub/x", "../x"), which reaches no further than an explicit template path.
TemplateSource findTemplateByKey(const std::string& key, const Host& host) {
  if (unicode::isBlank(key)) return {{}, "no template specified"};
  const PathStyle style = host.pathStyle();
  const std::string filename = key + std::string(kTemplateSuffix);

  const std::string exeDir = dirOf(host.executablePath(), style);
  const std::string besideProgram = joinPath({exeDir, kTemplatesDir, filename}, style);
  // Any failure here (missing, a directory, no access) just moves on.
  if (FileRead read = host.readFile(besideProgram); !read.error) {
    return {std::move(read.contents), {}};
  }

  const std::string underWorkingDir =
      joinPath({host.workingDirectory(), kTemplatesDir, filename}, style);
  if (FileRead read = host.readFile(underWorkingDir); !read.error) {
    return {std::move(read.contents), {}};
  }
  return {
      {},
      "template '" + key + "' not found.\nTried:\n - " + besideProgram + "\n - " + underWorkingDir};
}

}  // namespace yamlgen::frontend
