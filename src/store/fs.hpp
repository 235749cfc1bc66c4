#pragma once
// File-system helpers. Failures carry the operating system's error text.
#include <chrono>
#include <cstdint>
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

// Writes `data` so that a kill or a power cut at any moment leaves the old or
// the new complete content, and any failure the old content. An existing file
// is overwritten in place, so that it keeps its identity (hard links, mode,
// owner, creation time), but only once a complete copy of the new content is
// durable in a hidden journal file beside it, which `finish_interrupted_writes`
// replays should the write be cut short. A missing file is created the same
// way. A file that may not be written (its mode, an immutable flag, a
// read-only file system) fails with the system's error and stays as it is.
// The folder must exist. With `within` (a vault's root), the folders below it
// on the way to `path` are opened without following symbolic links: a link
// there, or a path outside it, fails and nothing is written.
Status write_file_safe(const fs::path& path, std::string_view data, const fs::path& within = {});

// Finishes the writes into `folder` (not below it) that a kill or power cut
// interrupted: each complete journal is written into its file and removed, an
// incomplete one only removed. Journals of writes still going on are left
// alone. Returns how many files were completed. Called before anything reads
// the folder's files.
std::size_t finish_interrupted_writes(const fs::path& folder);
// Whether a folder entry is the name of such a journal.
bool is_journal_name(std::string_view name);

// Replaces the file whole by renaming a complete, durable copy over it: for
// files whose identity does not matter (exports, screenshots). Keeps the mode
// and, where the system allows, the owner; a file that may not be written is
// not replaced.
Status replace_file(const fs::path& path, std::string_view data);

// Reads a small settings file: only a regular file of at most `max_bytes`,
// and never blocks (a FIFO, a device or a larger file fail).
Result<std::string> read_small_regular_file(const fs::path& path, std::size_t max_bytes);

// Renames without ever replacing an existing file or folder, and makes the
// rename durable. `within` as for write_file_safe, for both ends.
Status rename_noreplace(const fs::path& from, const fs::path& to, const fs::path& within = {});

// Removes a file (never a folder or what a link points to) and makes that durable.
Status remove_file(const fs::path& path, const fs::path& within = {});
// Removes an empty folder (never a link) and makes that durable.
Status remove_empty_folder(const fs::path& path, const fs::path& within = {});

// Creates the folder and its parents, each made durable in its parent; an
// existing folder is no error. `within` as for write_file_safe.
Status create_directories(const fs::path& path, const fs::path& within = {});

// The message for a symbolic link met on the way to a file inside a vault.
std::string link_in_vault_message(std::string_view where);

struct FileTimes {
    TimePoint modified;
    TimePoint created;  // birth time, or the modification time where there is none
};
Result<FileTimes> file_times(const fs::path& path);
// A file time given as nanoseconds since the epoch.
TimePoint time_of_ns(std::int64_t ns);

// A regular file's content and times, read through one descriptor (open,
// one metadata read, reads to the end, close).
struct FileContent {
    std::string text;
    FileTimes times;
};
// With `stamp`, also what identifies the file as it was read (store/file_stamp.hpp).
Result<FileContent> read_file_with_times(const fs::path& path, FileStamp* stamp = nullptr);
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
