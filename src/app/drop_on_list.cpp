/*
 * Turns a drop on a sidebar row into a change of the vault and then brings editor, selection and
 * toast in line with it. The handler for the dragged kind changes the vault first and collects the
 * consequences in a DropOutcome, which apply carries out in a fixed order. Tag and folder drops
 * that make no sense return before that. Tags and folders are texts with "/" between levels, so
 * moving one with all that lies below it means swapping a leading part.
 */
#include "app/drop_on_list.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "app/app.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

using K = ListSelection::Kind;

// What a drop leads to, applied once its handler has run.
struct DropOutcome {
    // Old path first, new path second. Left empty when the open note's path needs no change, also
    // after a failed move.
    std::optional<std::pair<std::filesystem::path, std::filesystem::path>> repoint;
    std::optional<ListSelection> selection;
    std::optional<std::string> toast;
    bool close_editor = false;
};

// The character after the parent must be "/", so "work/a" is below "work" but "workshop" is not.
// The size check comes first and keeps that index inside the text.
bool at_or_below(std::string_view text, std::string_view parent) {
    return text == parent ||
           (text.size() > parent.size() && starts_with(text, parent) && text[parent.size()] == '/');
}

// `text` with its leading `from` (at or below it) replaced by `to`.
std::string rebased(const std::string& text, const std::string& from, const std::string& to) {
    // With from "a/b" and to "x/b", "a/b/c" becomes "x/b/c" and "a/b" itself becomes "x/b". A text
    // shorter than from would make substr throw, so callers check at_or_below first.
    return to + text.substr(from.size());
}

// The order matters: paths are corrected before anything looks notes up by them, and the selection
// is set before select_first_visible picks from the list it shows. The blocks are reloaded last,
// also after a failure.
void apply(App& app, DropOutcome out) {
    if (out.repoint) app.replace_note_path(out.repoint->first, out.repoint->second);
    if (out.selection) app.selection = std::move(*out.selection);
    if (out.toast) app.set_status(std::move(*out.toast));
    if (out.close_editor) {
        app.editor.open_note_path.reset();
        app.select_first_visible();
    }
    app.load_editor_blocks();
}

bool is_open(const App& app, const std::filesystem::path& p) {
    return app.editor.open_note_path && same_path(*app.editor.open_note_path, p);
}

// Sets the flag and does not toggle it: a pinned note dropped on Pinned again stays pinned.
void set_flag(App& app, std::size_t index, std::string_view key) {
    Note& note = app.vault->notes[index];
    frontmatter_set_bool(note.frontmatter, key, true);
    // Should the write fail, the autosave tries again.
    note.dirty = true;
    (void)save_and_report(app, index);
}

void drop_note(App& app, const ListSelection& target, const std::filesystem::path& path, const ListSelection& s) {
    Vault& vault = *app.vault;
    const auto found = app.note_index(path);
    if (!found) return;
    const std::size_t i = *found;
    // Pending edits are written before the drop changes the note. Saving can rename the file, so
    // the path is taken only afterwards, and as a copy, because a move would change the one in the
    // note.
    if (vault.notes[i].dirty) (void)save_and_report(app, i);
    const std::filesystem::path p = vault.notes[i].path;
    const std::string* selected_tag = s.kind == K::Tag ? &s.text : nullptr;

    DropOutcome out;
    const auto move_to = [&](const std::string& folder, bool announce) {
        auto moved = vault.move_note_to_folder(i, folder);
        // On failure repoint stays empty, so the editor keeps the path that is still right.
        if (!moved) {
            out.toast = "Fehler: " + moved.error();
            return;
        }
        out.repoint = std::make_pair(p, *moved);
        if (announce) out.toast = "Verschoben nach „" + folder + "“";
    };
    switch (target.kind) {
        case K::AllNotes:
            // A shown tag takes precedence: the drop then removes exactly that tag and leaves the
            // file where it is, even in folder mode.
            if (selected_tag) {
                vault.set_note_tags(i, remove_tag_from_list(vault.notes[i].tags(), *selected_tag));
                out.toast = "#" + *selected_tag + " entfernt";
            } else if (vault.settings.view_mode == "folders") {
                move_to("", false);
            }
            break;
        case K::Untagged:
            vault.set_note_tags(i, {});
            out.toast = "Alle Tags entfernt";
            break;
        case K::OpenTasks:
        case K::Today:
            break;
        case K::Pinned:
            set_flag(app, i, "pinned");
            break;
        case K::Archive:
            set_flag(app, i, "archived");
            out.toast = "Archiviert";
            break;
        case K::Trash: {
            // Remembered before the move; the editor is closed only if trashing worked and this
            // very note was open.
            const bool open = is_open(app, p);
            if (Status trashed = vault.move_to_trash(i); !trashed) {
                out.toast = "Fehler: " + trashed.error();
            } else {
                out.toast = "In den Papierkorb verschoben";
                out.close_editor = open;
            }
            break;
        }
        case K::Tag:
            vault.set_note_tags(i, tags_after_drop(vault.notes[i].tags(), selected_tag, target.text));
            out.toast = "„" + vault.notes[i].title() + "“ → #" + target.text;
            break;
        case K::Folder:
            move_to(target.text, true);
            break;
    }
    apply(app, std::move(out));
}

void drop_tag(App& app, const ListSelection& target, const std::string& tag, const ListSelection& s) {
    std::string to;
    if (target.kind == K::AllNotes) {
        to = leaf_of(tag);
    } else if (target.kind == K::Tag) {
        // Dropping "a" on "a/b" would give "a/b/a", a tag inside itself.
        if (at_or_below(target.text, tag)) return;
        // Only the last part travels along: "work/a" dropped on "home" becomes "home/a", and on
        // all notes just "a".
        to = target.text + "/" + leaf_of(tag);
    } else {
        return;
    }
    // An empty name would remove the tag from every note instead of moving it.
    if (to == tag || to.empty() || leaf_of(tag).empty()) return;
    const NoteChanges changes = app.vault->rename_tag(tag, to);
    DropOutcome out;
    out.toast = "#" + tag + " → #" + to + " (" + note_changes_text(changes, app.vault->root) + ")";
    // The list shown follows the tag, also when it showed one of its sub-tags.
    if (s.kind == K::Tag && at_or_below(s.text, tag)) out.selection = ListSelection::tag(rebased(s.text, tag, to));
    apply(app, std::move(out));
    tell_conflict_copies(app, changes.conflict_copies);
}

void drop_folder(App& app, const ListSelection& target, const std::string& folder, const ListSelection& s) {
    std::string to;
    if (target.kind == K::AllNotes) {
        to = leaf_of(folder);
    } else if (target.kind == K::Folder) {
        if (at_or_below(target.text, folder)) return;
        to = target.text + "/" + leaf_of(folder);
    } else {
        return;
    }
    // Also catches a folder that already lies there: "a/b" dropped on "a" gives "a/b" again.
    if (to == folder || to.empty() || leaf_of(folder).empty()) return;
    Vault& vault = *app.vault;
    const std::filesystem::path old_abs = vault.root / sanitize_relative_path(folder);
    const std::filesystem::path new_abs = vault.root / sanitize_relative_path(to);
    DropOutcome out;
    const Result<NoteChanges> moved = vault.move_folder(folder, to);
    // Only the toast is filled in, so apply leaves paths and selection alone.
    if (!moved) {
        out.toast = "Fehler: " + moved.error();
        apply(app, std::move(out));
        return;
    }
    out.toast = "Ordner verschoben: " + to;
    if (!moved->failed.empty()) *out.toast += " (" + note_changes_text(*moved, vault.root) + ")";
    if (app.editor.open_note_path) {
        // For a move of "a/b" to "c/b", an open note at a/b/n.md has the rest n.md and is
        // re-pointed to c/b/n.md. A note outside the folder gives no rest and stays as it is.
        if (auto rest = relative_within(*app.editor.open_note_path, old_abs))
            out.repoint = std::make_pair(*app.editor.open_note_path, new_abs / *rest);
    }
    // The highlighted row of the note list, when it is another note of the folder.
    if (app.selected_note_path && !is_open(app, *app.selected_note_path)) {
        if (auto rest = relative_within(*app.selected_note_path, old_abs)) app.selected_note_path = new_abs / *rest;
    }
    // A shown subfolder follows too: "a/b/d" becomes "c/b/d" in the same move.
    if (s.kind == K::Folder && at_or_below(s.text, folder))
        out.selection = ListSelection::folder(rebased(s.text, folder, to));
    apply(app, std::move(out));
    tell_conflict_copies(app, moved->conflict_copies);
}

}  // namespace

// "a/b/c" gives "c" and a text without "/" is returned whole. A text ending in "/" gives an empty
// leaf, which the drop handlers reject.
std::string leaf_of(const std::string& text) {
    const auto slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

std::vector<std::string> tags_after_drop(const std::vector<std::string>& tags, const std::string* selected,
                                         const std::string& target) {
    // A sub-tag is enough: "work/a" counts as carrying "work".
    const bool carries = selected && std::any_of(tags.begin(), tags.end(), [&](const std::string& t) {
                             return at_or_below(t, *selected);
                         });
    std::vector<std::string> out;
    // If both tags are the same there is nothing to move, and the target is only added when
    // missing: "work/a" alone, dropped on "work" while "work" is shown, gives "work/a", "work".
    if (carries && *selected != target) {
        for (const std::string& t : tags) {
            std::string mapped = at_or_below(t, *selected) ? rebased(t, *selected, target) : t;
            // Two tags can end up equal and are kept once: "work", "home" moved from "work" to
            // "home" leaves just "home".
            if (std::find(out.begin(), out.end(), mapped) == out.end()) out.push_back(std::move(mapped));
        }
        return out;
    }
    out = tags;
    if (std::find(out.begin(), out.end(), target) == out.end()) out.push_back(target);
    return out;
}

void drop_on_list(App& app, const ListSelection& target, const DragItem& item) {
    if (!app.vault) return;
    // A copy, because apply may overwrite app.selection while the handlers still need the list
    // shown at the time of the drop.
    const ListSelection s = app.selection;
    switch (item.kind) {
        case DragItem::Kind::Note: drop_note(app, target, item.note, s); break;
        case DragItem::Kind::Tag: drop_tag(app, target, item.text, s); break;
        case DragItem::Kind::Folder: drop_folder(app, target, item.text, s); break;
    }
}

}  // namespace qv
