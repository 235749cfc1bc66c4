// Crash-safe writing of the files the application keeps.
//
// A write never truncates the only complete copy of a file. The new content
// first goes, together with the file's name, into a hidden journal file in
// the same folder, which is made durable (file and folder) before the file
// itself is touched. The file is then overwritten in place, which keeps
// everything that makes it itself: its inode and hard links, its mode and
// owner, its creation time, extended attributes. Once that is durable the
// journal is removed. A kill or a power cut at any moment therefore leaves
// either the untouched old file (the journal is incomplete, or not there
// yet), or a complete journal, which `finish_interrupted_writes` writes into
// the file at the next start, or the complete new file. A checked write
// (store/checked_write.hpp) judges the file through the very descriptor it
// then writes into, looks again just before it overwrites, and afterwards
// that the path still names the file it wrote.
//
// Journal: ".quorvel-" + 16 hex digits + ".jnl" (hidden, so no scan lists it;
// of fixed length, so that a file whose name is near the system's limit can
// still be written), holding "QVJ1", the name's length (4 bytes), the
// content's length (8 bytes), the name, the content and an FNV-1a check of
// all that (8 bytes), numbers little-endian. The writer holds an exclusive
// lock on it for as long as it works, so that a second instance opening the
// vault meanwhile does not replay it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <random>
#include <vector>

#include "store/checked_write.hpp"
#include "store/folder_fd.hpp"
#include "store/hash.hpp"

namespace qv {

namespace {

constexpr std::string_view kMagic = "QVJ1";
constexpr std::string_view kJournalPrefix = ".quorvel-";
constexpr std::string_view kJournalSuffix = ".jnl";
constexpr std::size_t kHeaderSize = 4 + 4 + 8;

std::uint64_t random_u64() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    return rng();
}

std::string hidden_name(std::string_view suffix) {
    char name[48];
    std::snprintf(name, sizeof name, ".quorvel-%016llx", static_cast<unsigned long long>(random_u64()));
    return std::string(name) + std::string(suffix);
}


void put_le(std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint64_t get_le(std::string_view in, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return v;
}

std::uint64_t check_of(std::string_view header, std::string_view name, std::string_view data) {
    Fnv1a h;
    h.mix(header.data(), header.size());
    h.mix(name.data(), name.size());
    h.mix(data.data(), data.size());
    return h.value;
}

std::string journal_header(std::string_view name, std::string_view data) {
    std::string header(kMagic);
    put_le(header, name.size(), 4);
    put_le(header, data.size(), 8);
    return header;
}

bool fsync_ok(int fd) { return ::fsync(fd) == 0; }

// Writes the content into the open file from its start and cuts it to that
// length. Room for the new content is reserved first, so that a full disk
// fails before a byte of the old content is overwritten. `touched` tells
// whether the old content may have changed when it fails.
bool overwrite_in_place(int fd, std::string_view data, bool& touched) {
    touched = false;
    struct stat st;
    if (::fstat(fd, &st) != 0) return false;
    if (static_cast<std::uint64_t>(st.st_size) < data.size()) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0 && errno != EOPNOTSUPP &&
            errno != ENOSYS)
            return false;
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) return false;
    touched = true;
    if (!write_all(fd, data)) return false;
    if (::ftruncate(fd, static_cast<off_t>(data.size())) != 0) return false;
    return fsync_ok(fd);
}

// Journals left behind by writes that failed after they had begun to change
// their file: each still holds the newest content and is replayed at the
// next start, unless a later write of the same file succeeds, which removes
// them so that they never bring back older content.
struct LeftJournal {
    dev_t dev;
    ino_t folder;
    std::string target;
    std::string journal;
};
std::mutex left_mutex;
std::vector<LeftJournal> left_journals;

void remember_left_journal(int dir, const std::string& target, const std::string& journal) {
    struct stat st;
    if (::fstat(dir, &st) != 0) return;
    std::lock_guard lock(left_mutex);
    left_journals.push_back({st.st_dev, st.st_ino, target, journal});
}

void remove_left_journals(int dir, const std::string& target) {
    std::lock_guard lock(left_mutex);
    if (left_journals.empty()) return;
    struct stat st;
    if (::fstat(dir, &st) != 0) return;
    std::erase_if(left_journals, [&](const LeftJournal& j) {
        if (j.dev != st.st_dev || j.folder != st.st_ino || j.target != target) return false;
        ::unlinkat(dir, j.journal.c_str(), 0);
        return true;
    });
}

// The target of a write, opened for writing (and for reading where it can be,
// when `readable`): the existing regular file, or a new one. Never follows a
// symbolic link; a file that may not be written fails here, before anything
// was created.
struct Target {
    Fd fd;
    bool created = false;
};
Result<Target> open_target(int dir, const std::string& name, bool readable = false) {
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) return Error{link_in_vault_message(name)};
        if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
        if (!S_ISREG(st.st_mode)) return os_error(EINVAL);
        constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
        Fd fd(readable ? ::openat(dir, name.c_str(), O_RDWR | kFlags) : -1);
        if (!fd) fd = Fd(::openat(dir, name.c_str(), O_WRONLY | kFlags));
        if (!fd) return os_error(errno);
        return Target{std::move(fd), false};
    }
    if (errno != ENOENT) return os_error(errno);
    return Target{Fd(), true};
}

// A journal file holding `name` and `data`, complete, durable and locked.
Result<Fd> write_journal(int dir, const std::string& name, std::string_view data, std::string& journal_name) {
    const std::string header = journal_header(name, data);
    std::string trailer;
    put_le(trailer, check_of(header, name, data), 8);
    for (int attempt = 0;; ++attempt) {
        journal_name = hidden_name(kJournalSuffix);
        Fd j(::openat(dir, journal_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!j) {
            if (errno == EEXIST && attempt < 8) continue;
            return os_error(errno);
        }
        (void)::flock(j.fd, LOCK_EX);
        if (!write_all(j.fd, header) || !write_all(j.fd, name) || !write_all(j.fd, data) ||
            !write_all(j.fd, trailer) || !fsync_ok(j.fd)) {
            const int err = errno;
            ::unlinkat(dir, journal_name.c_str(), 0);
            return os_error(err);
        }
        sync_folder(dir);
        return j;
    }
}

// Whether the folder entry `name` is still the open file `fd`.
bool still_at(int dir, const std::string& name, int fd) {
    struct stat open_file, entry;
    return ::fstat(fd, &open_file) == 0 && ::fstatat(dir, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
           open_file.st_dev == entry.st_dev && open_file.st_ino == entry.st_ino;
}

// What a checked write does besides writing.
struct Checked {
    const WriteCheck& check;
    std::string& data;     // what is written, as the check leaves it
    const fs::path& path;  // as given, for the stamps
    FileStamp& written;
};

// The rounds a checked write makes while the file keeps changing under it.
constexpr int kCheckedRounds = 4;

Status write_at(OpenFolder& folder, const std::string& name, std::string_view data, const Checked* checked = nullptr) {
    const int dir = folder.fd.fd;
    for (int round = 0; round < (checked ? kCheckedRounds : 1); ++round) {
        auto target = open_target(dir, name, checked != nullptr);
        if (!target) return Error{target.error()};
        OpenedFile judged;
        if (checked) {
            if (!target->created) {
                judged.fd = target->fd.fd;
                if (!stamp_of_fd(judged.fd, checked->path, judged.stamp)) return os_error(errno);
                // Swapped for something else between the look at the name and the open.
                if (!judged.stamp.regular()) return os_error(judged.stamp.folder() ? EISDIR : EINVAL);
            }
            if (Status ok = checked->check(judged, checked->data); !ok) return ok;
            data = checked->data;
        }
        std::string journal_name;
        auto journal = write_journal(dir, name, data, journal_name);
        if (!journal) return Error{journal.error()};
        const auto drop_journal = [&] {
            ::unlinkat(dir, journal_name.c_str(), 0);
            sync_folder(dir);
        };

        if (target->created) {
            target->fd = Fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
            if (!target->fd) {
                const int err = errno;
                drop_journal();
                // Made by another program meanwhile: judged in the next round.
                if (checked && err == EEXIST) continue;
                return os_error(err);
            }
            if (!write_all(target->fd.fd, data) || !fsync_ok(target->fd.fd)) {
                const int err = errno;
                // A new file that is not complete goes again, with its journal.
                ::unlinkat(dir, name.c_str(), 0);
                drop_journal();
                return os_error(err);
            }
            sync_folder(dir);
        } else {
            if (checked) {
                // Changed while the journal was made durable: judged again.
                FileStamp now;
                if (!stamp_of_fd(target->fd.fd, checked->path, now) || !same_metadata(now, judged.stamp)) {
                    drop_journal();
                    continue;
                }
            }
            if (bool touched = false; !overwrite_in_place(target->fd.fd, data, touched)) {
                const int err = errno;
                if (touched) {
                    // The journal holds the only complete copy now: it stays, and is
                    // replayed at the next start.
                    remember_left_journal(dir, name, journal_name);
                } else {
                    drop_journal();
                }
                return os_error(err);
            }
        }
        if (checked) {
            if (!stamp_of_fd(target->fd.fd, checked->path, checked->written)) checked->written = FileStamp{};
            // Another file took the path meanwhile, and what was written went
            // into the one it replaced: the journal must not bring it back
            // over the newcomer, which is judged in the next round.
            if (!still_at(dir, name, target->fd.fd)) {
                drop_journal();
                continue;
            }
        }
        remove_left_journals(dir, name);
        drop_journal();
        return ok_status();
    }
    return Error{"„" + name + "“ wurde während des Speicherns immer wieder von außen geändert"};
}

// Reads a journal; the name and content when it is complete and intact.
struct JournalContent {
    std::string name;
    std::string data;
};
std::optional<JournalContent> read_journal(int fd) {
    std::string all;
    if (read_all(fd, all, SIZE_MAX) != 0) return std::nullopt;
    if (all.size() < kHeaderSize + 8 || std::string_view(all).substr(0, 4) != kMagic) return std::nullopt;
    const std::uint64_t name_len = get_le(std::string_view(all).substr(4), 4);
    const std::uint64_t data_len = get_le(std::string_view(all).substr(8), 8);
    if (name_len == 0 || name_len > 4096 || data_len > all.size() ||
        all.size() != kHeaderSize + name_len + data_len + 8)
        return std::nullopt;
    const std::string_view view(all);
    const std::string_view header = view.substr(0, kHeaderSize);
    const std::string_view name = view.substr(kHeaderSize, name_len);
    const std::string_view data = view.substr(kHeaderSize + name_len, data_len);
    if (get_le(view.substr(kHeaderSize + name_len + data_len), 8) != check_of(header, name, data)) return std::nullopt;
    // Only a plain name in the journal's own folder.
    if (name == "." || name == ".." || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos || is_journal_name(name))
        return std::nullopt;
    return JournalContent{std::string(name), std::string(data)};
}

}  // namespace

bool is_journal_name(std::string_view name) {
    if (name.size() != kJournalPrefix.size() + 16 + kJournalSuffix.size()) return false;
    if (name.substr(0, kJournalPrefix.size()) != kJournalPrefix) return false;
    if (name.substr(name.size() - kJournalSuffix.size()) != kJournalSuffix) return false;
    for (char c : name.substr(kJournalPrefix.size(), 16))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

Status write_file_safe(const fs::path& path, std::string_view data, const fs::path& within) {
    auto entry = open_entry(path, within, false);
    if (!entry) return Error{entry.error()};
    return write_at(entry->folder, entry->name, data);
}

Result<std::string> OpenedFile::read() const {
    if (fd < 0) return os_error(ENOENT);
    if (::lseek(fd, 0, SEEK_SET) != 0) return os_error(errno);
    std::string out;
    if (const int err = read_all(fd, out, SIZE_MAX, static_cast<std::size_t>(std::max<std::int64_t>(stamp.size, 0))))
        return os_error(err);
    return out;
}

Status write_file_checked(const fs::path& path, std::string& data, const fs::path& within, const WriteCheck& check,
                          FileStamp& written) {
    written = FileStamp{};
    auto entry = open_entry(path, within, false);
    if (!entry) {
        // A folder that is not there: as for a missing file, the check tells
        // whether the write may make it.
        const fs::path parent = path.parent_path();
        struct stat st;
        if (::stat(parent.empty() ? "." : parent.c_str(), &st) == 0 || (errno != ENOENT && errno != ENOTDIR))
            return Error{entry.error()};
        if (Status ok = check(OpenedFile{}, data); !ok) return ok;
        entry = open_entry(path, within, true);
        if (!entry) return Error{entry.error()};
    }
    const Checked checked{check, data, path, written};
    return write_at(entry->folder, entry->name, data, &checked);
}

std::size_t finish_interrupted_writes(const fs::path& folder) {
    Fd dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!dir) return 0;
    std::vector<std::string> journals;
    {
        DIR* d = ::fdopendir(::dup(dir.fd));
        if (!d) return 0;
        while (const dirent* e = ::readdir(d))
            if (is_journal_name(e->d_name)) journals.emplace_back(e->d_name);
        ::closedir(d);
    }
    std::size_t finished = 0;
    for (const std::string& jname : journals) {
        Fd j(::openat(dir.fd, jname.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        if (!j) continue;
        // A writer still at work holds the lock; a journal it removed meanwhile has no link.
        if (::flock(j.fd, LOCK_EX | LOCK_NB) != 0) continue;
        struct stat st;
        if (::fstat(j.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink == 0) continue;
        const std::optional<JournalContent> content = read_journal(j.fd);
        if (content) {
            auto target = open_target(dir.fd, content->name);
            if (!target) continue;  // kept: the file cannot be written now
            if (target->created) {
                target->fd =
                    Fd(::openat(dir.fd, content->name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
                if (!target->fd || !write_all(target->fd.fd, content->data) || !fsync_ok(target->fd.fd)) continue;
                sync_folder(dir.fd);
            } else if (bool touched = false; !overwrite_in_place(target->fd.fd, content->data, touched)) {
                continue;
            }
            ++finished;
        }
        ::unlinkat(dir.fd, jname.c_str(), 0);
        sync_folder(dir.fd);
    }
    return finished;
}

Status replace_file(const fs::path& path, std::string_view data) {
    auto entry = open_entry(path, {}, false);
    if (!entry) return Error{entry.error()};
    const int dir = entry->folder.fd.fd;
    const std::string& name = entry->name;
    struct stat old;
    const bool exists = ::fstatat(dir, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode)) return os_error(EISDIR);
        if (S_ISREG(old.st_mode)) {
            // A file that may not be written is not replaced either.
            Fd probe(::openat(dir, name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            if (!probe) return os_error(errno);
        }
    }
    const std::string tmp = hidden_name(".tmp");
    Fd t(::openat(dir, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
    if (!t) return os_error(errno);
    if (exists && S_ISREG(old.st_mode)) {
        (void)::fchown(t.fd, old.st_uid, old.st_gid);
        (void)::fchmod(t.fd, old.st_mode & 07777);
    }
    if (!write_all(t.fd, data) || !fsync_ok(t.fd) || ::renameat(dir, tmp.c_str(), dir, name.c_str()) != 0) {
        const int err = errno;
        ::unlinkat(dir, tmp.c_str(), 0);
        return os_error(err);
    }
    sync_folder(dir);
    return ok_status();
}

}  // namespace qv
