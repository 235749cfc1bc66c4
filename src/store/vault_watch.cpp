// The vault's folder watcher on inotify.
#include "store/vault_watch.hpp"

#include <sys/inotify.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "store/text.hpp"
#include "store/vault.hpp"

namespace qv {

namespace {

constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE |
                                  IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Errors that stay until the folder, or its permissions, change, which the
// watch on its parent reports: nothing more to find there until then.
// More changed files than this at once are left to a walk.
constexpr std::size_t kMaxTouched = 64;

bool lasting(int error) { return error == ENOENT || error == ENOTDIR || error == EACCES; }

// File systems whose changes by others reach no inotify watch here.
bool unreported_file_system(long type) {
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
        case 0x6969ul:      // NFS
        case 0x517Bul:      // SMB
        case 0xFF534D42ul:  // CIFS
        case 0xFE534D42ul:  // SMB2
        case 0x65735546ul:  // FUSE
        case 0x01021997ul:  // 9P
        case 0x00C36400ul:  // Ceph
        case 0x5346414Ful:  // AFS
        case 0x73757245ul:  // Coda
        case 0x564Cul:      // NCP
            return true;
        default:
            return false;
    }
}

}  // namespace

VaultWatch VaultWatch::start(const WatchOptions& options) {
    VaultWatch w;
    if (!options.use_inotify) return w;
    w.fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    w.max_watches_ = options.max_watches;
    return w;
}

VaultWatch::VaultWatch(VaultWatch&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      max_watches_(other.max_watches_),
      watches_(std::move(other.watches_)),
      entered_(other.entered_),
      pending_(other.pending_),
      touched_(std::move(other.touched_)),
      complete_(std::exchange(other.complete_, false)),
      scanned_root_(std::move(other.scanned_root_)),
      scanned_image_(std::move(other.scanned_image_)) {
    other.watches_.clear();
}

VaultWatch& VaultWatch::operator=(VaultWatch&& other) noexcept {
    if (this == &other) return *this;
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    max_watches_ = other.max_watches_;
    watches_ = std::move(other.watches_);
    other.watches_.clear();
    entered_ = other.entered_;
    pending_ = other.pending_;
    touched_ = std::move(other.touched_);
    complete_ = std::exchange(other.complete_, false);
    scanned_root_ = std::move(other.scanned_root_);
    scanned_image_ = std::move(other.scanned_image_);
    return *this;
}

VaultWatch::~VaultWatch() {
    if (fd_ >= 0) ::close(fd_);
}

std::optional<std::vector<fs::path>> VaultWatch::news(const fs::path& root, std::string_view image_folder) {
    if (fd_ < 0 || !complete_ || root != scanned_root_ || image_folder != scanned_image_) return std::nullopt;
    drain();
    if (pending_) return std::nullopt;
    return touched_;
}

void VaultWatch::begin_scan(const fs::path& root, std::string_view image_folder) {
    if (fd_ < 0) return;
    drain();
    pending_ = false;
    touched_.clear();
    complete_ = true;
    scanned_root_ = root;
    scanned_image_ = std::string(image_folder);
    entered_ = 0;
    for (auto& [wd, w] : watches_) {
        w.seen = false;
        w.shared = false;
    }
}

int VaultWatch::add_folder(const fs::path& folder, std::string relative, bool in_trash) {
    if (fd_ < 0) return EBADF;
    const bool vault_root = !in_trash && relative.empty();
    if (entered_ >= max_watches_) return ENOSPC;
    // The root may be given as a link to the vault's folder; every folder
    // below it was found to be no link by the walk, and stays watched as such.
    const std::uint32_t mask = kEvents | IN_ONLYDIR | (vault_root ? 0u : static_cast<std::uint32_t>(IN_DONT_FOLLOW));
    const int wd = ::inotify_add_watch(fd_, folder.empty() ? "." : folder.c_str(), mask);
    if (wd < 0) return errno != 0 ? errno : EIO;
    ++entered_;
    // Changes on another machine (network shares) or behind a user-space file
    // system are not reported: such folders are walked every time.
    struct statfs fs_info;
    if (::statfs(folder.empty() ? "." : folder.c_str(), &fs_info) != 0 || unreported_file_system(fs_info.f_type))
        complete_ = false;
    Watched& w = watches_[wd];
    if (w.seen && (w.relative != relative || w.in_trash != in_trash)) w.shared = true;
    w.folder = folder;
    w.relative = std::move(relative);
    w.in_trash = in_trash;
    w.seen = true;
    return 0;
}

void VaultWatch::folder_listed(int add_error, int list_error, bool vault_root) {
    if (fd_ < 0) return;
    // Unwatched but listed, or unwatched with no watched parent: later
    // changes there could go unseen.
    if (add_error != 0 && (vault_root || list_error == 0 || !lasting(add_error))) complete_ = false;
    if (list_error != 0 && !lasting(list_error)) complete_ = false;
}

void VaultWatch::entry_unreadable(int error) {
    if (fd_ >= 0 && !lasting(error)) complete_ = false;
}

void VaultWatch::end_scan() {
    if (fd_ < 0) return;
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (it->second.seen) {
            ++it;
            continue;
        }
        ::inotify_rm_watch(fd_, it->first);
        it = watches_.erase(it);
    }
}

VaultWatch::Kind VaultWatch::kind_of(const Watched& w, std::uint32_t mask, std::string_view name) const {
    if (w.shared || name.empty()) return Kind::walk;  // the watched folder itself changed
    if (name.front() == '.') return !w.in_trash && w.relative.empty() && name == ".trash" ? Kind::walk : Kind::ignored;
    if (mask & IN_ISDIR) {
        if (name == "target" || name == "node_modules") return Kind::ignored;
        if (!w.in_trash && !scanned_image_.empty()) {
            std::string relative = w.relative;
            if (!relative.empty()) relative += '/';
            relative += to_valid_utf8(name);
            if (equals_ignore_ascii_case(relative, scanned_image_)) return Kind::ignored;
        }
        return Kind::walk;
    }
    return is_note_file_name(name) ? Kind::file : Kind::ignored;
}

void VaultWatch::touch(const Watched& w, std::string_view name) {
    fs::path file = w.folder / std::string(name);
    for (const fs::path& known : touched_)
        if (known.native() == file.native()) return;
    if (touched_.size() >= kMaxTouched) {
        pending_ = true;
        return;
    }
    touched_.push_back(std::move(file));
}

void VaultWatch::drain() {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // EAGAIN: the queue is empty. Any other failure: events may be lost.
            if (got == 0 || errno != EAGAIN) pending_ = true;
            return;
        }
        for (std::size_t at = 0; at + sizeof(inotify_event) <= static_cast<std::size_t>(got);) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* name_bytes = buffer + at + sizeof(inotify_event);
            const std::string_view name(name_bytes, event.len ? ::strnlen(name_bytes, event.len) : 0);
            at += sizeof(inotify_event) + event.len;

            if (event.mask & IN_Q_OVERFLOW) {
                pending_ = true;
                continue;
            }
            auto it = watches_.find(event.wd);
            if (it == watches_.end()) {
                // A watch dropped by end_scan: its last events and its end.
                if (!(event.mask & IN_IGNORED)) pending_ = true;
                continue;
            }
            if (event.mask & IN_IGNORED) {
                // The folder went away (or its file system): the walk decides.
                watches_.erase(it);
                pending_ = true;
                continue;
            }
            switch (kind_of(it->second, event.mask, name)) {
                case Kind::ignored: break;
                case Kind::file: touch(it->second, name); break;
                case Kind::walk: pending_ = true; break;
            }
        }
    }
}

}  // namespace qv
