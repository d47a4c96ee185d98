#pragma once
// The printf verbs of a String: v s q x X.

#include <string>
#include <string_view>

#include "format/directive.hpp"

namespace yamlgen::format {

// Formats a String; false when the verb does not apply.
bool appendStringVerb(std::string& out, std::string_view text, const Directive& d);

}  // namespace yamlgen::format
