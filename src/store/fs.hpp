#pragma once
// File-system helpers. Failures carry the operating system's error text.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "store/result.hpp"

namespace qv {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;
using TimePoint = Clock::time_point;

std::string os_error_text(int err);
Error os_error(int err);
Error os_error(const std::error_code& ec);

struct FileStamp;
// With `stamp`, also what identifies the file as it was read (store/file_stamp.hpp).
Result<std::string> read_file(const fs::path& path, FileStamp* stamp = nullptr);

// Writes `data` so that any failure leaves the old file as it was: the data go to
// a hidden sibling temporary file, are flushed to disk, and then overwrite the
// original in place (keeping its creation time); should that fail, the temporary
// file is renamed over the original. A missing file is created. The folder must exist.
Status write_file_safe(const fs::path& path, std::string_view data);

// Renames without ever replacing an existing file or folder.
Status rename_noreplace(const fs::path& from, const fs::path& to);

// Creates the folder and its parents; an existing folder is no error.
Status create_directories(const fs::path& path);

struct FileTimes {
    TimePoint modified;
    TimePoint created;  // birth time, or the modification time where there is none
};
Result<FileTimes> file_times(const fs::path& path);
Status set_modified_time(const fs::path& path, TimePoint t);

// True when anything exists at `path`, a dangling symbolic link included.
bool path_taken(const fs::path& path);

// The per-user configuration folder: $XDG_CONFIG_HOME when absolute, else
// $HOME/.config, plus "QuorvelWriter". None when neither can be had.
std::optional<fs::path> config_folder();

// Path text to path and back, always UTF-8.
fs::path path_from_utf8(std::string_view s);
std::string path_to_utf8(const fs::path& p);

// Component-wise equality; a trailing separator and "." components are ignored.
bool same_path(const fs::path& a, const fs::path& b);
// A text that two paths share exactly when same_path holds for them.
std::string same_path_key(const fs::path& p);

}  // namespace qv
