#pragma once
// The command line.
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct LaunchOptions {
    bool fullscreen = false;
    std::optional<std::string> screenshot_path;
    std::optional<std::string> vault_folder;
};

// Reads the arguments after the program name, left to right.
LaunchOptions parse_launch_args(const std::vector<std::string>& args);

}  // namespace qv
