// The file-manager call against a private D-Bus daemon with a stand-in
// org.freedesktop.FileManager1, and its fallback through a stand-in xdg-open.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/platform/file_manager.hpp"
#include "child_process.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that does not exist reads as an empty string, because nothing can be copied from a stream
// that failed to open. wait_for_file relies on this while the log has not been created yet.
std::string read_all(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Waits until a file holds a whole record (written by a detached child).
std::string wait_for_file(const fs::path& p) {
    // At most 100 tries, 50 ms apart, so about five seconds. After that the caller gets whatever
    // is there, and its comparison fails showing the real text.
    for (int i = 0; i < 100; ++i) {
        const std::string text = read_all(p);
        // The shell creates the log empty before printf fills it, so existence alone is not
        // enough. The closing END line marks a whole record.
        if (!text.empty() && text.back() == '\n' && text.find("END\n") != std::string::npos) return text;
        std::this_thread::sleep_for(50ms);
    }
    return read_all(p);
}

// The folder name holds spaces on purpose: a path split at blanks would reach xdg-open as several
// arguments, and the logged count would no longer be 1.
struct Notes {
    TempDir tmp;
    fs::path folder, note;
    Notes() {
        folder = tmp.path() / "Vault mit Leerzeichen";
        fs::create_directories(folder / "Bilder");
        note = folder / "Notiz.md";
        std::ofstream(note) << "# Notiz\n";
    }
};

// Puts a stand-in xdg-open first on PATH that writes its arguments to a log.
struct FakeXdgOpen {
    // Members are initialised in the order of their declaration. bin must stay before log and
    // path_env, and log before log_env, since each is built from the earlier one.
    TempDir bin;
    fs::path log;
    ScopedEnv path_env;
    ScopedEnv log_env;
    FakeXdgOpen()
        : log(bin.path() / "log"),
          path_env("PATH", (bin.path().string() + ":/usr/bin:/bin").c_str()),
          log_env("QV_XDG_LOG", log.c_str()) {
        const fs::path script = bin.path() / "xdg-open";
        // printf repeats its format for each argument, so a call with one folder logs "1", the
        // folder and "END" on three lines. The temporary stream is closed at the end of this
        // statement, so the script is complete before anything runs it.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" END > \"$QV_XDG_LOG\"\n";
        chmod(script.c_str(), 0755);
    }
};

TEST(FileManager, WithoutSessionBusTheContainingFolderIsOpened) {
    Notes n;
    FakeXdgOpen xdg;
    TempDir runtime;  // holds no bus socket
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // Without the address variable a D-Bus client may still look for a socket in the runtime
    // folder, so that one is pointed at an empty folder too.
    ScopedEnv run("XDG_RUNTIME_DIR", runtime.path().c_str());

    EXPECT_EQ(show_in_file_manager_now(n.note), FileManagerRoute::Fallback);
    EXPECT_EQ(wait_for_file(xdg.log), "1\n" + n.folder.string() + "\nEND\n");

    // The old record has to go first, or wait_for_file would return it at once instead of waiting
    // for the next one.
    fs::remove(xdg.log);
    EXPECT_EQ(show_in_file_manager_now(n.folder / "Bilder"), FileManagerRoute::Fallback);
    EXPECT_EQ(wait_for_file(xdg.log), "1\n" + (n.folder / "Bilder").string() + "\nEND\n");

    fs::remove(xdg.log);
    EXPECT_EQ(show_in_file_manager_now(n.folder / "fehlt.md"), FileManagerRoute::Nothing);
    // The child is detached and cannot be joined. The pause gives a wrongly started one time to
    // write its log before its absence is checked.
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(xdg.log));
}

TEST(FileManager, WithoutXdgOpenTheFailureIsQuiet) {
    Notes n;
    TempDir empty_bin, runtime;
    // PATH names only an empty folder, so no xdg-open can be found and the result is Failed
    // instead of Fallback.
    ScopedEnv path_env("PATH", empty_bin.path().c_str());
    ScopedEnv no_bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    ScopedEnv run("XDG_RUNTIME_DIR", runtime.path().c_str());
    EXPECT_EQ(show_in_file_manager_now(n.note), FileManagerRoute::Failed);
}

// A stand-in file manager on its own connection and thread.
class FileManagerService {
public:
    // Returns once run() has published its outcome, or after ten seconds; callers then ask
    // ready(). The thread is started in the body, not in the initialiser list, because run() uses
    // the mutex, condition variable and flags declared after thread_.
    explicit FileManagerService(const std::string& address)
        : ctx_(g_main_context_new()), loop_(g_main_loop_new(ctx_, FALSE)), cancel_(g_cancellable_new()) {
        thread_ = std::thread([this, address] { run(address); });
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, 10s, [this] { return ready_; });
    }
    ~FileManagerService() {
        // A connection still being made gives up; a loop is quit from
        // inside, so that a quit sent before it runs is not lost.
        g_cancellable_cancel(cancel_);
        GSource* quit = g_idle_source_new();
        g_source_set_callback(
            quit,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(quit, ctx_);
        // Attaching gave the context its own reference. If run() never entered the loop, the
        // source is not dispatched and goes away with the context.
        g_source_unref(quit);
        // run() uses the context, loop and cancellable until its end, so they may be released only
        // after the join.
        thread_.join();
        g_object_unref(cancel_);
        g_main_loop_unref(loop_);
        g_main_context_unref(ctx_);
    }
    // Tells whether the bus name was acquired, not merely whether the attempt is over; the latter
    // is ready_.
    bool ready() {
        std::lock_guard<std::mutex> lock(m_);
        return owned_;
    }
    std::vector<std::string> calls() {
        std::lock_guard<std::mutex> lock(m_);
        return calls_;
    }

private:
    static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                        GVariant* params, GDBusMethodInvocation* inv, gpointer self) {
        auto* me = static_cast<FileManagerService*>(self);
        GVariantIter* it = nullptr;
        const gchar* startup = nullptr;
        // The iterator is allocated here and must be freed, while the "&s" strings are borrowed
        // from params and are copied into call before it goes away.
        g_variant_get(params, "(as&s)", &it, &startup);
        std::string call = std::string(method) + ":";
        const gchar* uri = nullptr;
        while (g_variant_iter_next(it, "&s", &uri)) call += std::string(" ") + uri;
        g_variant_iter_free(it);
        {
            // Recorded before the reply is sent, so a caller that waited for its reply finds the
            // call in calls(). The lock is needed because the test reads the list from another
            // thread.
            std::lock_guard<std::mutex> lock(me->m_);
            me->calls_.push_back(call);
        }
        g_dbus_method_invocation_return_value(inv, nullptr);
    }

    void run(const std::string& address) {
        // GDBus delivers method calls in the context that was thread-default when the object was
        // registered. Without this push they would go to the global context, which nobody runs
        // here.
        g_main_context_push_thread_default(ctx_);
        GDBusConnection* conn = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, cancel_, nullptr);
        bool owned = false;
        if (conn) {
            static const char* xml =
                "<node><interface name='org.freedesktop.FileManager1'>"
                "<method name='ShowItems'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
                "<method name='ShowFolders'><arg type='as' direction='in'/><arg type='s' direction='in'/></method>"
                "</interface></node>";
            GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(xml, nullptr);
            static const GDBusInterfaceVTable vtable{on_call, nullptr, nullptr, {}};
            // The object is registered before the name is requested, so whoever finds the name
            // owned also finds the object behind it.
            g_dbus_connection_register_object(conn, "/org/freedesktop/FileManager1", info->interfaces[0], &vtable,
                                              this, nullptr, nullptr);
            g_dbus_node_info_unref(info);
            GVariant* r = g_dbus_connection_call_sync(
                conn, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
                g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000,
                cancel_, nullptr);
            if (r) {
                guint32 code = 0;
                g_variant_get(r, "(u)", &code);
                owned = code == 1;  // primary owner
                g_variant_unref(r);
            }
        }
        {
            // Both flags change under one lock: a waiter that sees ready_ also sees the final
            // owned_.
            std::lock_guard<std::mutex> lock(m_);
            owned_ = owned;
            ready_ = true;
        }
        cv_.notify_all();
        // Blocks until the destructor's idle source quits the loop. Without the name there is
        // nothing to serve, and the thread ends by itself.
        if (owned) g_main_loop_run(loop_);
        if (conn) {
            g_dbus_connection_close_sync(conn, nullptr, nullptr);
            g_object_unref(conn);
        }
        g_main_context_pop_thread_default(ctx_);
    }

    GMainContext* ctx_;
    GMainLoop* loop_;
    GCancellable* cancel_;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    bool ready_ = false, owned_ = false;
    std::vector<std::string> calls_;
};

TEST(FileManager, SessionBusFileManagerIsAskedFirst) {
    test::Child daemon({"dbus-daemon", "--session", "--nofork", "--print-address=3"}, 3);
    const auto address = daemon.started() ? daemon.first_line() : std::nullopt;
    if (!address || address->empty()) GTEST_SKIP() << "dbus-daemon could not start";
    // The code under test finds the private daemon through the environment, while the service
    // below is given the same address directly.
    ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", address->c_str());
    Notes n;
    FakeXdgOpen xdg;

    {
        // The name has no owner: straight to the fallback.
        EXPECT_EQ(show_in_file_manager_now(n.note), FileManagerRoute::Fallback);
        EXPECT_EQ(wait_for_file(xdg.log), "1\n" + n.folder.string() + "\nEND\n");
    }

    FileManagerService service(*address);
    ASSERT_TRUE(service.ready());
    gchar* note_uri = g_filename_to_uri(n.note.c_str(), nullptr, nullptr);
    gchar* folder_uri = g_filename_to_uri(n.folder.c_str(), nullptr, nullptr);
    // Clears the record of the fallback above, so that the check at the end speaks only about the
    // two D-Bus calls.
    fs::remove(xdg.log);
    EXPECT_EQ(show_in_file_manager_now(n.note), FileManagerRoute::DBus);
    EXPECT_EQ(show_in_file_manager_now(n.folder), FileManagerRoute::DBus);
    // The exact list shows one call for each request, in order: a file is selected with ShowItems,
    // a folder is opened with ShowFolders.
    EXPECT_EQ(service.calls(), (std::vector<std::string>{std::string("ShowItems: ") + note_uri,
                                                          std::string("ShowFolders: ") + folder_uri}));
    g_free(note_uri);
    g_free(folder_uri);
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(fs::exists(xdg.log));  // no second window through the fallback
}

}  // namespace
}  // namespace qv
