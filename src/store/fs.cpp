#include "store/fs.hpp"

#include "store/fd.hpp"
#include "store/file_stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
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

TimePoint time_of_ns(std::int64_t ns) {
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(ns)));
}

namespace {

TimePoint from_timespec(long long sec, long long nsec) { return time_of_ns(sec * 1000000000LL + nsec); }

FileTimes times_of(const struct statx& sx) {
    FileTimes t;
    t.modified = from_timespec(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    t.created = (sx.stx_mask & STATX_BTIME) ? from_timespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : t.modified;
    return t;
}

// Reads a regular file of at most `max_bytes` through one descriptor: open
// (a FIFO does not block it), one metadata read into `sx`, reads to the end.
Result<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes, struct statx& sx) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (f.fd < 0) return os_error(errno);
    if (::statx(f.fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return os_error(errno);
    if (!S_ISREG(sx.stx_mode)) return os_error(S_ISDIR(sx.stx_mode) ? EISDIR : EINVAL);
    if (sx.stx_size > max_bytes) return os_error(EFBIG);
    std::string out;
    if (const int err = read_all(f.fd, out, max_bytes, static_cast<std::size_t>(sx.stx_size))) return os_error(err);
    return out;
}

}  // namespace

Result<std::string> read_file(const fs::path& path, FileStamp* stamp) {
    struct statx sx;
    Result<std::string> text = read_regular_file(path, SIZE_MAX, sx);
    if (text && stamp) *stamp = stamp_of(sx, path);
    return text;
}

Result<std::string> read_small_regular_file(const fs::path& path, std::size_t max_bytes) {
    struct statx sx;
    return read_regular_file(path, max_bytes, sx);
}

Result<FileTimes> file_times(const fs::path& path) {
    struct statx sx;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MTIME | STATX_BTIME, &sx) != 0) return os_error(errno);
    return times_of(sx);
}

Result<FileContent> read_file_with_times(const fs::path& path, FileStamp* stamp) {
    struct statx sx;
    Result<std::string> text = read_regular_file(path, SIZE_MAX, sx);
    if (!text) return Error{text.error()};
    if (stamp) *stamp = stamp_of(sx, path);
    return FileContent{std::move(*text), times_of(sx)};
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
