// The host the program under test is built for. It picks the case
// directives written for that host, and the form in which the program shows
// an absolute path of this machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace yamlgen::e2e {

enum class Host { Linux, Windows };

// "linux" or "windows"; nothing for any other name.
std::optional<Host> hostNamed(std::string_view name);

// The names hostNamed knows, for messages.
inline constexpr std::string_view kHostNames = "linux, windows";

// A Windows program runs here under Wine, which shows the root of this
// machine's file system as drive Z: with backslashes (/tmp/x is Z:\tmp\x).
std::string hostPath(std::string_view path, Host host);

}  // namespace yamlgen::e2e
