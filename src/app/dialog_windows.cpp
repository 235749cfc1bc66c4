/*
 * Draws the application's dialog windows each frame and carries out what the user decided in them.
 * Most dialogs are records held as optionals in the App: a window function moves the record out,
 * lets its panel function edit the local copy and puts it back only while the dialog stays open.
 * The settings window edits the open vault's settings in place instead. Work with side effects,
 * such as moving a folder or starting an export, runs after ImGui::End, on flags or values the
 * panel filled in. An export runs as a job on its own thread, polled here each frame until it has
 * a result.
 */
#include "app/dialog_windows.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cfloat>
#include <optional>

#include "app/app.hpp"
#include "export/collect.hpp"
#include "export/epub.hpp"
#include "export/export_job.hpp"
#include "export/html_export.hpp"
#include "panels/export_dialog.hpp"
#include "panels/list_index.hpp"
#include "panels/lists.hpp"
#include "panels/tag_folder_dialogs.hpp"
#include "panels/vault_settings_dialog.hpp"
#include "panels/dialog_widgets.hpp"
#include "store/text.hpp"

namespace qv {

// The caller must call ImGui::End whatever this returns, as Dear ImGui requires for Begin. A null
// `close_button` gives a title bar without a cross, and a `min_width` of 0 sets no lower limit.
bool begin_dialog_window(const char* title, bool* close_button, float min_width) {
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    // Set every frame with the pivot at the window's middle, so the dialog stays centred while
    // auto-resize changes its size: in a 1280 × 720 viewport at the origin the middle stays at
    // (640, 360).
    ImGui::SetNextWindowPos(ImVec2(vp->Pos.x + vp->Size.x * 0.5f, vp->Pos.y + vp->Size.y * 0.5f), ImGuiCond_Always,
                            ImVec2(0.5f, 0.5f));
    if (min_width > 0.0f) ImGui::SetNextWindowSizeConstraints(ImVec2(min_width, 0.0f), ImVec2(FLT_MAX, FLT_MAX));
    constexpr ImGuiWindowFlags flags = ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoResize |
                                       ImGuiWindowFlags_NoMove | ImGuiWindowFlags_AlwaysAutoResize |
                                       ImGuiWindowFlags_NoSavedSettings;
    // In frame 100 a window last active in frame 99 is simply still open (99 < 99 fails), while
    // one last active in frame 90 was closed in between and is measured again. A title never used
    // before finds no window, and Dear ImGui measures that one itself.
    if (ImGuiWindow* w = ImGui::FindWindowByName(title); w && w->LastFrameActive < ImGui::GetFrameCount() - 1) {
        // Shown again: Dear ImGui would draw it once at the size it had last
        // (with other contents, its buttons cut off). Like a new window it is
        // measured in one hidden frame first; the frame after it follows at once.
        w->HiddenFramesCannotSkipItems = 2;  // Begin counts it down to one
        w->Size = w->SizeFull = ImVec2(0.0f, 0.0f);
        w->ContentSize = w->ContentSizeIdeal = ImVec2(0.0f, 0.0f);
    }
    const bool shown = ImGui::Begin(title, close_button, flags);
    mark_dialog_window();
    return shown;
}

namespace {

// File names can hold bytes that are not valid UTF-8, which the interface text must not.
std::string path_text(const std::filesystem::path& p) { return to_valid_utf8(p.string()); }

// The panel function receives the whole App, so the record is taken out first; during the call
// `app.tag_rename_dialog` is empty, and whatever was put there would be overwritten if the dialog
// stays open.
void tag_rename_window(App& app) {
    if (!app.tag_rename_dialog) return;
    TagRenameDialog d = std::move(*app.tag_rename_dialog);
    app.tag_rename_dialog.reset();
    bool open = true;
    if (begin_dialog_window("Tag umbenennen", nullptr)) tag_rename_dialog(d.old, d.new_name, app.palette.muted_text, open, app);
    ImGui::End();
    if (open)
        app.tag_rename_dialog = std::move(d);
    else
        forget_dialog_text_field(kTagRenameField);
}

void new_folder_window(App& app) {
    if (!app.new_folder_dialog) return;
    NewFolderDialog d = std::move(*app.new_folder_dialog);
    app.new_folder_dialog.reset();
    bool open = true;
    if (begin_dialog_window("Neuer Ordner", nullptr))
        new_folder_dialog(d.parent, d.name, open, app.vault ? &*app.vault : nullptr);
    ImGui::End();
    if (open) {
        app.new_folder_dialog = std::move(d);
    } else {
        forget_dialog_text_field(kNewFolderField);
        // Done on every close, cancelled or not, because `open` alone does not tell whether a
        // folder was made.
        note_facts_may_have_changed(app);
    }
}

void folder_move_window(App& app) {
    if (!app.folder_move_dialog) return;
    FolderMoveDialog d = std::move(*app.folder_move_dialog);
    app.folder_move_dialog.reset();
    bool open = true;
    std::optional<std::string> target;
    if (begin_dialog_window("Ordner umbenennen / verschieben", nullptr)) folder_move_dialog(d.old, d.new_path, open, target);
    ImGui::End();
    // Must come before `d` is moved back below, since it still reads `d.old`.
    if (target) finish_folder_move(app, d.old, *target);
    if (open) {
        app.folder_move_dialog = std::move(d);
    } else {
        forget_dialog_text_field(kFolderMoveField);
    }
}

// Without a vault nothing is drawn but `settings_open` keeps its value, so the window appears once
// a vault is open.
void settings_window(App& app) {
    if (!app.settings_open || !app.vault) return;
    Vault& vault = *app.vault;
    bool open = true;
    const std::string file = path_text(vault.root / ".quorvel" / "settings.json");
    const std::vector<std::string> folders = vault.folders;
    SettingsDialogResult result;
    // Holds a reference to the vault, so it may not outlive this call.
    const FolderCheck allowed = [&vault](std::string_view text) { return settings_folder_allowed(vault, text); };
    if (begin_dialog_window("Vault-Einstellungen", &open, 460.0f))
        vault_settings_dialog(vault.settings, result, folders, file, app.palette.muted_text, allowed);
    ImGui::End();
    if (result.refused_folder) app.set_status("Ordner nicht möglich: " + *result.refused_folder);
    if (result.changed) {
        after_settings_change(vault);
        note_facts_may_have_changed(app);
    }
    // `open` is shared by the title bar's cross and this line; either way of drawing the window,
    // the flag follows it for the next frame.
    app.settings_open = open;
}

// The running export's window; when the job is done its outcome goes to the
// toast and the job is dropped.
void export_job_window(App& app) {
    ExportJob& job = *app.export_job;
    if (auto result = job.result()) {
        // Success is tested before the cancel request: a cancel that came too late to stop the job
        // still reports the file as exported.
        if (result->ok())
            app.set_status("Exportiert: " + path_text(job.target()));
        else if (job.cancel_requested())
            app.set_status(std::string(kExportCancelled));
        else
            app.set_status("Export fehlgeschlagen: " + result->error());
        // Destroys the job that `job` refers to, so nothing below may run.
        app.export_job.reset();
        return;
    }
    bool cancel = false;
    if (begin_dialog_window("Exportieren", nullptr))
        export_progress(job.notes_done(), job.notes_total(), job.cancel_requested(), cancel);
    ImGui::End();
    // Only asks the job to stop; the window stays until the job delivers its result.
    if (cancel) job.cancel();
}

// A running job takes precedence over the dialog, and both use the same window title. A dialog
// record still present meanwhile is kept and shows again when the job is gone.
void export_window(App& app) {
    if (app.export_job) {
        export_job_window(app);
        return;
    }
    if (!app.export_dialog) return;
    ExportDialog d = std::move(*app.export_dialog);
    app.export_dialog.reset();
    // Taken once, so the count shown in the dialog and the notes handed to the export come from
    // the same list.
    const std::vector<std::size_t> visible = visible_notes(app);
    const bool has_open_note = app.editor.open_note_path && app.note_index(*app.editor.open_note_path);
    bool open = true;
    bool export_now = false;
    if (begin_dialog_window("Exportieren", nullptr))
        export_dialog(d, has_open_note, app.selection, visible.size(), open, export_now);
    ImGui::End();
    // Runs after End because the system's save dialog can hold the frame, and before `d` is moved
    // back because it reads it.
    if (export_now) run_export(app, d, visible);
    if (open) app.export_dialog = std::move(d);
}

}  // namespace

void dialog_windows(App& app) {
    tag_rename_window(app);
    new_folder_window(app);
    folder_move_window(app);
    settings_window(app);
    export_window(app);
}

// The text is sanitized the same way as in after_settings_change, so both judge the same folder.
bool settings_folder_allowed(const Vault& vault, std::string_view text) {
    return vault.is_listed_folder(sanitize_relative_path(text));
}

// Moves the folder on disk, then points the editor, the selected note and the list selection at
// the new place. Unsaved edits of the open note are written first, while its old path still holds.
void finish_folder_move(App& app, const std::string& old_text, const std::string& new_text) {
    if (!app.vault) return;
    Vault& vault = *app.vault;
    if (app.editor.open_note_path)
        if (auto i = app.note_index(*app.editor.open_note_path))
            if (vault.notes[*i].dirty) (void)save_and_report(app, *i);
    const std::filesystem::path old_folder = vault.root / sanitize_relative_path(old_text);
    const std::filesystem::path new_folder = vault.root / sanitize_relative_path(new_text);
    const Result<NoteChanges> moved = vault.move_folder(old_text, new_text);
    // Before the error check, so a failed move also has the notes looked at again.
    note_facts_may_have_changed(app);
    if (!moved) {
        app.set_status("Fehler: " + moved.error());
        return;
    }
    if (!moved->failed.empty())
        app.set_status("Ordner verschoben: " + new_text + " (" + note_changes_text(*moved, vault.root) + ")");
    tell_conflict_copies(app, moved->conflict_copies);
    // Gives the path after the move, or none for a path outside the old folder. With "Work" moved
    // to "Archive/Work", "Work/a/n.md" leaves the rest "a/n.md" and becomes "Archive/Work/a/n.md".
    // An empty rest is the folder itself; appending it would add a trailing separator.
    const auto moved_path = [&](const std::optional<std::filesystem::path>& p) -> std::optional<std::filesystem::path> {
        if (!p) return std::nullopt;
        auto rest = relative_within(*p, old_folder);
        if (!rest) return std::nullopt;
        return rest->empty() ? new_folder : new_folder / *rest;
    };
    // The open and the selected note are looked at apart: the list may
    // highlight a note other than the one in the editor.
    const auto open_new = moved_path(app.editor.open_note_path);
    // Both new paths are worked out before either is applied, so replacing the open note's path
    // cannot affect this lookup.
    const auto selected_new = moved_path(app.selected_note_path);
    if (open_new) app.replace_note_path(*app.editor.open_note_path, *open_new);
    if (selected_new) app.selected_note_path = *selected_new;
    if (app.selection == ListSelection::folder(old_text)) app.selection = ListSelection::folder(new_text);
}

void after_settings_change(Vault& vault) {
    (void)vault.save_settings();
    const std::filesystem::path relative = sanitize_relative_path(vault.settings.default_folder);
    // A default folder that the scan never lists (read from a hand-edited
    // file, say) is not made: it could lie behind a link out of the vault.
    if (vault.is_listed_folder(relative)) (void)qv::create_directories(vault.root / relative);
}

// Collects the notes, asks for the target file and starts the job; each early return leaves no job
// behind.
void run_export(App& app, const ExportDialog& d, const std::vector<std::size_t>& visible) {
    if (app.export_job) return;  // one export at a time
    std::vector<std::size_t> chosen;
    if (d.scope == ExportScope::List) {
        chosen = visible;
        if (app.vault) sort_by_export_title(*app.vault, chosen);
    } else if (app.editor.open_note_path) {
        if (auto i = app.note_index(*app.editor.open_note_path)) chosen.push_back(*i);
    }
    // Copies, taken here: the export's thread never looks at the App.
    ExportTask task;
    task.epub = d.format == ExportFormat::Epub;
    task.meta = EpubMeta{d.title, d.author, d.language};
    // No vault, an empty list and an open note that is no longer found all end in an empty task,
    // caught below before the user is asked for a file.
    task.notes = app.vault ? collect_export_notes(*app.vault, chosen) : std::vector<ExportNote>{};
    if (task.notes.empty()) {
        app.set_status(std::string(kNoNotesToExport));
        return;
    }
    const std::string ext = task.epub ? "epub" : "html";
    const std::string proposed = file_stem_for_title(d.title) + "." + ext;
    if (!app.platform.save_file) return;
    const auto target = app.platform.save_file("Exportieren nach…", proposed, FileFilter{ext, {ext}});
    if (!target) return;
    task.target = *target;
    // The author is remembered only once a target is chosen, so backing out of the save dialog
    // leaves the settings untouched.
    if (task.epub && app.vault && d.author != app.vault->settings.epub_author) {
        app.vault->settings.epub_author = d.author;
        (void)app.vault->save_settings();
    }
    // From the next frame on, export_window finds the job and shows its progress.
    app.export_job = std::make_unique<ExportJob>(std::move(task));
}

}  // namespace qv
