#include "frontend/template_lookup.hpp"

#include "unicode/unicode.hpp"

namespace yamlgen::frontend {

TemplateSource loadTemplateSrc(const Payload& p, const Host& host) {
  if (!unicode::isBlank(p.TemplateFile)) {
    FileRead read = host.readFile(p.TemplateFile);
    if (read.error) return {{}, "read template_file failed: " + *read.error};
    return {std::move(read.contents), {}};
  }
  return findTemplateByKey(p.Template, host);
}

// Placeholder: the key lookup arrives with the path rules.
TemplateSource findTemplateByKey(const std::string& key, const Host&) {
  if (unicode::isBlank(key)) return {{}, "no template specified"};
  return {{}, "template '" + key + "' not found."};
}

}  // namespace yamlgen::frontend
