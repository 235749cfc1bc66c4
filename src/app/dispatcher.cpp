// The queue of user commands, carried out at the end of the frame.
#include <imgui.h>

#include <algorithm>
#include <type_traits>

#include "app/app.hpp"
#include "app/drop_on_list.hpp"
#include "app/format_action.hpp"
#include "app/note_commands.hpp"
#include "editor/editor_sync.hpp"
#include "export/demo.hpp"
#include "panels/list_index.hpp"
#include "panels/lists.hpp"

namespace qv {

namespace {

// Membership in the list is the state itself: a tag in collapsed_tags is collapsed, a folder in
// expanded_folders is expanded. Toggling twice restores membership but not position, since an
// entry put back goes to the end.
void toggle_entry(std::vector<std::string>& list, const std::string& entry) {
    auto it = std::find(list.begin(), list.end(), entry);
    if (it != list.end()) {
        list.erase(it);
    } else {
        list.push_back(entry);
    }
}

// Lists picked by a flag, by open tasks or by the trash. A note created with nothing but "# \n", a
// folder and tags has nothing that would place it there, so new_note leaves these lists; a folder
// or tag list stays because the new note is given that folder or tag.
bool resets_on_new_note(ListSelection::Kind k) {
    using K = ListSelection::Kind;
    return k == K::OpenTasks || k == K::Pinned || k == K::Archive || k == K::Trash;
}

// Shows a list and keeps the selected note if the list contains it, otherwise moves to the first
// visible one. The selection has to be assigned first, because visible_notes gets only the App and
// works from what is selected there.
void select_list(App& app, const ListSelection& list) {
    app.selection = list;
    if (app.selected_note_path && app.vault) {
        if (auto i = app.note_index(*app.selected_note_path)) {
            const std::vector<std::size_t> visible = visible_notes(app);
            // Leaving here keeps the selected note and the editor as they are, so switching
            // between two lists that share the note does not jump away from it.
            if (std::find(visible.begin(), visible.end(), *i) != visible.end()) return;
        }
    }
    app.select_first_visible();
}

void new_note(App& app) {
    if (!app.vault) return;
    using K = ListSelection::Kind;
    std::optional<std::string> folder;
    // With the folder "a/b" shown, folder is "a/b" and tags stays empty; with a tag shown it is
    // the reverse. For other lists both are handed over empty.
    if (app.selection.kind == K::Folder) folder = app.selection.text;
    std::vector<std::string> tags;
    if (app.selection.kind == K::Tag) tags.push_back(app.selection.text);
    const Result<std::filesystem::path> created = app.vault->create_note(folder, tags, "# \n");
    // A failure returns before the selection, the search text and the editor are touched, so the
    // user stays where they were.
    if (!created) {
        app.set_status("Fehler: " + created.error());
        return;
    }
    const std::filesystem::path path = *created;
    if (resets_on_new_note(app.selection.kind)) app.selection = ListSelection::all_notes();
    // A leftover search could hide the new note, whose text matches hardly anything yet.
    app.search_query.clear();
    app.open_note(path);
    app.editor.focus_request = std::make_pair(std::size_t{0}, std::size_t{2});
}

void create_sample(App& app) {
    if (!app.platform.choose_folder) return;
    const auto picked = app.platform.choose_folder("Wo soll der Beispiel-Vault angelegt werden?");
    if (!picked) return;
    // symlink_status does not follow links, so a dangling link also counts as a taken name. An
    // error while asking counts as free, which keeps the loop below from running on forever in a
    // place that cannot be read.
    const auto exists = [](const std::filesystem::path& p) {
        std::error_code ec;
        return std::filesystem::symlink_status(p, ec).type() != std::filesystem::file_type::not_found && !ec;
    };
    std::filesystem::path target = *picked / "Quorvel Beispiel";
    // Counting starts at 2, as the plain name is the first one. If "Quorvel Beispiel" and "Quorvel
    // Beispiel 2" exist, target ends as "Quorvel Beispiel 3".
    for (int n = 2; exists(target); ++n) target = *picked / ("Quorvel Beispiel " + std::to_string(n));
    if (Status made = create_sample_vault(target); !made) {
        app.set_status("Fehler: " + made.error());
        return;
    }
    app.open_vault(target);
}

void open_export_dialog(App& app) {
    ExportDialog d;
    std::optional<std::size_t> open;
    if (app.editor.open_note_path) open = app.note_index(*app.editor.open_note_path);
    // The open note gives the title, else the shown list does. Using the vault here without a
    // check relies on note_index finding nothing when no vault is open.
    d.title = open ? app.vault->notes[*open].title() : list_title(app.selection);
    if (app.vault) {
        d.author = app.vault->settings.epub_author;
        d.language = app.vault->settings.epub_language;
    }
    d.scope = ExportScope::CurrentNote;
    d.format = ExportFormat::Epub;
    // Nothing is exported yet: the state is only stored, and replaces that of an export dialog
    // already there.
    app.export_dialog = std::move(d);
}

// Picks the branch for the action's type at compile time. There is no final else, so a new action
// type without a branch compiles and silently does nothing. A return inside a branch leaves only
// this one action; the rest of the queue still runs.
void run(App& app, const Action& a) {
    std::visit(
        [&](const auto& act) {
            using T = std::decay_t<decltype(act)>;
            if constexpr (std::is_same_v<T, action::SelectList>) {
                select_list(app, act.list);
            } else if constexpr (std::is_same_v<T, action::OpenNote>) {
                app.open_note(act.path);
            } else if constexpr (std::is_same_v<T, action::NewNote>) {
                new_note(app);
            } else if constexpr (std::is_same_v<T, action::ToggleTagCollapsed>) {
                if (!app.vault) return;
                // The result of saving is dropped on purpose here and for the other settings
                // below: the new state applies in memory even when the file could not be written.
                toggle_entry(app.vault->settings.collapsed_tags, act.tag);
                (void)app.vault->save_settings();
            } else if constexpr (std::is_same_v<T, action::ToggleFolderExpanded>) {
                if (!app.vault) return;
                toggle_entry(app.vault->settings.expanded_folders, act.folder);
                (void)app.vault->save_settings();
            } else if constexpr (std::is_same_v<T, action::DropOnList>) {
                drop_on_list(app, act.target, act.item);
            } else if constexpr (std::is_same_v<T, action::RenameTag>) {
                // The tag is given twice, as the name to change and as the text the input starts
                // with. RenameFolder does the same with the folder.
                app.tag_rename_dialog = TagRenameDialog{act.tag, act.tag};
            } else if constexpr (std::is_same_v<T, action::RemoveTagEverywhere>) {
                if (app.vault) {
                    // Renaming to an empty name is how the vault removes a tag from its notes.
                    const NoteChanges changes = app.vault->rename_tag(act.tag, "");
                    app.set_status("#" + act.tag + " aus " + note_changes_text(changes, app.vault->root) + " entfernt");
                    tell_conflict_copies(app, changes.conflict_copies);
                }
                // The open note may be among those that lost the tag, so its blocks are read again
                // from the note.
                app.load_editor_blocks();
            } else if constexpr (std::is_same_v<T, action::NewFolder>) {
                app.new_folder_dialog = NewFolderDialog{act.parent, ""};
            } else if constexpr (std::is_same_v<T, action::RenameFolder>) {
                app.folder_move_dialog = FolderMoveDialog{act.folder, act.folder};
            } else if constexpr (std::is_same_v<T, action::DeleteEmptyFolder>) {
                if (!app.vault) return;
                // On refusal the action ends here, leaving the selection on the folder, which
                // still exists.
                if (!app.vault->delete_folder(act.folder)) {
                    app.set_status("Ordner ist nicht leer");
                    return;
                }
                app.set_status("Ordner „" + act.folder + "“ gelöscht");
                // The deleted folder can no longer be shown, so its list gives way to all notes;
                // another selection is kept.
                if (app.selection == ListSelection::folder(act.folder)) app.selection = ListSelection::all_notes();
            } else if constexpr (std::is_same_v<T, action::TrashNote>) {
                trash_note(app, act.path);
            } else if constexpr (std::is_same_v<T, action::RestoreNote>) {
                restore_note(app, act.path);
            } else if constexpr (std::is_same_v<T, action::DeleteNotePermanently>) {
                delete_note_permanently(app, act.path);
            } else if constexpr (std::is_same_v<T, action::EmptyTrash>) {
                empty_trash(app);
            } else if constexpr (std::is_same_v<T, action::TogglePin>) {
                toggle_flag(app, act.path, "pinned");
            } else if constexpr (std::is_same_v<T, action::ToggleArchive>) {
                toggle_flag(app, act.path, "archived");
            } else if constexpr (std::is_same_v<T, action::SetViewMode>) {
                if (app.vault) {
                    app.vault->settings.view_mode = act.mode;
                    (void)app.vault->save_settings();
                }
                using K = ListSelection::Kind;
                const K k = app.selection.kind;
                // These three lists are left on every SetViewMode, even if the mode stays the
                // same, since old and new are not compared. Lists such as Pinned or Trash survive
                // the switch.
                if (k == K::Untagged || k == K::Tag || k == K::Folder) app.selection = ListSelection::all_notes();
            } else if constexpr (std::is_same_v<T, action::OpenVault>) {
                app.open_vault(act.folder);
            } else if constexpr (std::is_same_v<T, action::ChooseVaultFolder>) {
                if (!app.platform.choose_folder) return;
                // A cancelled dialog gives an empty optional, and the current vault stays open.
                if (auto picked = app.platform.choose_folder("Ordner als Vault öffnen oder neu anlegen"))
                    app.open_vault(*picked);
            } else if constexpr (std::is_same_v<T, action::CreateSampleVault>) {
                create_sample(app);
            } else if constexpr (std::is_same_v<T, action::OpenVaultSettings>) {
                app.settings_open = true;
            } else if constexpr (std::is_same_v<T, action::OpenExportDialog>) {
                open_export_dialog(app);
            } else if constexpr (std::is_same_v<T, action::CopyAsMarkdown>) {
                // The path may belong to a note that is gone by the time the queue runs; then the
                // clipboard keeps its content.
                auto i = app.note_index(act.path);
                if (!i) return;
                const std::string text = app.vault->notes[*i].to_text();
                ImGui::SetClipboardText(text.c_str());
                app.set_status("Markdown in die Zwischenablage kopiert");
            } else if constexpr (std::is_same_v<T, action::ShowInExplorer>) {
                if (app.platform.show_in_file_manager) app.platform.show_in_file_manager(act.path);
            } else if constexpr (std::is_same_v<T, action::InsertImageFromFile>) {
                // The open note is checked before the dialog, so the user is not asked for images
                // that have nowhere to go.
                if (!open_note_of(app) || !app.platform.choose_files) return;
                const FileFilter filter{"Bilder", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}};
                // Several files are inserted in the order the dialog returns them; an empty answer
                // means the loop does not run.
                for (const auto& file : app.platform.choose_files("Bild einfügen", filter)) app.insert_image_file(file);
            } else if constexpr (std::is_same_v<T, action::InsertImageFromClipboard>) {
                app.paste_clipboard_image(true);
            } else if constexpr (std::is_same_v<T, action::Format>) {
                format_focused_block(app, act.op);
            } else if constexpr (std::is_same_v<T, action::SetSortBy>) {
                if (!app.vault) return;
                app.vault->settings.sort_by = act.sort_by;
                (void)app.vault->save_settings();
            } else if constexpr (std::is_same_v<T, action::SetTheme>) {
                if (!app.vault) return;
                app.vault->settings.theme = act.theme;
                (void)app.vault->save_settings();
            }
        },
        a);
}

}  // namespace

// Runs the queued commands in the order they were added. They are moved into a local vector first,
// so a command that queues another one neither disturbs the loop nor runs it now: it waits for the
// next call.
void App::process_actions() {
    std::vector<Action> taken = std::move(actions);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    actions.clear();
    // A frame without commands ends here and leaves the list index as it is.
    if (taken.empty()) return;
    // Widgets drawn after the lists may have changed the open note this frame.
    if (list_index) list_index->refreshed_frame = -1;
    for (const Action& a : taken) {
        // Commands change notes in ways a glance at their stamps may not show,
        // also for what they read while they run. Choosing a list or a note
        // only saves and renames the note left, which the stamps and the
        // rename's own signal show.
        const bool navigation =
            std::holds_alternative<action::SelectList>(a) || std::holds_alternative<action::OpenNote>(a);
        // For a queue of SelectList, TogglePin the signal is given twice, both times around
        // TogglePin: once so that the command reads fresh facts, once so that what follows sees
        // its changes.
        if (!navigation) note_facts_may_have_changed(*this);
        run(*this, a);
        if (!navigation) note_facts_may_have_changed(*this);
    }
}

}  // namespace qv
