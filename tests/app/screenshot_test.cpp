/*
 * Checks the conversion of premultiplied pixels, the screenshot step that runs once a frame, and
 * the folder for the screenshot vault. The step is driven by hand: each call gets a fresh FrameIO,
 * from which the test reads whether an image is requested or the application should close. What
 * must last between calls lives in ScreenshotState, including the slot where an image waits for
 * the next step.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/screenshot.hpp"
#include "store/fs.hpp"
#include "test_support.hpp"

using namespace qv;

TEST(Screenshot, StraightAlphaConversion) {
    RgbaImage img{3, 1, {10, 20, 30, 0, 64, 64, 255, 128, 1, 2, 3, 255}};
    const RgbaImage out = unpremultiply(img);
    // With alpha 128, 64 * 255 / 128 is 127.5 and rounds to 128, while 255 would exceed the range
    // and is capped. Alpha 0 leaves the colours alone, as there is nothing to divide by.
    EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{10, 20, 30, 0, 128, 128, 255, 128, 1, 2, 3, 255}));
}

TEST(Screenshot, StepRequestsAtFrame120WritesAndCloses) {
    TempDir dir;
    ScreenshotState st;
    st.path = dir.path() / "sub" / "s.png";
    FrameIO io;
    for (int i = 0; i < 119; ++i) {
        io = FrameIO{};
        screenshot_step(st, io);
        ASSERT_FALSE(io.screenshot_request);
    }
    io = FrameIO{};
    screenshot_step(st, io);
    ASSERT_TRUE(io.screenshot_request);
    // Hands over the image as the renderer would, with 2 * 2 * 4 = 16 bytes; only the next step
    // writes it.
    io.screenshot_request(RgbaImage{2, 2, std::vector<std::uint8_t>(16, 255)});
    io = FrameIO{};
    testing::internal::CaptureStdout();
    screenshot_step(st, io);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(io.close);
    EXPECT_EQ(out, "Screenshot gespeichert: " + st.path.string() + "\n");
    EXPECT_TRUE(std::filesystem::exists(st.path));
}

TEST(Screenshot, GivesUpAfter900FramesAndRejectsBadData) {
    ScreenshotState st;
    st.path = "x.png";
    // Starts as if the image had already been requested. 900 steps without one are tolerated, and
    // the next gives up.
    st.requested = true;
    FrameIO io;
    for (int i = 0; i < 900; ++i) {
        io = FrameIO{};
        screenshot_step(st, io);
        ASSERT_FALSE(io.close);
    }
    io = FrameIO{};
    testing::internal::CaptureStderr();
    screenshot_step(st, io);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Screenshot: Zeitüberschreitung\n");
    EXPECT_TRUE(io.close);

    ScreenshotState bad;
    bad.path = "y.png";
    // 4 x 4 pixels need 64 bytes, so 10 cannot be an image.
    bad.slot->image = RgbaImage{4, 4, std::vector<std::uint8_t>(10)};
    io = FrameIO{};
    testing::internal::CaptureStderr();
    screenshot_step(bad, io);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Screenshot: ungültige Bilddaten\n");
    EXPECT_TRUE(io.close);
}

TEST(Screenshot, VaultFolderIsPrivate) {
    TempDir dir;
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    ScopedEnv tmp("TMPDIR", dir.path().c_str());
    const auto folder = screenshot_vault_folder();
    ASSERT_TRUE(folder);
    struct stat st;
    ASSERT_EQ(lstat(folder->parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A folder open to others, or a link planted in its place, is refused.
    chmod(folder->parent_path().c_str(), 0777);
    EXPECT_FALSE(screenshot_vault_folder());
    std::filesystem::remove(folder->parent_path());
    // The link leads to an existing folder, so a missing target cannot be what causes the refusal.
    std::filesystem::create_directory_symlink(dir.path(), folder->parent_path());
    EXPECT_FALSE(screenshot_vault_folder());
}
