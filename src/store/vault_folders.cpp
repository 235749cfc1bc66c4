// Creating, deleting and moving (or renaming) note folders, keeping the notes
// in memory, their relative links and the default folder in step with a move.
#include "store/links.hpp"
#include "store/outside_change.hpp"
#include "store/vault.hpp"

namespace qv {

Status Vault::create_folder(std::string_view folder) {
    const fs::path relative = sanitize_relative_path(folder);
    // A folder the scan never lists would never show up, and whatever went
    // into it would vanish from the vault.
    if (!is_listed_folder(relative)) return Error{std::string(kInvalidFolderTarget)};
    if (Status made = qv::create_directories(root / relative, root); !made) return made;
    rescan_full();
    return ok_status();
}

bool Vault::delete_folder(std::string_view folder) {
    const fs::path relative = sanitize_relative_path(folder);
    // rmdir removes only an empty folder, and never a symbolic link or a file.
    const bool removed = !relative.empty() && remove_empty_folder(root / relative, root).ok();
    rescan_full();
    return removed;
}

Result<NoteChanges> Vault::move_folder(std::string_view old_text, std::string_view new_text) {
    const fs::path old_relative = sanitize_relative_path(old_text);
    const fs::path new_relative = sanitize_relative_path(new_text);
    const fs::path old_folder = root / old_relative;
    const fs::path new_folder = root / new_relative;
    const Error refused{std::string(kInvalidFolderTarget)};
    if (old_relative.empty() || path_within(new_folder, old_folder) || path_taken(new_folder)) return refused;
    // Both ends must be folders the scan lists: a folder moved to a hidden
    // place (".trash/x", ".quorvel", the image folder, ...) would take its
    // notes out of sight, and one moved out of such a place would change what
    // the trash or the settings hold.
    if (!is_listed_folder(old_relative) || !is_listed_folder(new_relative)) return refused;

    NoteChanges changes;
    for (Note& n : notes)
        if (n.dirty) (void)save_for_changes(n, root, changes);

    if (Status made = qv::create_directories(new_folder.parent_path(), root); !made) return Error{made.error()};
    if (Status renamed = rename_noreplace(old_folder, new_folder, root); !renamed) return Error{renamed.error()};

    ++paths_changed;
    for (Note& n : notes) {
        auto rest = relative_within(n.path, old_folder);
        if (!rest) continue;
        const fs::path old_note_folder = n.path.parent_path();
        n.path = new_folder / *rest;
        // Links between the notes and files that moved along stay as they are.
        std::string body = rewrite_relative_links(n.body, old_note_folder, n.path.parent_path(), &old_folder);
        if (body == n.body) continue;
        keep_current_text_as_base(n);  // an outside change not yet seen is merged
        n.body = std::move(body);
        n.dirty = true;  // saved now; should that fail, the autosave tries again
        ++changes.total;
        if (Status saved = save_for_changes(n, root, changes); !saved) changes.failed.push_back({n.path, saved.error()});
    }

    if (settings.default_folder == old_text) {
        settings.default_folder = std::string(new_text);
        (void)save_settings();
    }
    rescan_full();
    return changes;
}

}  // namespace qv
