#include "host.hpp"

#include <algorithm>

namespace yamlgen::e2e {
namespace {

// Wine's drive for the root of the Unix file system, in a fresh prefix.
constexpr std::string_view kWineRootDrive = "Z:";

}  // namespace

std::optional<Host> hostNamed(std::string_view name) {
  if (name == "linux") return Host::Linux;
  if (name == "windows") return Host::Windows;
  return std::nullopt;
}

std::string hostPath(std::string_view path, Host host) {
  std::string text(path);
  if (host != Host::Windows || !path.starts_with('/')) return text;
  std::replace(text.begin(), text.end(), '/', '\\');
  return std::string(kWineRootDrive) + text;
}

}  // namespace yamlgen::e2e
