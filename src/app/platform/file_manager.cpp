/*
 * Resolves a path into a request, sends it to the file manager over the session bus and, when no
 * reply comes, starts xdg-open on the folder. show_in_file_manager fixes the absolute path on the
 * caller's thread and leaves the rest to a detached thread, since the bus calls block. The name
 * queries time out after 2 seconds each and the request after 10, so a service that does not
 * answer them delays the fallback but does not prevent it. The detached form drops the route, so
 * its caller never learns how it went.
 */
#include "app/platform/file_manager.hpp"

#include <gio/gio.h>

#include <cstdlib>
#include <system_error>
#include <thread>

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr const char* kName = "org.freedesktop.FileManager1";
constexpr const char* kObject = "/org/freedesktop/FileManager1";

// Only a session bus that is really there: GIO would otherwise try to start
// one of its own.
bool session_bus_configured() {
    // An address that is set but empty counts as unset.
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) return true;
    const char* run = std::getenv("XDG_RUNTIME_DIR");
    if (!run || !*run) return false;
    std::error_code ec;
    return fs::is_socket(fs::path(run) / "bus", ec);
}

// Asks the bus whether the name has an owner now, then whether a service for it could be started
// on demand; a query that fails counts as a no, and the next one is still tried.
bool name_reachable(GDBusConnection* bus) {
    for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
        // The first letter tells the two queries apart, which differ in arguments and reply: (s)
        // gives (b), no arguments give (as).
        const bool has_owner = method[0] == 'N';
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
            has_owner ? g_variant_new("(s)", kName) : nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr,
            nullptr);
        if (!reply) continue;
        bool found = false;
        if (has_owner) {
            gboolean owned = FALSE;
            g_variant_get(reply, "(b)", &owned);
            found = owned != FALSE;
        } else {
            GVariantIter* it = nullptr;
            const gchar* name = nullptr;
            g_variant_get(reply, "(as)", &it);
            // "&s" lends a pointer into the reply, so the names are not freed here and must not be
            // used after the unref below.
            while (g_variant_iter_next(it, "&s", &name))
                if (g_strcmp0(name, kName) == 0) found = true;
            g_variant_iter_free(it);
        }
        g_variant_unref(reply);
        if (found) return true;
    }
    return false;
}

bool call_file_manager(const FileManagerRequest& r) {
    if (!session_bus_configured()) return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!bus) return false;
    bool ok = false;
    if (name_reachable(bus)) {
        GVariantBuilder uris;
        g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
        g_variant_builder_add(&uris, "s", r.uri.c_str());
        // g_variant_new uses up the builder, and the call takes over its floating result, so
        // neither is freed here.
        GVariant* reply =
            g_dbus_connection_call_sync(bus, kName, kObject, kName, r.method.c_str(),
                                        g_variant_new("(ass)", &uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                                        10000, nullptr, nullptr);
        if (reply) {
            ok = true;
            g_variant_unref(reply);
        }
    }
    g_object_unref(bus);
    return ok;
}

bool spawn_detached(const std::vector<std::string>& argv) {
    std::vector<gchar*> args;
    // The pointers borrow from argv's strings, and GLib needs a null at the end of the list.
    for (const std::string& a : argv) args.push_back(const_cast<gchar*>(a.c_str()));
    args.push_back(nullptr);
    // Without DO_NOT_REAP_CHILD GLib forks twice: the child is nobody's to wait for.
    const GSpawnFlags flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL |
                                                       G_SPAWN_STDERR_TO_DEV_NULL);
    return g_spawn_async(nullptr, args.data(), nullptr, flags, nullptr, nullptr, nullptr, nullptr) != FALSE;
}

}  // namespace

std::optional<FileManagerRequest> file_manager_request(const fs::path& path) {
    if (path.empty()) return std::nullopt;
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) return std::nullopt;
    abs = abs.lexically_normal();
    // A trailing slash leaves an empty last component: "/tmp/a/" becomes "/tmp/a", while "/" stays
    // as it is.
    if (!abs.has_filename() && abs.has_parent_path() && abs != abs.root_path()) abs = abs.parent_path();
    const fs::file_status st = fs::status(abs, ec);
    if (ec || !fs::exists(st)) return std::nullopt;

    FileManagerRequest r;
    const bool folder = fs::is_directory(st);
    r.method = folder ? "ShowFolders" : "ShowItems";
    r.open_folder = folder ? abs : abs.parent_path();
    gchar* uri = g_filename_to_uri(abs.c_str(), nullptr, nullptr);
    if (!uri) return std::nullopt;
    r.uri = uri;
    g_free(uri);
    return r;
}

std::vector<std::string> fallback_command(const FileManagerRequest& request) {
    return {"xdg-open", request.open_folder.string()};
}

FileManagerRoute show_in_file_manager_now(const fs::path& path) {
    const std::optional<FileManagerRequest> r = file_manager_request(path);
    if (!r) return FileManagerRoute::Nothing;
    if (call_file_manager(*r)) return FileManagerRoute::DBus;
    return spawn_detached(fallback_command(*r)) ? FileManagerRoute::Fallback : FileManagerRoute::Failed;
}

void show_in_file_manager(const fs::path& path) {
    // Made absolute here: the working folder is the caller's to change.
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (ec) return;
    std::thread([abs] { show_in_file_manager_now(abs); }).detach();
}

}  // namespace qv
