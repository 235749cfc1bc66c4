#pragma once
// The bodies of the tag-rename, new-folder and folder rename/move windows. Each
// edits its dialog's texts and clears `open` to close the dialog; the tag rename
// and the new folder carry out their confirmation themselves, the folder move
// hands the confirmed target back through `target`.
#include <optional>
#include <string>

#include "editor/model/layout_job.hpp"

namespace qv {

struct App;
struct Vault;

void tag_rename_dialog(const std::string& old, std::string& new_name, Rgba muted, bool& open, App& app);
void new_folder_dialog(const std::string& parent, std::string& name, bool& open, Vault* vault);
void folder_move_dialog(const std::string& old, std::string& new_path, bool& open, std::optional<std::string>& target);

// What each body does when confirmed, apart from the window.
void confirm_tag_rename(App& app, const std::string& old, const std::string& new_name);
// False when the trimmed name is empty: the dialog stays open.
bool confirm_new_folder(Vault* vault, const std::string& parent, const std::string& name);
// The confirmed target: `new_path` trimmed, without "/" at either end; none
// when that is empty or equal to `old`.
std::optional<std::string> folder_move_target(const std::string& old, const std::string& new_path);

// The names of the dialogs' text fields.
inline constexpr const char* kTagRenameField = "dlg_tag_rename";
inline constexpr const char* kNewFolderField = "dlg_new_folder";
inline constexpr const char* kFolderMoveField = "dlg_folder_move";

}  // namespace qv
