// The GTK file dialogs under a private Xvfb, driven with xdotool like a user.
// The titles stay within Latin-1: xdotool matches the old WM_NAME property,
// which GTK cannot fill with characters such as "…" in the C locale.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <atomic>
#include <thread>

#include "app/platform/file_dialogs.hpp"
#include "child_process.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Cancels the dialog titled `*title` if it is still up; run by GTK on the
// test's thread.
gboolean cancel_dialog(gpointer title) {
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)) &&
            g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), static_cast<const char*>(title)) == 0)
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
    g_list_free(windows);
    return G_SOURCE_REMOVE;
}

// Types into the dialog titled `title` once it shows, on a thread of its own,
// while the test's thread is blocked in the dialog.
class User {
public:
    User(const std::string& title, std::vector<std::string> keys) {
        thread_ = std::thread([this, title, keys] {
            const std::string name = "^" + title + "$";
            std::vector<std::string> argv{"xdotool", "search", "--sync", "--onlyvisible", "--name", name,
                                          "windowfocus", "--sync", "sleep", "0.5"};
            argv.insert(argv.end(), keys.begin(), keys.end());
            test::run_program(argv, std::chrono::seconds(20));
            // Keys that went astray must not leave the test hanging: close
            // a dialog that is still up with Escape, and when even that does
            // not reach it, from inside GTK (the test then fails). On a busy
            // machine the first chooser of a process may take some seconds
            // before it answers keys.
            for (int i = 0; i < 30; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
                if (test::run_program({"xdotool", "search", "--onlyvisible", "--name", name, "windowfocus", "--sync",
                                       "key", "Escape"},
                                      std::chrono::seconds(3)) != 0)
                    return;
            }
            if (test::run_program({"xdotool", "search", "--onlyvisible", "--name", name}, std::chrono::seconds(3)) !=
                0)
                return;
            forced_ = true;
            g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, cancel_dialog, g_strdup(title.c_str()), g_free);
        });
    }
    ~User() {
        thread_.join();
        EXPECT_FALSE(forced_) << "the dialog did not take the keys and had to be cancelled";
    }

private:
    std::thread thread_;
    std::atomic<bool> forced_{false};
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
