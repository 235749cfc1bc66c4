#pragma once
// An open vault: its folder, settings, notes and folders; opening and scanning
// it; the note, folder, tag and image operations that change its files.
//
// Every operation that changes files either completes or leaves the user's
// files as they were: a moved note is written at its new place before the old
// file goes, the record in memory changes only after that write succeeded, and
// renames never replace anything.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/fs.hpp"
#include "store/note.hpp"
#include "store/result.hpp"
#include "store/settings.hpp"
#include "store/vault_watch.hpp"

namespace qv {

// The message for a folder target that is invalid, already taken, or a place
// that the scan never lists.
inline constexpr std::string_view kInvalidFolderTarget = "Zielordner ungültig oder vorhanden";
inline constexpr std::string_view kInvalidImageData = "Ungültige Bilddaten";

// One note file found by the walk.
struct ScannedFile {
    fs::path path;
    bool in_trash = false;
    std::optional<TimePoint> modified;  // the file's last-write time, when its metadata could be read
};

// What a rescan changed in a vault's notes.
struct RescanChange {
    // Notes came, went, moved or took other paths: whatever was kept by a
    // note's index is to be looked up again.
    bool relisted = false;
    // Otherwise: the notes read again from their changed files, by index;
    // each took the place (and path) of the record it replaced.
    std::vector<std::size_t> reloaded;
    bool any() const { return relisted || !reloaded.empty(); }
};

// The scan's rule for a note in memory whose file it found: kept as it is
// (its file not read again) while it has unsaved changes, or when its
// `modified` equals the file's last-write time; otherwise read again.
bool scan_keeps_note(const Note& known, const std::optional<TimePoint>& file_modified);

// One node of the tag tree.
struct TagNode {
    std::string name;                // the node's own segment
    std::string path;                // the full tag path
    std::vector<TagNode> children;   // ordered by less_ignore_case of name
    std::size_t count = 0;           // active notes with this tag or one below it
    bool operator==(const TagNode&) const = default;
};

// What a change across several notes did: how many notes it changed, those
// whose file could not be written (they keep the change in memory, unsaved,
// for the autosave to try again), and the conflict copies its saves made of
// versions other programs had written meanwhile.
struct NoteChanges {
    struct Failure {
        fs::path path;
        std::string error;
    };
    std::size_t total = 0;
    std::vector<Failure> failed;
    std::vector<fs::path> conflict_copies;
    std::size_t written() const { return total - failed.size(); }
};

// "{n} Notizen" when every note was written, else "{n} von {m} Notizen"
// followed by the notes that were not written and why, their paths relative
// to `root`.
std::string note_changes_text(const NoteChanges& changes, const fs::path& root);
// Saves a note as part of such a change (inside the vault at `root`) and adds
// the conflict copy the save made, if any, to `changes`.
Status save_for_changes(Note& note, const fs::path& root, NoteChanges& changes);

struct Vault {
    fs::path root;                     // as given to open
    VaultSettings settings;
    SessionOverrides session_overrides;  // settings changed for this run only
    std::vector<Note> notes;           // walk order, then unsaved notes without a file
    std::vector<std::string> folders;  // "/"-separated, relative to root
    VaultWatch watch;                  // started by open; without it every rescan walks
    std::size_t full_scans = 0;        // walks done by rescan and rescan_full
    // Which notes lie at each path (by the hash of its same_path_key), built
    // when asked for after the list moved (its storage or length changed, or
    // `paths_changed` was raised) and kept in step by renames in place.
    struct PathIndex {
        const Note* data = nullptr;
        std::size_t size = 0;
        std::uint64_t generation = ~0ull;
        std::unordered_multimap<std::uint64_t, std::size_t> by_hash;
    };
    PathIndex path_index;
    std::uint64_t paths_changed = 0;  // raised by the operations that move notes or give them other paths
    // Notes whose files other programs moved or renamed, as scans found them:
    // the old and the new path. The app takes them to re-point what it shows.
    std::vector<std::pair<fs::path, fs::path>> moved_by_others;

    // --- open and scan ---
    // Finishes the writes that a kill or power cut interrupted (settings,
    // notes, images) before anything is read.
    static Result<Vault> open(const fs::path& root);
    // Writes `.quorvel/settings.json` (the stored values of session overrides).
    Status save_settings();
    // Rebuilds folders and notes from the disk; never fails. Returns at once
    // when the watcher vouches that nothing a walk would find has changed
    // since the last walk (settings and root included), or when only note
    // files changed and settle_changed_files settles them as a walk would.
    RescanChange rescan();
    // The same with the walk done in any case.
    RescanChange rescan_full();
    // The walk and the merge; at the open, the writes that a kill cut short
    // are finished in each folder listed, before any note is read.
    RescanChange scan(bool at_open);
    // What rescan does instead of a walk when, since the last walk, things
    // happened only to these note files (paths under the walked folders):
    // each file is checked against the note at it by the scan's own rule
    // (kept, or read again), a file that came is read, a note whose file has
    // gone leaves, and the notes at those files take their places in walk
    // order, as a walk would put them. None, with nothing changed, when only
    // a walk can tell (two notes at one file, an unsaved note whose file has
    // gone, a file gone while another came, which may be a move that
    // follow_moved_files follows, something there that is no plain file).
    std::optional<RescanChange> settle_changed_files(const std::vector<fs::path>& files);
    // After a walk: the notes `left` from memory whose paths it did not
    // find, and the notes at `read_now` (indices into `notes`) that it read
    // from their files. A note whose file another program moved is found by
    // the file's identity (device, inode, creation time) among those read:
    // the move is recorded, and a note with unsaved edits takes the place of
    // the copy read, at the new path (its pointer in `left` is cleared). A
    // note with unsaved edits whose file has gone forgets its file, so that
    // the next save writes it anew.
    void follow_moved_files(std::vector<Note*>& left, const std::vector<std::size_t>& read_now);
    std::string display_path(const fs::path& path) const;
    // The notes at `path` (same_path), in list order.
    std::vector<std::size_t> notes_at(const fs::path& path);
    // Note `index` took another path in place, leaving `old_path`.
    void note_path_moved(std::size_t index, const fs::path& old_path);

    // --- notes ---
    // folder: none for the default folder, "" for the root, else a folder text.
    // An error only when no free file name is left; a failed write leaves
    // the note unsaved, for the autosave to try again.
    Result<fs::path> create_note(const std::optional<std::string>& folder, const std::vector<std::string>& tags,
                                 std::string_view body);
    Status move_to_trash(std::size_t index);
    Result<fs::path> restore_from_trash(std::size_t index);
    Result<fs::path> move_note_to_folder(std::size_t index, std::string_view folder);
    void delete_note(std::size_t index);
    std::optional<fs::path> rename_note_to_title(std::size_t index);

    // --- folders ---
    Status create_folder(std::string_view folder);
    bool delete_folder(std::string_view folder);
    // The notes whose links the move rewrote, and those that could not be written.
    Result<NoteChanges> move_folder(std::string_view old_folder, std::string_view new_folder);

    // --- tags ---
    std::vector<TagNode> tag_tree() const;
    std::vector<std::string> all_tag_paths() const;
    NoteChanges rename_tag(std::string_view old_tag, std::string_view new_tag);
    void set_note_tags(std::size_t index, const std::vector<std::string>& tags);

    // --- images ---
    Result<fs::path> save_clipboard_image(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels);
    Result<fs::path> import_image_file(const fs::path& source);

    // --- places ---
    fs::path trash_folder() const { return root / ".trash"; }
    fs::path image_folder() const;
    // True when the folder (a sanitised path relative to root; empty for the
    // root) is one that the scan lists: no piece starts with ".", none is
    // "target" or "node_modules" or holds a control character, it is not in
    // the image folder, and no part of it that exists is a symbolic link.
    // Notes and folders may only go there.
    bool is_listed_folder(const fs::path& relative) const;
};

// The recursive walk of one folder: appends its note files and its folders
// (relative to `base`), depth first, entries in byte order of their names.
// Symbolic links and entries that are neither regular files nor folders are skipped.
// With a watcher, every folder entered is watched before it is listed. With
// `finish_writes`, a folder holding a journal has its interrupted writes
// finished (finish_interrupted_writes) and is listed again.
void walk_vault_dir(const fs::path& base, const fs::path& folder, std::vector<ScannedFile>& files,
                    std::vector<std::string>& folders, bool in_trash, std::string_view image_folder,
                    VaultWatch* watch = nullptr, bool finish_writes = false);

// A note file's name: lower-cased, it ends in ".md" or ".markdown".
bool is_note_file_name(std::string_view name);

// Normal components (names) joined with "/"; root, ".", ".." left out.
std::string path_to_slash_string(const fs::path& path);
std::optional<std::string> normal_component_text(const fs::path& component);

// A safe folder path inside the vault from user text: split at "/" and "\",
// pieces trimmed, empty, "." and ".." pieces dropped. Empty means the root.
fs::path sanitize_relative_path(std::string_view text);

// The first free path "stem.ext", "stem 1.ext", ... in the folder; anything
// existing there (a dangling link included) takes a name, except `allowed`.
// Gives up with an error after kUniqueNameTries names, and at once for a
// folder text with a NUL, which no file name can hold.
inline constexpr unsigned kUniqueNameTries = 10000;
Result<fs::path> unique_note_path(const fs::path& folder, std::string_view stem, std::string_view extension,
                          const std::optional<fs::path>& allowed = std::nullopt);

// True when `path` lies inside `folder` or is it (component by component).
bool path_within(const fs::path& path, const fs::path& folder);
// The rest of `path` after `folder` (empty for the folder itself), none when
// it does not lie inside.
std::optional<fs::path> relative_within(const fs::path& path, const fs::path& folder);

// --- tag lists ---
std::vector<std::string> remove_tag_from_list(const std::vector<std::string>& tags, std::string_view tag);
// The per-tag rule of a vault-wide rename: the renamed tag, or none when it is
// removed; `affected` is set when the tag was the old tag or below it.
std::optional<std::string> rename_tag_in_list(const std::string& tag, std::string_view old_tag,
                                              std::string_view new_tag, bool& affected);

}  // namespace qv
