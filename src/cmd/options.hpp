#pragma once
// The command line: four text options, a help request, or an option error.

#include <string>
#include <string_view>
#include <vector>

namespace yamlgen::cmd {

struct OptionValues {
  std::string templateFile;
  std::string templateKey;
  std::string output;
  std::string vars;
};

enum class ParseStatus { Ok, Help, Error };

struct ParsedOptions {
  ParseStatus status = ParseStatus::Ok;
  OptionValues values;
  std::string error;  // set with ParseStatus::Error
};

// Parses the arguments after argument 0. Parsing stops at the first argument
// that is not an option, and after "--".
ParsedOptions parseOptions(const std::vector<std::string_view>& args);

// The help text, printed for a help request and after every option error.
std::string usageText(std::string_view argv0);

}  // namespace yamlgen::cmd
