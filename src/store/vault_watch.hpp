#pragma once
// Watching the folders of an open vault for changes made by anyone, so that
// the periodic rescan can skip its walk while nothing that a walk would see
// has changed.
//
// The watch set follows the walk: every folder the walk enters is watched
// before it is listed (so whatever changes in it after the listing is
// reported), and after the walk the watches of folders it no longer entered
// are dropped. Anything the watcher cannot vouch for (no inotify, a watch
// that could not be added, a lost event queue, a folder that could not be
// listed) makes `news` ask for a walk until a complete walk was done.
//
// Events on note files are told by path, so that the vault can check those
// files against the notes in memory instead of walking (the app's own saves
// and renames come back as such events); every other relevant event (a
// folder, the watched folder itself) asks for a walk.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/fs.hpp"

namespace qv {

struct WatchOptions {
    bool use_inotify = true;  // false: behave as if inotify could not be had
    // At most this many folders are watched; one more fails as when the
    // system's limit of watches is reached.
    std::size_t max_watches = std::numeric_limits<std::size_t>::max();
};

class VaultWatch {
public:
    // No watcher: `news` always asks for a walk.
    VaultWatch() = default;
    // A watcher on inotify; without one (it could not be had, or the options
    // say so) the result is like the default.
    static VaultWatch start(const WatchOptions& options = {});

    VaultWatch(VaultWatch&& other) noexcept;
    VaultWatch& operator=(VaultWatch&& other) noexcept;
    VaultWatch(const VaultWatch&) = delete;
    VaultWatch& operator=(const VaultWatch&) = delete;
    ~VaultWatch();

    bool active() const { return fd_ >= 0; }
    std::size_t watched_folders() const { return watches_.size(); }

    // Reads the pending events without blocking. None when only a walk of
    // `root` with this image folder text can tell what changed since the last
    // complete walk: a relevant event other than on a note file arrived since,
    // the queue overflowed, too many files changed, the last walk was
    // incomplete or was of another root or image folder, `force_walk` was
    // called, or there is no watcher. Otherwise the note files (paths under
    // the watched folders) on which anything happened since the last walk or
    // `settle`; none at all when nothing a walk would see changed.
    std::optional<std::vector<fs::path>> news(const fs::path& root, std::string_view image_folder);
    // The files that `news` gave were found to be as the notes in memory
    // have them: they are no news any more.
    void settle() { touched_.clear(); }
    // Something changed that no event tells of: the next `news` asks for a walk.
    void force_walk() { pending_ = true; }

    // --- called by the walk ---
    // Before a walk: takes the pending events as seen.
    void begin_scan(const fs::path& root, std::string_view image_folder);
    // Before a folder is listed: watches it. `relative` is its "/" text under
    // the walk's base, `in_trash` whether it is the trash or inside it.
    // Returns 0, or the error number when no watch could be added.
    int add_folder(const fs::path& folder, std::string relative, bool in_trash);
    // After the listing: `add_error` as add_folder returned it, `list_error`
    // the listing's error number (0 when it succeeded). `vault_root` tells the
    // vault's root folder, whose changes no watch on a parent reports.
    void folder_listed(int add_error, int list_error, bool vault_root);
    // An entry of a listed folder whose metadata could not be read.
    void entry_unreadable(int error);
    // After the walk: drops the watches of folders the walk did not enter.
    void end_scan();

private:
    enum class Kind { ignored, file, walk };
    struct Watched {
        fs::path folder;  // as the walk gave it
        std::string relative;
        bool in_trash = false;
        bool seen = false;    // entered by the current walk
        bool shared = false;  // entered under two paths: every event counts
    };

    void drain();
    Kind kind_of(const Watched& w, std::uint32_t mask, std::string_view name) const;
    void touch(const Watched& w, std::string_view name);

    int fd_ = -1;
    std::size_t max_watches_ = std::numeric_limits<std::size_t>::max();
    std::unordered_map<int, Watched> watches_;
    std::size_t entered_ = 0;  // folders watched by the current walk
    bool pending_ = false;    // since the last walk began: an event that only a walk can settle
    std::vector<fs::path> touched_;  // note files with events since the last walk or settle
    bool complete_ = false;   // the last walk was watched from end to end
    fs::path scanned_root_;
    std::string scanned_image_;
};

}  // namespace qv
