#pragma once
// The editor's header row: the sidebar toggle, where the open note lives and
// whether it is unsaved; at the right the "Mehr" menu, the info panel, the
// clean view, fullscreen and the format toolbar.
#include <filesystem>
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

namespace qv {

struct App;

inline constexpr float kHeaderRowHeight = 30.0f;

// The places of the right-hand buttons in a row whose right edge is `right`
// and whose top is `top`, the first at the far right; `spacing` lies between.
struct HeaderButtonSlots {
    ImRect more, info, clean_view, fullscreen, toolbar;
};
HeaderButtonSlots header_button_slots(float right, float top, float spacing);

// The whole row, drawn at the cursor across the available width.
// `sidebar_visible` is the vault's setting (true without a vault).
void editor_top_bar(App& app, bool sidebar_visible);
// The right-hand group, in the slots above.
void editor_header_buttons(App& app, const HeaderButtonSlots& slots);

// The body of the "Mehr" popup; `path` is a copy of the open note's path
// taken this frame (none without an open note).
void note_more_menu(const std::optional<std::filesystem::path>& path, App& app, const std::string& theme_id);

// The text of the location label: "Papierkorb", the folder, or the vault's name.
std::string note_location_text(const App& app, std::size_t note_index);

}  // namespace qv
