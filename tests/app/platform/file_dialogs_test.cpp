// The GTK file dialogs under a private Xvfb, driven with xdotool like a user.
// The titles stay within Latin-1: xdotool matches the old WM_NAME property,
// which GTK cannot fill with characters such as "…" in the C locale.
#include <gtest/gtest.h>

#include <thread>

#include "app/platform/file_dialogs.hpp"
#include "child_process.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Types into the dialog titled `title` once it shows, on a thread of its own,
// while the test's thread is blocked in the dialog.
class User {
public:
    User(const std::string& title, std::vector<std::string> keys) {
        thread_ = std::thread([title, keys] {
            const std::string name = "^" + title + "$";
            std::vector<std::string> argv{"timeout", "20",   "xdotool",     "search", "--sync", "--onlyvisible",
                                          "--name",  name,   "windowfocus", "--sync", "sleep",  "0.5"};
            argv.insert(argv.end(), keys.begin(), keys.end());
            test::run_program(argv);
            // Keys that went astray must not leave the test hanging: close
            // a dialog that is still up (the test then fails on its result).
            for (int i = 0; i < 12; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                if (test::run_program({"xdotool", "search", "--onlyvisible", "--name", name, "windowfocus", "--sync",
                                       "key", "Escape"}) != 0)
                    break;
            }
        });
    }
    ~User() { thread_.join(); }

private:
    std::thread thread_;
};

bool window_visible(const std::string& title) {
    return test::run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}) == 0;
}

class FileDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::private_display().empty()) GTEST_SKIP() << "Xvfb could not start";
        setenv("GSETTINGS_BACKEND", "memory", 1);  // the user's dialog settings stay untouched
        if (test::run_program({"xdotool", "version"}) != 0) GTEST_SKIP() << "xdotool missing";
        ASSERT_TRUE(gtk_ready());
    }
};

TEST_F(FileDialogs, CancelGivesNothingAndTheDialogGoesAway) {
    const std::string title = "Ordner als Vault öffnen oder neu anlegen";
    {
        User user(title, {"key", "Escape"});
        EXPECT_FALSE(gtk_choose_folder(title));
    }
    EXPECT_FALSE(window_visible(title));
    {
        User user("Bild einfügen", {"key", "Escape"});
        EXPECT_TRUE(gtk_choose_files("Bild einfügen", {"Bilder", {"png"}}).empty());
    }
    {
        User user("Exportieren nach", {"key", "Escape"});
        EXPECT_FALSE(gtk_save_file("Exportieren nach", "Buch.epub", {"epub", {"epub"}}));
    }
    EXPECT_FALSE(window_visible("Exportieren nach"));
}

}  // namespace
}  // namespace qv
