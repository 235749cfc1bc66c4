// The GTK file dialogs under a private Xvfb, driven with xdotool like a user.
// The titles stay within Latin-1: xdotool matches the old WM_NAME property,
// which GTK cannot fill with characters such as "…" in the C locale.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <atomic>
#include <functional>
#include <thread>

#include "app/platform/file_dialogs.hpp"
#include "child_process.hpp"
#include "test_support.hpp"

// Last: Xlib defines names such as Status as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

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

// Where a dialog stood while it was up, and what it belonged to.
struct Placement {
    std::string title;
    bool seen = false;
    unsigned long transient_for = 0;
    int centre_x = 0, centre_y = 0;
    int steady = 0;  // looks in a row that found it where it was before
};

// Once the dialog titled `p->title` shows and has stayed in place for a few
// looks (GTK may still size it after it shows): notes its owner and its
// centre on the screen, then cancels it. Run by GTK on the test's thread.
gboolean look_and_cancel(gpointer data) {
    auto* p = static_cast<Placement*>(data);
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next) {
        if (!GTK_IS_DIALOG(w->data) || !gtk_widget_get_mapped(GTK_WIDGET(w->data)) ||
            g_strcmp0(gtk_window_get_title(GTK_WINDOW(w->data)), p->title.c_str()) != 0)
            continue;
        Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
        const Window xid = gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(w->data)));
        Window owner = 0, child = 0;
        if (XGetTransientForHint(dpy, xid, &owner)) p->transient_for = owner;
        XWindowAttributes a{};
        XGetWindowAttributes(dpy, xid, &a);
        int x = 0, y = 0;
        XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
        const int cx = x + a.width / 2, cy = y + a.height / 2;
        p->steady = cx == p->centre_x && cy == p->centre_y ? p->steady + 1 : 0;
        p->centre_x = cx;
        p->centre_y = cy;
        if (p->steady < 4) continue;
        p->seen = true;
        gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
    }
    g_list_free(windows);
    return p->seen ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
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

// The dialogs were no children of the main window: a window manager could
// put them behind it or anywhere on the screen.
TEST_F(FileDialogs, EachBelongsToTheMainWindowAndOpensCentredOnIt) {
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const int x = 300, y = 150, w = 1000, h = 760;
    const Window main = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), x, y, w, h, 0, 0, 0);
    XMapWindow(dpy, main);
    XSync(dpy, False);
    const std::vector<std::function<void(const std::string&)>> dialogs = {
        [&](const std::string& t) { EXPECT_FALSE(gtk_choose_folder(t, main)); },
        [&](const std::string& t) { EXPECT_TRUE(gtk_choose_files(t, {"Bilder", {"png"}}, main).empty()); },
        [&](const std::string& t) { EXPECT_FALSE(gtk_save_file(t, "Buch.epub", {"epub", {"epub"}}, main)); },
    };
    for (std::size_t i = 0; i < dialogs.size(); ++i) {
        Placement p;
        p.title = "Dialog " + std::to_string(i);
        const guint source = g_timeout_add(50, look_and_cancel, &p);
        dialogs[i](p.title);
        if (!p.seen) g_source_remove(source);
        ASSERT_TRUE(p.seen) << p.title;
        EXPECT_EQ(p.transient_for, main) << p.title;
        EXPECT_NEAR(p.centre_x, x + w / 2, 2) << p.title;
        EXPECT_NEAR(p.centre_y, y + h / 2, 2) << p.title;
    }
    XDestroyWindow(dpy, main);
    XCloseDisplay(dpy);
}

}  // namespace
}  // namespace qv
