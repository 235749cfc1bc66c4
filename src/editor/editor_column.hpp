#pragma once
// The pieces of the editor column: the banner of a note in the trash, the
// placeholder without an open note, and the floating info panel.
#include <filesystem>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/actions.hpp"
#include "editor/model/editor_metrics.hpp"
#include "editor/model/layout_job.hpp"

namespace qv {

// The colours these pieces use, by their palette roles.
struct EditorColumnColors {
    Rgba editor_bg{255, 255, 255, 255};
    Rgba text{30, 30, 30, 255};
    Rgba muted_text{120, 120, 120, 255};
    Rgba border{220, 220, 220, 255};
    Rgba accent_soft{230, 238, 250, 255};
    Rgba highlight_bg{255, 243, 176, 255};
};

// A label in a font family at a size (points), as one item.
void sized_label(std::string_view text, FontFamily family, float size, Rgba color);

// "Diese Notiz liegt im Papierkorb." with "Wiederherstellen" and "Endgültig löschen".
void trash_banner(float column_width, const std::filesystem::path& note, std::vector<Action>& actions,
                  const EditorColumnColors& colors);

// A lasting notice across the column (a save that failed), the text wrapped.
void unsaved_notice(float column_width, std::string_view text, const EditorColumnColors& colors);

// "Keine Notiz ausgewählt" and the button "✏  Neue Notiz".
void empty_editor(float panel_height, std::vector<Action>& actions, const EditorColumnColors& colors);

// The floating panel with its rows, its top-left corner at (panel right − 296, panel top + 46).
void info_panel(const ImRect& panel, const std::vector<InfoRow>& rows, bool& info_visible,
                const EditorColumnColors& colors);

// Rounds to a multiple of 1/32 point, as the toolkit keeps its positions.
float round_to_32nd(float v);

}  // namespace qv
