#pragma once
// Turns the Payload into template text: an explicit file, or a key looked up
// beside the executable and then under the working directory.

#include <optional>
#include <string>

#include "frontend/host.hpp"
#include "frontend/payload.hpp"

namespace yamlgen::frontend {

struct TemplateSource {
  std::string text;
  std::optional<std::string> error;
};

TemplateSource loadTemplateSrc(const Payload& p, const Host& host);
TemplateSource findTemplateByKey(const std::string& key, const Host& host);

}  // namespace yamlgen::frontend
