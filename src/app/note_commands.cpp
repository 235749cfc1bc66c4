/*
 * Carries out the commands on single notes by turning a path into an index, changing the vault and
 * then bringing editor and status line in step. The path is what identifies a note; an index is
 * used right after its lookup. When the open note is trashed or deleted, close_editor moves the
 * editor on to another one.
 */
#include "app/note_commands.hpp"

#include "app/app.hpp"

namespace qv {

namespace {

bool is_open(const App& app, const std::filesystem::path& path) {
    return app.editor.open_note_path && same_path(*app.editor.open_note_path, path);
}

// The open note went away: nothing of it is saved, the first visible note opens.
void close_editor(App& app) {
    // Cleared before the next note is selected, so the one that went away no longer counts as open
    // by then.
    app.editor.open_note_path.reset();
    app.select_first_visible();
}

}  // namespace

std::vector<std::filesystem::path> trashed_note_paths(const std::vector<Note>& notes) {
    std::vector<std::filesystem::path> out;
    for (const Note& n : notes)
        if (n.in_trash) out.push_back(n.path);
    return out;
}

void trash_note(App& app, const std::filesystem::path& path) {
    const auto i = app.note_index(path);
    if (!i) return;
    // Asked before the move, so the answer does not depend on what moving does to the note's path.
    const bool open = is_open(app, path);
    // A failed move returns early and leaves the editor on its note.
    if (Status moved = app.vault->move_to_trash(*i); !moved) {
        app.set_status("Fehler: " + moved.error());
        return;
    }
    app.set_status("In den Papierkorb verschoben");
    if (open) close_editor(app);
}

void restore_note(App& app, const std::filesystem::path& path) {
    const auto i = app.note_index(path);
    if (!i) return;
    auto restored = app.vault->restore_from_trash(*i);
    if (!restored) {
        app.set_status("Fehler: " + restored.error());
        return;
    }
    app.set_status("Notiz wiederhergestellt");
    // Restoring yields the path the note has now, which may differ from the old one, so both are
    // passed on.
    app.replace_note_path(path, *restored);
}

void delete_note_permanently(App& app, const std::filesystem::path& path) {
    const auto i = app.note_index(path);
    if (!i) return;
    app.vault->delete_note(*i);
    if (is_open(app, path)) close_editor(app);
    app.set_status("Endgültig gelöscht");
}

void empty_trash(App& app) {
    if (!app.vault) return;
    // The paths are copied first because the loop deletes from the very list they come from.
    const std::vector<std::filesystem::path> paths = trashed_note_paths(app.vault->notes);
    bool open_gone = false;
    for (const auto& p : paths) {
        if (is_open(app, p)) open_gone = true;
        // Looked up anew for each path, since an earlier deletion may have shifted the indexes.
        if (auto i = app.note_index(p)) app.vault->delete_note(*i);
    }
    // Done after the loop, so the next note is chosen once, when all trashed notes have been
    // handled.
    if (open_gone) close_editor(app);
    app.set_status(std::to_string(paths.size()) + " Notizen endgültig gelöscht");
}

void toggle_flag(App& app, const std::filesystem::path& path, std::string_view key) {
    const auto i = app.note_index(path);
    if (!i) return;
    Note& n = app.vault->notes[*i];
    const bool was = frontmatter_bool(n.frontmatter, key);
    // Switching off removes the key rather than writing "false", so on and off again leaves no
    // entry behind.
    if (was) {
        frontmatter_remove(n.frontmatter, key);
    } else {
        frontmatter_set(n.frontmatter, key, FrontmatterValue::text("true"));
    }
    // A failed save keeps the note unsaved, so the autosave writes the flag later.
    n.dirty = true;
    (void)save_and_report(app, *i);
    if (key == "archived") app.set_status(was ? "Aus dem Archiv geholt" : "Archiviert");
}

}  // namespace qv
