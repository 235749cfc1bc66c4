#include "panels/tag_folder_dialogs.hpp"

#include <imgui.h>

#include "app/app.hpp"
#include "panels/dialog_widgets.hpp"
#include "panels/list_index.hpp"
#include "store/note.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// The dialog's text field; it holds the keyboard while its dialog is in front.
TextFieldResult dialog_main_field(const char* name, std::string& text, float width, std::string_view hint = {}) {
    return dialog_field(name, text, width, hint, dialog_window_in_front());
}

// Escape first, then Enter, then the buttons: what the dialog's keys and
// buttons ask for in this frame.
DialogButton dialog_choice(const TextFieldResult& field, const char* confirm_label) {
    const DialogKeys keys = dialog_keys(field);
    const DialogButton clicked = cancel_confirm_buttons(confirm_label);
    if (keys.escape || clicked == DialogButton::Cancel) return DialogButton::Cancel;
    if (keys.enter || clicked == DialogButton::Confirm) return DialogButton::Confirm;
    return DialogButton::None;
}

}  // namespace

void confirm_tag_rename(App& app, const std::string& old, const std::string& new_name) {
    if (has_control_char(new_name)) {
        app.set_status(std::string(kTagWithControlChar));
        return;
    }
    const NoteChanges changes = app.vault ? app.vault->rename_tag(old, new_name) : NoteChanges{};
    const std::string renamed = normalize_tag(new_name);
    app.set_status("#" + old + " → #" + renamed + " (" +
                   note_changes_text(changes, app.vault ? app.vault->root : std::filesystem::path()) + ")");
    tell_conflict_copies(app, changes.conflict_copies);
    // A selected tag follows the rename the way the notes' tags do: the tag
    // itself and the tags below it; a removed tag leaves nothing to show.
    if (app.selection.kind == ListSelection::Kind::Tag) {
        bool affected = false;
        const auto followed = rename_tag_in_list(app.selection.text, normalize_tag(old), renamed, affected);
        if (affected) app.selection = followed ? ListSelection::tag(*followed) : ListSelection::all_notes();
    }
    note_facts_may_have_changed(app);
    app.load_editor_blocks();
}

bool confirm_new_folder(Vault* vault, const std::string& parent, const std::string& name) {
    const std::string trimmed(trim(name));
    if (trimmed.empty()) return false;
    const std::string folder = parent.empty() ? trimmed : parent + "/" + trimmed;
    if (vault) (void)vault->create_folder(folder);  // a failure is silent
    return true;
}

std::optional<std::string> folder_move_target(const std::string& old, const std::string& new_path) {
    // The form the scan lists folders in: "/" between the pieces, empty and
    // "." pieces dropped, so the moved folder's row and the default folder
    // find it again.
    const std::string t = path_to_slash_string(sanitize_relative_path(new_path));
    if (t.empty() || t == old) return std::nullopt;
    return t;
}

void tag_rename_dialog(const std::string& old, std::string& new_name, Rgba muted, bool& open, App& app) {
    dialog_label("#" + old + " umbenennen in:");
    const TextFieldResult field = dialog_main_field(kTagRenameField, new_name, 260.0f);
    dialog_label("Mit „/“ verschachteln, z. B. projekte/buch", TextStyle::Small, &muted);
    switch (dialog_choice(field, "Umbenennen")) {
        case DialogButton::Cancel: open = false; break;
        case DialogButton::Confirm:
            confirm_tag_rename(app, old, new_name);
            open = false;
            break;
        case DialogButton::None: break;
    }
}

void new_folder_dialog(const std::string& parent, std::string& name, bool& open, Vault* vault) {
    if (!parent.empty()) dialog_label("In „" + parent + "“");
    const TextFieldResult field = dialog_main_field(kNewFolderField, name, 260.0f, "Ordnername");
    switch (dialog_choice(field, "Anlegen")) {
        case DialogButton::Cancel: open = false; break;
        case DialogButton::Confirm:
            if (confirm_new_folder(vault, parent, name)) open = false;
            break;
        case DialogButton::None: break;
    }
}

void folder_move_dialog(const std::string& old, std::string& new_path, bool& open,
                        std::optional<std::string>& target) {
    dialog_label("„" + old + "“ → neuer Pfad im Vault:");
    const TextFieldResult field = dialog_main_field(kFolderMoveField, new_path, 280.0f);
    switch (dialog_choice(field, "Übernehmen")) {
        case DialogButton::Cancel: open = false; break;
        case DialogButton::Confirm:
            target = folder_move_target(old, new_path);
            open = false;
            break;
        case DialogButton::None: break;
    }
}

}  // namespace qv
