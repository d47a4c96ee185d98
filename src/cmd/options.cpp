/*
 * Turns the arguments into option values and builds the usage text, both from one table, so a row
 * added there is parsed and listed alike. Parsing runs left to right and ends at the first error
 * or help request. Values are copied into the result, which does not depend on the argument views
 * afterwards.
 */
#include "cmd/options.hpp"

#include <array>

namespace yamlgen::cmd {
namespace {

struct OptionSpec {
  std::string_view name;
  std::string_view help;
  // A pointer to member, so the parser can store any option's value without a branch per name.
  std::string OptionValues::*holder;
};

// Sorted by name, the order the usage text lists them in.
constexpr std::array<OptionSpec, 4> kOptions{{
    {"output", "output file path", &OptionValues::output},
    {"template", "template key (e.g. spring)", &OptionValues::templateKey},
    {"template-file", "template file path", &OptionValues::templateFile},
    {"vars", "k=v,k2=v2 ... (comma-separated)", &OptionValues::vars},
}};

const OptionSpec* findOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Starts from a fresh result, so values parsed before the error are dropped.
ParsedOptions failure(std::string message) {
  ParsedOptions result;
  result.status = ParseStatus::Error;
  result.error = std::move(message);
  return result;
}

}  // namespace

ParsedOptions parseOptions(const std::vector<std::string_view>& args) {
  ParsedOptions result;
  for (std::size_t i = 0; i < args.size();) {
    const std::string_view arg = args[i];
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--") break;
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return failure("bad flag syntax: " + std::string(arg));
    }
    ++i;
    std::string_view value;
    bool hasValue = false;
    // Only the first '=' splits: "--vars=a=1,b=2" gives "vars" and "a=1,b=2". "--output=" counts
    // as having an empty value, so the next argument is not consumed.
    if (auto eq = name.find('=', 1); eq != std::string_view::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    const OptionSpec* option = findOption(name);
    if (option == nullptr) {
      if (name == "help" || name == "h") {
        result.status = ParseStatus::Help;
        return result;
      }
      return failure("flag provided but not defined: -" + std::string(name));
    }
    if (!hasValue) {
      if (i == args.size()) return failure("flag needs an argument: -" + std::string(name));
      // Taken even if it starts with a dash: "-output -vars" stores "-vars" as the output.
      value = args[i++];
    }
    // A repeated option overwrites its earlier value.
    result.values.*(option->holder) = std::string(value);
  }
  return result;
}

std::string usageText(std::string_view argv0) {
  std::string text = "Usage of ";
  text += argv0;
  text += ":\n";
  for (const OptionSpec& option : kOptions) {
    text += "  -";
    text += option.name;
    text += " string\n    \t";
    text += option.help;
    text += '\n';
  }
  return text;
}

}  // namespace yamlgen::cmd
