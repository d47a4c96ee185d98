#pragma once
// The run sequence: options, input mode, payload, template, rendering, output.

#include <string_view>
#include <vector>

#include "cmd/console.hpp"
#include "frontend/host.hpp"

namespace yamlgen::cmd {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// `args` excludes argument 0. Returns the exit status.
int run(std::string_view argv0, const std::vector<std::string_view>& args, Console& console,
        const frontend::Host& host);

}  // namespace yamlgen::cmd
