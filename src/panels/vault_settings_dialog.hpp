#pragma once
// The body of the vault settings window: a grid of labelled rows that edits
// the open vault's settings in place and reports whether anything changed.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/model/layout_job.hpp"
#include "store/settings.hpp"

namespace qv {

// Whether a folder text may become the default or the image folder.
using FolderCheck = std::function<bool(std::string_view text)>;

struct SettingsDialogResult {
    bool changed = false;  // a control changed a setting in this frame
    // A folder text that was typed or chosen but refused by the check; the
    // setting keeps its value.
    std::optional<std::string> refused_folder;
};

void vault_settings_dialog(VaultSettings& settings, SettingsDialogResult& result,
                           const std::vector<std::string>& folders, const std::string& settings_path, Rgba muted,
                           const FolderCheck& folder_allowed);

// The combo box over the vault's folders with a text field beside it, both
// editing `text`: a chosen entry at once, a typed folder when the field is
// confirmed with Enter or left, in its "/"-separated form. True when either
// changed it in this frame.
bool folder_combo(const char* id, std::string& text, const std::vector<std::string>& folders);

// What the closed combo boxes show for a stored value.
std::string_view theme_display_name(std::string_view theme);
std::string_view frontmatter_mode_display_name(std::string_view mode);

// A slider value as stored: the nearest multiple of the step, within the range.
float snap_to_step(float value, float step, float min, float max);

}  // namespace qv
