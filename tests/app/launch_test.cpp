/*
 * Checks how command line arguments become launch options, with one table row per argument list.
 * Later arguments override earlier ones, and unknown options are skipped.
 */
#include <gtest/gtest.h>

#include "app/launch.hpp"

using namespace qv;

TEST(LaunchArgs, ReadsOptionsLeftToRight) {
    struct Case {
        // The list starts with the first real argument: a program name in front would be taken as
        // the vault folder. The optional fields keep "not given" apart from "given but empty", as
        // with "--screenshot=".
        std::vector<std::string> args;
        bool fullscreen;
        std::optional<std::string> screenshot;
        std::optional<std::string> vault;
    } cases[] = {
        {{}, false, std::nullopt, std::nullopt},
        {{"--vollbild"}, true, std::nullopt, std::nullopt},
        {{"--fullscreen", "/v"}, true, std::nullopt, "/v"},
        {{"--screenshot", "a.png"}, false, "a.png", std::nullopt},
        // The last "--screenshot" has no path: it cancels the earlier one.
        {{"--screenshot=a.png", "--screenshot"}, false, std::nullopt, std::nullopt},
        // Whatever follows "--screenshot" is the path, also an option-like text.
        {{"--screenshot", "-x.png"}, false, "-x.png", std::nullopt},
        {{"--screenshot="}, false, "", std::nullopt},
        {{"--screenshot=b.jpg", "--screenshot", "c.bmp"}, false, "c.bmp", std::nullopt},
        {{"/erste", "/zweite"}, false, std::nullopt, "/zweite"},
        {{"-v", "--help", "/v"}, false, std::nullopt, "/v"},
        {{"/v", ""}, false, std::nullopt, ""},
        {{"--Fullscreen"}, false, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto o = parse_launch_args(c.args);
        std::string what;
        // The brackets make empty arguments visible in a failure message: "/v" and "" print as
        // [/v][].
        for (const auto& a : c.args) what += "[" + a + "]";
        EXPECT_EQ(o.fullscreen, c.fullscreen) << what;
        EXPECT_EQ(o.screenshot_path, c.screenshot) << what;
        EXPECT_EQ(o.vault_folder, c.vault) << what;
    }
}
