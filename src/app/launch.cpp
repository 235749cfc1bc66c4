/*
 * Turns the arguments into launch options in one pass, where a later value replaces an earlier
 * one.
 */
#include "app/launch.hpp"

namespace qv {

LaunchOptions parse_launch_args(const std::vector<std::string>& args) {
    LaunchOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--fullscreen" || a == "--vollbild") {
            o.fullscreen = true;
        } else if (a == "--screenshot") {
            // The next argument, whatever it holds, is the path.
            if (i + 1 < args.size()) {
                // Advancing `i` consumes the path, so it is not read again as an option or folder.
                o.screenshot_path = args[++i];
            } else {
                o.screenshot_path.reset();
            }
        } else if (a.size() > 12 && a.rfind("--screenshot=", 0) == 0) {
            // The prefix is 13 characters long: "--screenshot=a.png" gives "a.png", and the bare
            // prefix gives an empty path that still counts as set.
            o.screenshot_path = a.substr(13);
        } else if (!a.empty() && a[0] == '-') {
            // unknown option: ignored
        } else {
            o.vault_folder = a;
        }
    }
    return o;
}

}  // namespace qv
