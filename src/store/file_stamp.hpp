#pragma once
// What a file was when the app last read or wrote it, kept so that a later
// look tells whether it is still that file with those contents: which file
// (device, inode and creation time), its size, its modification time and the
// path it was taken at. A file changed moments before its stamp was taken
// cannot be vouched for by its time (another change within the same clock
// tick keeps it): such a stamp also holds a hash of the contents. Kept with
// every note, so it is small.
#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "store/fs.hpp"

namespace qv {

struct FileStamp {
    std::uint64_t identity = 0;  // device, inode and creation time, hashed
    std::int64_t size = -1;      // -1: no stamp (nothing read or written yet)
    std::int64_t modified_ns = 0;
    std::uint64_t content_hash = 0;  // 0: the time vouches for the contents
    std::uint32_t path_hash = 0;     // of the path it was taken at
    std::uint32_t mode = 0;          // type and permission bits (st_mode)

    bool known() const { return size >= 0; }
    bool hashed() const { return content_hash != 0; }
    bool regular() const { return S_ISREG(mode); }
    bool folder() const { return S_ISDIR(mode); }
};

// From statx with at least STATX_BASIC_STATS | STATX_BTIME asked for.
FileStamp stamp_of(const struct ::statx& st, const fs::path& path);
// statx of an open file; false (errno set) when it fails.
bool stamp_of_fd(int fd, const fs::path& path, FileStamp& stamp);
// The stamp of the file at `path` now (following links, as reading does);
// false with errno set when it fails.
bool stamp_at(const fs::path& path, FileStamp& stamp);
std::uint32_t path_hash(const fs::path& path);
// Never 0.
std::uint64_t content_hash(std::string_view content);
// The same file: device and inode, and the creation time where there is one
// (an inode number may be given again to a new file).
bool same_file(const FileStamp& a, const FileStamp& b);
// The same file with the same size and modification time.
bool same_metadata(const FileStamp& a, const FileStamp& b);
// After `content` was read from or written to the stamped file: keeps its
// hash when the file's time lies less than two seconds before `now` (or after it).
void vouch_for_content(FileStamp& stamp, std::string_view content, TimePoint now);

}  // namespace qv
