/*
 * Turns statx results into stamps and compares them. stamp_of_fd and stamp_at differ only in how
 * they reach the file; both pass the result to stamp_of, which leaves content_hash at 0. A caller
 * that has the contents at hand therefore runs vouch_for_content on the stamp afterwards. The
 * comparisons look at neither content_hash nor path_hash.
 */
#include "store/file_stamp.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "store/hash.hpp"

namespace qv {

namespace {

constexpr unsigned kWanted = STATX_BASIC_STATS | STATX_BTIME;

std::int64_t ns_of(const struct statx_timestamp& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

}  // namespace

FileStamp stamp_of(const struct ::statx& st, const fs::path& path) {
    FileStamp s;
    // The creation time counts as 0 where statx did not report one, so the identity then rests on
    // device and inode alone.
    const std::uint64_t which[3] = {(static_cast<std::uint64_t>(st.stx_dev_major) << 32) | st.stx_dev_minor,
                                    st.stx_ino,
                                    (st.stx_mask & STATX_BTIME) ? static_cast<std::uint64_t>(ns_of(st.stx_btime)) : 0};
    Fnv1a h;
    h.mix(which, sizeof which);
    s.identity = h.value;
    s.size = static_cast<std::int64_t>(st.stx_size);
    s.modified_ns = ns_of(st.stx_mtime);
    s.path_hash = path_hash(path);
    s.mode = st.stx_mode;
    return s;
}

bool stamp_of_fd(int fd, const fs::path& path, FileStamp& stamp) {
    struct ::statx st;
    // With AT_EMPTY_PATH the empty name means the descriptor itself; `path` only feeds the path
    // hash.
    if (::statx(fd, "", AT_EMPTY_PATH, kWanted, &st) != 0) return false;
    stamp = stamp_of(st, path);
    return true;
}

bool stamp_at(const fs::path& path, FileStamp& stamp) {
    struct ::statx st;
    if (::statx(AT_FDCWD, path.c_str(), 0, kWanted, &st) != 0) return false;
    stamp = stamp_of(st, path);
    return true;
}

std::uint32_t path_hash(const fs::path& path) {
    const std::string key = same_path_key(path);
    Fnv1a h;
    h.mix(key.data(), key.size());
    // Folds the upper half into the lower, so that all 64 bits count.
    return static_cast<std::uint32_t>(h.value ^ (h.value >> 32));
}

std::uint64_t content_hash(std::string_view content) {
    Fnv1a h;
    h.mix(content.data(), content.size());
    // 0 means "no hash" in a stamp, so a computed 0 becomes 1.
    return h.value ? h.value : 1;
}

// Two unknown stamps share the identity 0, so both must be known before the identities are
// compared.
bool same_file(const FileStamp& a, const FileStamp& b) { return a.known() && b.known() && a.identity == b.identity; }

bool same_metadata(const FileStamp& a, const FileStamp& b) {
    return same_file(a, b) && a.size == b.size && a.modified_ns == b.modified_ns;
}

void vouch_for_content(FileStamp& stamp, std::string_view content, TimePoint now) {
    const std::int64_t now_ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    // A file changed 1.5 s before `now` gets a hash, one changed exactly 2 s before gets 0. A time
    // ahead of `now` gives a negative difference and is hashed too.
    stamp.content_hash = now_ns - stamp.modified_ns < 2'000'000'000LL ? content_hash(content) : 0;
}

}  // namespace qv
