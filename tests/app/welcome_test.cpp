#include <gtest/gtest.h>

#include "app/welcome.hpp"
#include "app_fixture.hpp"

using namespace qv;

TEST(Welcome, FirstSixRecentEntriesMissingOnesCount) {
    TempDir dir;
    std::vector<std::filesystem::path> recent;
    for (int i = 0; i < 8; ++i) {
        const auto p = dir.path() / ("v" + std::to_string(i));
        if (i != 1) std::filesystem::create_directory(p);
        recent.push_back(p);
    }
    const auto shown = shown_recent_vaults(recent);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[0], recent[0]);
    EXPECT_EQ(shown[1], recent[2]);
    EXPECT_EQ(shown[4], recent[5]);
    std::vector<std::filesystem::path> gone(6, dir.path() / "fehlt");
    gone.push_back(dir.path() / "v0");
    EXPECT_TRUE(shown_recent_vaults(gone).empty());
}

TEST(Welcome, ClickingARecentLinkOpensThatVault) {
    AppFixture f;
    const auto other = f.dir.path() / "anderer";
    std::filesystem::create_directory(other);
    App& app = f.start(false);
    app.config.recent_vaults = {other};
    f.frames(2);
    // The link sits under the "Zuletzt geöffnet" heading, centred; find it by scanning.
    // The queued command is carried out at the end of the frame.
    for (float y = 360; y < 520 && !app.vault; y += 4) f.ui.click(app, 720, y);
    ASSERT_TRUE(app.vault);
    EXPECT_EQ(app.vault->root, other);
}
