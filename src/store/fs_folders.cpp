// The store's folder operations: opening a folder without passing a symbolic
// link inside a vault, creating folders, renaming and removing entries, each
// change made durable in its folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "store/folder_fd.hpp"

namespace qv {

namespace {

// The names of `path` after those of `base`, none when it does not lie there.
std::optional<std::vector<std::string>> names_below(const fs::path& path, const fs::path& base) {
    // The root "/" stays in the list as a name of its own, while "." and the empty component of a
    // trailing slash drop out, so "/v/./a/" and "/v/a" give equal lists. A ".." is kept, for
    // open_folder to refuse.
    auto names = [](const fs::path& p) {
        std::vector<std::string> out;
        for (const auto& c : p) {
            const std::string& n = c.native();
            if (n.empty() || n == ".") continue;
            out.push_back(n);
        }
        return out;
    };
    const std::vector<std::string> b = names(base), p = names(path);
    const bool b_abs = base.is_absolute(), p_abs = path.is_absolute();
    if (b_abs != p_abs || p.size() < b.size()) return std::nullopt;
    for (std::size_t i = 0; i < b.size(); ++i)
        if (b[i] != p[i]) return std::nullopt;
    // With base "/v" and path "/v/a/b" this leaves {"a", "b"}; a path equal to its base gives an
    // empty list, not nullopt.
    return std::vector<std::string>(p.begin() + static_cast<std::ptrdiff_t>(b.size()), p.end());
}

// O_NOFOLLOW guards just the last component of what it is given, so `name` must be a single name
// without slashes.
int open_dir_at(int at, const char* name) {
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
}

}  // namespace

std::string link_in_vault_message(std::string_view where) {
    return "„" + std::string(where) + "“ ist ein symbolischer Link; im Vault wird nicht durch Links geschrieben";
}

void sync_folder(int folder_fd) {
    if (folder_fd >= 0) (void)::fsync(folder_fd);
}

// Without `within` this is one plain open that follows links. With it, the folder is reached one
// name at a time, each opened relative to the descriptor before it, so that O_NOFOLLOW covers
// every name below the vault's root. The root itself may be a link and must exist, even with
// `create`.
Result<OpenFolder> open_folder(const fs::path& folder, const fs::path& within, bool create) {
    if (within.empty()) {
        if (create)
            if (Status made = qv::create_directories(folder); !made) return Error{made.error()};
        Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!fd) return os_error(errno);
        return OpenFolder{std::move(fd), folder};
    }
    const auto names = names_below(folder, within);
    if (!names) return Error{"„" + folder.string() + "“ liegt nicht im Vault"};
    Fd fd(::open(within.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd) return os_error(errno);
    std::string walked;
    for (const std::string& name : *names) {
        if (!walked.empty()) walked += '/';
        walked += name;
        // Refused even where it would stay inside, as in "a/../b": openat would follow it upwards,
        // and O_NOFOLLOW does not prevent that.
        if (name == "..") return Error{"„" + walked + "“ verlässt den Vault"};
        Fd next(open_dir_at(fd.fd, name.c_str()));
        if (!next && errno == ENOENT && create) {
            // EEXIST means that someone else made the entry since the failed open. The second open
            // uses the same flags, so a link put there meanwhile is still refused.
            if (::mkdirat(fd.fd, name.c_str(), 0777) != 0 && errno != EEXIST) return os_error(errno);
            sync_folder(fd.fd);
            next = Fd(open_dir_at(fd.fd, name.c_str()));
        }
        if (!next) {
            // The open fails for a link as for other obstacles, so a look at the entry itself
            // picks the message; fstatat may overwrite errno, hence the copy.
            const int err = errno;
            struct stat st;
            if (::fstatat(fd.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return Error{link_in_vault_message(walked)};
            return os_error(err);
        }
        fd = std::move(next);
    }
    return OpenFolder{std::move(fd), folder};
}

// Opens the parent folder only and hands back the last name unopened, so callers act on the entry
// itself, even if it is a link. "a/b/" has an empty file name and gives EINVAL.
Result<EntryAt> open_entry(const fs::path& path, const fs::path& within, bool create_folders) {
    const fs::path name = path.filename();
    if (name.empty() || name == "." || name == "..") return os_error(EINVAL);
    auto folder = open_folder(path.parent_path(), within, create_folders);
    if (!folder) return Error{folder.error()};
    return EntryAt{std::move(*folder), name.native()};
}

Status create_directories(const fs::path& path, const fs::path& within) {
    if (!within.empty()) {
        auto opened = open_folder(path, within, true);
        if (!opened) return Error{opened.error()};
        return ok_status();
    }
    // Each missing folder is made on its own, so that its parent can be synced.
    fs::path walked;
    for (const auto& c : path) {
        walked /= c;
        if (c.native().empty() || c.native() == "." || c.native() == "/" ) continue;
        // For "a/b" this makes "a" and syncs ".", then makes "a/b" and syncs "a". EEXIST passes
        // for a plain file too; the stat after the loop catches that.
        if (::mkdir(walked.c_str(), 0777) == 0) {
            Fd parent(::open(walked.parent_path().empty() ? "." : walked.parent_path().c_str(),
                             O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            sync_folder(parent.fd);
        } else if (errno != EEXIST) {
            return os_error(errno);
        }
    }
    struct stat st;
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return os_error(errno);
    if (!S_ISDIR(st.st_mode)) return os_error(ENOTDIR);
    return ok_status();
}

Status rename_noreplace(const fs::path& from, const fs::path& to, const fs::path& within) {
    auto a = open_entry(from, within, false);
    if (!a) return Error{a.error()};
    auto b = open_entry(to, within, false);
    if (!b) return Error{b.error()};
    // The check for an existing target and the rename are one atomic step in the kernel; a
    // separate check beforehand would leave a gap in which a file could appear and be replaced.
    if (::syscall(SYS_renameat2, a->folder.fd.fd, a->name.c_str(), b->folder.fd.fd, b->name.c_str(),
                  1u /* RENAME_NOREPLACE */) != 0)
        return os_error(errno);
    // The target's folder goes first, so that the new name is synced before the old one's removal.
    sync_folder(b->folder.fd.fd);
    sync_folder(a->folder.fd.fd);
    return ok_status();
}

Status remove_file(const fs::path& path, const fs::path& within) {
    auto e = open_entry(path, within, false);
    if (!e) return Error{e.error()};
    // With flags 0 unlinkat refuses a folder and removes a link itself, not its target.
    if (::unlinkat(e->folder.fd.fd, e->name.c_str(), 0) != 0) return os_error(errno);
    sync_folder(e->folder.fd.fd);
    return ok_status();
}

Status remove_empty_folder(const fs::path& path, const fs::path& within) {
    auto e = open_entry(path, within, false);
    if (!e) return Error{e.error()};
    struct stat st;
    if (::fstatat(e->folder.fd.fd, e->name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return os_error(errno);
    if (!S_ISDIR(st.st_mode)) return os_error(ENOTDIR);
    // AT_REMOVEDIR fails on a folder that still has entries, so no content is lost.
    if (::unlinkat(e->folder.fd.fd, e->name.c_str(), AT_REMOVEDIR) != 0) return os_error(errno);
    sync_folder(e->folder.fd.fd);
    return ok_status();
}

}  // namespace qv
