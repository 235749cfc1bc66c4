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

namespace {

// Only regular files are read, and a FIFO does not block the open.
Result<std::string> read_regular_file(const fs::path& path, std::size_t max_bytes, FileStamp* stamp = nullptr) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (f.fd < 0) return os_error(errno);
    struct stat st;
    if (::fstat(f.fd, &st) != 0) return os_error(errno);
    if (!S_ISREG(st.st_mode)) return os_error(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    if (static_cast<std::uint64_t>(st.st_size) > max_bytes) return os_error(EFBIG);
    if (stamp && !stamp_of_fd(f.fd, path, *stamp)) return os_error(errno);
    std::string out;
    if (st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    if (const int err = read_all(f.fd, out, max_bytes)) return os_error(err);
    return out;
}

}  // namespace

Result<std::string> read_file(const fs::path& path, FileStamp* stamp) { return read_regular_file(path, SIZE_MAX, stamp); }

Result<std::string> read_small_regular_file(const fs::path& path, std::size_t max_bytes) {
    return read_regular_file(path, max_bytes);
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

Result<FileContent> read_file_with_times(const fs::path& path, FileStamp* stamp) {
    Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (f.fd < 0) return os_error(errno);
    struct statx sx;
    if (::statx(f.fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return os_error(errno);
    if (!S_ISREG(sx.stx_mode)) return os_error(S_ISDIR(sx.stx_mode) ? EISDIR : EINVAL);
    if (stamp) *stamp = stamp_of(sx, path);
    FileContent out;
    out.times.modified = from_timespec(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    out.times.created =
        (sx.stx_mask & STATX_BTIME) ? from_timespec(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec) : out.times.modified;
    // Read straight into the text. A read that stops short exactly at the
    // size the metadata gave is the end; anything else reads on until a read
    // gives nothing, so a file that grows meanwhile is read whole.
    const std::size_t size = static_cast<std::size_t>(sx.stx_size);
    std::string& text = out.text;
    text.resize(size + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == text.size()) text.resize(text.size() * 2 + 4096);
        const std::size_t want = text.size() - got;
        const ssize_t n = ::read(f.fd, text.data() + got, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error(errno);
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (static_cast<std::size_t>(n) < want && got == size) break;
    }
    text.resize(got);
    return out;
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
