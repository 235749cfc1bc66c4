#pragma once
// The dialog windows over the main window, shown by the frame update, and what
// their confirmation asks of the shell: moving a folder, saving changed vault
// settings, running an export.
#include <cstddef>
#include <string>
#include <vector>

#include "panels/dialog_records.hpp"

namespace qv {

struct App;
struct Vault;

// Begins a dialog window fixed at the centre of the screen and sized to its
// body, with a close button in its title bar when `close_button` is given.
// End it with ImGui::End whatever this returns.
bool begin_dialog_window(const char* title, bool* close_button, float min_width = 0.0f);

// Shows every open dialog window, in order: tag rename, new folder, folder
// rename/move, vault settings, export. A dialog's state is taken out of the
// App, shown, and put back while its window stays open.
void dialog_windows(App& app);

// Moves the folder `old_text` to `new_text` (both relative to the vault root)
// and re-points the open and selected note and the list selection.
void finish_folder_move(App& app, const std::string& old_text, const std::string& new_text);

// After a change in the settings window: writes the settings file and creates
// the default folder when it is a place the vault lists.
void after_settings_change(Vault& vault);

// Takes copies of the notes to export, asks for the target file and starts the
// export on its own thread (App::export_job); `visible` is the current list in
// display order. Nothing to export is said in the toast.
void run_export(App& app, const ExportDialog& dialog, const std::vector<std::size_t>& visible);

// Whether the settings window may take this text as its default or image folder.
bool settings_folder_allowed(const Vault& vault, std::string_view text);

}  // namespace qv
