// Operations on one note's file: creating it, trashing and restoring it,
// moving it to another folder, deleting it and renaming it after its title.
// A note that changes place is written at the new place first; the record in
// memory takes the new path only after that write succeeded, and the old file
// is removed last.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "store/links.hpp"
#include "store/text.hpp"
#include "store/timefmt.hpp"
#include "store/vault.hpp"

namespace qv {

namespace {

fs::path folder_of(const fs::path& note_path, const fs::path& root) {
    const fs::path parent = note_path.parent_path();
    return parent.empty() ? root : parent;
}

// The stem for a note's new file; a note whose name has no stem would
// otherwise become a hidden ".md" file that no scan lists.
std::string stem_for_move(const Note& note) {
    std::string stem = note.file_stem();
    if (stem.empty() || stem.front() == '.') stem = file_stem_for_title(stem);
    return stem;
}

// Removes a note's old file. Should that fail, the file stays behind with no
// note for it in memory and nothing on disk telling of it: the next rescan
// walks to find it again.
void remove_old_file(Vault& vault, const fs::path& file) {
    if (Status removed = remove_file(file, vault.root); !removed && path_taken(file)) vault.watch.force_walk();
}

// The last step of a move: the note is at its new place, and the old file
// goes. When it cannot go, the new copy goes again, so that the note is not
// there twice, and the failure is returned.
Status finish_move(Vault& vault, const fs::path& old_file, const fs::path& new_file) {
    Status removed = remove_file(old_file, vault.root);
    if (removed || !path_taken(old_file)) return ok_status();
    if (Status undone = remove_file(new_file, vault.root); !undone) {
        vault.watch.force_walk();
        return Error{"Alte Datei nicht entfernt: " + removed.error() + "; die Notiz liegt nun doppelt vor"};
    }
    return Error{"Alte Datei nicht entfernt: " + removed.error()};
}

// True for one or more ASCII digits with an optional leading "+", at most 4294967295.
bool reads_as_u32(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    std::uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

Result<fs::path> Vault::create_note(const std::optional<std::string>& folder, const std::vector<std::string>& tags,
                                    std::string_view body) {
    fs::path relative;
    if (!folder)
        relative = sanitize_relative_path(settings.default_folder);
    else if (!folder->empty())
        relative = sanitize_relative_path(*folder);
    // A note created where the scan never looks would vanish at the next scan
    // (or, under ".trash", count as trashed): such folders give the default
    // folder, and that the root when it too is such a place.
    if (!is_listed_folder(relative)) {
        relative = sanitize_relative_path(settings.default_folder);
        if (!is_listed_folder(relative)) relative.clear();
    }
    const fs::path target = relative.empty() ? root : root / relative;
    (void)qv::create_directories(target, root);

    std::string_view first_line = body.substr(0, body.find('\n'));
    if (!first_line.empty() && first_line.back() == '\r') first_line.remove_suffix(1);
    std::string title = "Unbenannt";
    if (starts_with(first_line, "# ")) {
        const std::string_view rest = trim(first_line.substr(2));
        if (!rest.empty()) title = std::string(rest);
    }
    const Result<fs::path> free_path = unique_note_path(target, file_stem_for_title(title), "md");
    if (!free_path) return Error{free_path.error()};
    const fs::path path = *free_path;

    const TimePoint now = Clock::now();
    Note note = Note::parse(path, body, now, now, false);
    if (!tags.empty()) frontmatter_set_tags(note.frontmatter, tags);
    if (settings.add_created_date)
        frontmatter_set(note.frontmatter, "created", FrontmatterValue::text(format_local(now, "%Y-%m-%d %H:%M")));
    bool has_tags = false;
    for (const auto& e : note.frontmatter)
        if (equals_ignore_ascii_case(e.key, "tags")) has_tags = true;
    if (!has_tags) note.frontmatter.insert(note.frontmatter.begin(), FrontmatterEntry{"tags", FrontmatterValue::list({})});
    // Unsaved until the write succeeds, so that a failed first write is retried
    // by the autosave instead of the note vanishing at the next scan.
    note.dirty = true;
    (void)note.save(root);
    notes.push_back(std::move(note));
    ++paths_changed;
    return path;
}

Status Vault::move_to_trash(std::size_t index) {
    Note& note = notes[index];
    const fs::path trash = trash_folder();
    // Already in the trash: trashing again would only lose where it came from.
    if (note.in_trash || path_within(note.path, trash)) return ok_status();
    if (Status made = qv::create_directories(trash, root); !made) return made;

    const fs::path old_folder = folder_of(note.path, root);
    std::string origin;
    if (auto rest = relative_within(note.path.parent_path(), root)) origin = path_to_slash_string(*rest);

    Note moved = note;
    Result<fs::path> free_path = unique_note_path(trash, stem_for_move(note), "md");
    if (!free_path) return Error{free_path.error()};
    moved.path = std::move(*free_path);
    moved.body = rewrite_relative_links(note.body, old_folder, trash);
    frontmatter_set(moved.frontmatter, "trashed_from", FrontmatterValue::text(origin));
    moved.in_trash = true;
    if (Status saved = moved.save(root); !saved) return saved;
    if (Status finished = finish_move(*this, note.path, moved.path); !finished) return finished;
    note = std::move(moved);
    ++paths_changed;
    return ok_status();
}

Result<fs::path> Vault::restore_from_trash(std::size_t index) {
    const Note& note = notes[index];
    std::string target = frontmatter_get(note.frontmatter, "trashed_from").value_or(settings.default_folder);
    // An origin the scan never lists (inside ".trash", a hidden folder, the
    // image folder, ...) would make the note vanish again: use the default
    // folder, and the root when that is such a place too.
    if (!is_listed_folder(sanitize_relative_path(target))) {
        target = settings.default_folder;
        if (!is_listed_folder(sanitize_relative_path(target))) target.clear();
    }
    Note restored = note;
    frontmatter_remove(restored.frontmatter, "trashed_from");
    const fs::path folder = target.empty() ? root : root / sanitize_relative_path(target);
    if (Status made = qv::create_directories(folder, root); !made) return Error{made.error()};

    const fs::path old_folder = folder_of(note.path, root);
    if (same_path(old_folder, folder)) {
        // Cannot happen for a note that lies in the trash; keep the file as it is.
        return note.path;
    }
    Result<fs::path> free_path = unique_note_path(folder, stem_for_move(note), "md");
    if (!free_path) return Error{free_path.error()};
    restored.path = std::move(*free_path);
    restored.body = rewrite_relative_links(note.body, old_folder, folder);
    restored.in_trash = false;
    if (Status saved = restored.save(root); !saved) return Error{saved.error()};
    if (Status finished = finish_move(*this, note.path, restored.path); !finished) return Error{finished.error()};
    notes[index] = std::move(restored);
    ++paths_changed;
    return notes[index].path;
}

Result<fs::path> Vault::move_note_to_folder(std::size_t index, std::string_view folder_text) {
    const fs::path relative = folder_text.empty() ? fs::path() : sanitize_relative_path(folder_text);
    if (!is_listed_folder(relative)) return Error{std::string(kInvalidFolderTarget)};
    const fs::path folder = relative.empty() ? root : root / relative;
    if (Status made = qv::create_directories(folder, root); !made) return Error{made.error()};

    const Note& note = notes[index];
    const fs::path old_folder = folder_of(note.path, root);
    if (same_path(old_folder, folder)) return note.path;

    Note moved = note;
    Result<fs::path> free_path = unique_note_path(folder, stem_for_move(note), "md");
    if (!free_path) return Error{free_path.error()};
    moved.path = std::move(*free_path);
    moved.body = rewrite_relative_links(note.body, old_folder, folder);
    moved.in_trash = false;
    if (Status saved = moved.save(root); !saved) return Error{saved.error()};
    if (Status finished = finish_move(*this, note.path, moved.path); !finished) return Error{finished.error()};
    notes[index] = std::move(moved);
    ++paths_changed;
    return notes[index].path;
}

void Vault::delete_note(std::size_t index) {
    remove_old_file(*this, notes[index].path);
    notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(index));
    ++paths_changed;
}

std::optional<fs::path> Vault::rename_note_to_title(std::size_t index) {
    Note& note = notes[index];
    if (!settings.auto_rename_files || note.in_trash) return std::nullopt;
    std::optional<std::string> title = note.first_heading();
    if (!title) title = frontmatter_get(note.frontmatter, "title");
    if (!title) return std::nullopt;

    const std::string stem = file_stem_for_title(*title);
    const std::string current = note.file_stem();
    if (stem == current) return std::nullopt;
    if (starts_with(current, stem) && reads_as_u32(trim(std::string_view(current).substr(stem.size()))))
        return std::nullopt;
    const fs::path parent = note.path.parent_path();
    if (parent.empty()) return std::nullopt;

    const Result<fs::path> free_path = unique_note_path(parent, stem, "md", note.path);
    if (!free_path) return std::nullopt;
    const fs::path target = *free_path;
    if (same_path(target, note.path)) return std::nullopt;
    if (!rename_noreplace(note.path, target, root)) return std::nullopt;
    const fs::path old_path = note.path;
    note.path = target;
    note_path_moved(index, old_path);
    return target;
}

}  // namespace qv
