#include "store/fs.hpp"

#include "store/file_stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string_view>
#include <vector>

namespace qv {

std::string os_error_text(int err) {
    char buf[256];
    // GNU strerror_r returns the message pointer.
    const char* msg = strerror_r(err, buf, sizeof buf);
    return std::string(msg) + " (os error " + std::to_string(err) + ")";
}

Error os_error(int err) { return Error{os_error_text(err)}; }
Error os_error(const std::error_code& ec) {
    if (ec.category() == std::system_category() || ec.category() == std::generic_category())
        return os_error(ec.value());
    return Error{ec.message()};
}

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
};

bool write_all(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void sync_folder(const fs::path& folder) {
    const int d = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (d >= 0) {
        ::fsync(d);
        ::close(d);
    }
}

fs::path temporary_sibling(const fs::path& path) {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    char name[40];
    // Hidden and not ending in ".md", so no scan lists it; of fixed length, so a
    // file whose own name is near the system's limit can still be written.
    std::snprintf(name, sizeof name, ".quorvel-%016llx.tmp", static_cast<unsigned long long>(rng()));
    return path.parent_path() / name;
}

}  // namespace

Result<std::string> read_file(const fs::path& path, FileStamp* stamp) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (f.fd < 0) return os_error(errno);
    struct stat st;
    if (::fstat(f.fd, &st) != 0) return os_error(errno);
    if (S_ISDIR(st.st_mode)) return os_error(EISDIR);
    if (stamp && !stamp_of_fd(f.fd, path, *stamp)) return os_error(errno);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

Status write_file_safe(const fs::path& path, std::string_view data) {
    const fs::path tmp = temporary_sibling(path);
    {
        Fd t(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (t.fd < 0) return os_error(errno);
        if (!write_all(t.fd, data) || ::fsync(t.fd) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return os_error(err);
        }
    }
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        // A new file: the temporary file becomes it.
        if (errno != ENOENT) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return os_error(err);
        }
        if (::rename(tmp.c_str(), path.c_str()) != 0) {
            const int err = errno;
            ::unlink(tmp.c_str());
            return os_error(err);
        }
        sync_folder(path.parent_path());
        return ok_status();
    }
    if (!S_ISREG(st.st_mode)) {
        ::unlink(tmp.c_str());
        return os_error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    // Overwrite in place, which keeps the file's identity and creation time.
    bool in_place = false;
    {
        Fd o(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
        if (o.fd >= 0) {
            in_place = ::ftruncate(o.fd, 0) == 0 && write_all(o.fd, data) && ::fsync(o.fd) == 0;
        }
    }
    if (in_place) {
        ::unlink(tmp.c_str());
        return ok_status();
    }
    // The original may be damaged now; the complete copy replaces it.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        return os_error(err);
    }
    sync_folder(path.parent_path());
    return ok_status();
}

Status rename_noreplace(const fs::path& from, const fs::path& to) {
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u /* RENAME_NOREPLACE */) != 0)
        return os_error(errno);
    return ok_status();
}

Status create_directories(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return os_error(ec);
    if (!fs::is_directory(path, ec)) return os_error(ENOTDIR);
    return ok_status();
}

namespace {
TimePoint from_timespec(long long sec, long long nsec) {
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(sec) +
                                                                std::chrono::nanoseconds(nsec)));
}
}  // namespace

Result<FileTimes> file_times(const fs::path& path) {
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &sx) != 0) return os_error(errno);
    FileTimes t;
    t.modified = from_timespec(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    t.created = (sx.stx_mask & STATX_BTIME) ? from_timespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : t.modified;
    return t;
}

Status set_modified_time(const fs::path& path, TimePoint t) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    long long sec = ns / 1000000000LL, rem = ns % 1000000000LL;
    if (rem < 0) {
        rem += 1000000000LL;
        --sec;
    }
    times[1].tv_sec = static_cast<time_t>(sec);
    times[1].tv_nsec = static_cast<long>(rem);
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return os_error(errno);
    return ok_status();
}

bool path_taken(const fs::path& path) {
    std::error_code ec;
    const auto st = fs::symlink_status(path, ec);
    if (ec) return ec.value() != ENOENT && ec.value() != ENOTDIR;
    return st.type() != fs::file_type::not_found;
}

std::optional<fs::path> config_folder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return fs::path(xdg) / "QuorvelWriter";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return fs::path(home) / ".config" / "QuorvelWriter";
    return std::nullopt;
}

fs::path path_from_utf8(std::string_view s) { return fs::path(std::string(s)); }
std::string path_to_utf8(const fs::path& p) { return p.string(); }

namespace {

// The components of a path as its iteration yields them, empty and "." ones
// left out, taken from the back: the root "/" of an absolute path is left to
// the caller.
struct BackwardComponents {
    std::string_view text;
    std::size_t end;

    // The next component towards the front, empty when none is left.
    std::string_view next() {
        while (end > 0) {
            while (end > 0 && text[end - 1] == '/') --end;
            std::size_t start = end;
            while (start > 0 && text[start - 1] != '/') --start;
            const std::string_view part = text.substr(start, end - start);
            end = start;
            if (!part.empty() && part != ".") return part;
        }
        return {};
    }
};

// The root component: a path made only of slashes is one component of its
// own (so "/" and "//" differ); any other absolute path starts with "/".
std::string_view root_of(std::string_view s) {
    if (s.empty() || s.front() != '/') return {};
    if (s.find_first_not_of('/') == std::string_view::npos) return s;
    return s.substr(0, 1);
}

}  // namespace

// Compares without building the component lists: this runs for every note on
// every lookup by path, and two different note paths mostly differ in their
// file names, which are compared first.
bool same_path(const fs::path& a, const fs::path& b) {
    const std::string_view x = a.native(), y = b.native();
    if (x == y) return true;
    if (root_of(x) != root_of(y)) return false;
    BackwardComponents bx{x, x.size()}, by{y, y.size()};
    for (;;) {
        const std::string_view cx = bx.next(), cy = by.next();
        if (cx != cy) return false;
        if (cx.empty()) return true;
    }
}

std::string same_path_key(const fs::path& p) {
    const std::string_view x = p.native();
    std::vector<std::string_view> parts;
    BackwardComponents walk{x, x.size()};
    for (std::string_view c = walk.next(); !c.empty(); c = walk.next()) parts.push_back(c);
    std::string key(root_of(x));
    for (std::size_t k = parts.size(); k-- > 0;) {
        key += parts[k];
        if (k) key += '/';
    }
    return key;
}

}  // namespace qv
