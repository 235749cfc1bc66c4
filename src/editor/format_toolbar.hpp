#pragma once
// The floating format toolbar at the bottom of the editor column, its three
// drop-down menus, and the context menu of an image block. Nothing here edits
// text: every button and entry pushes one command onto the queue, and the
// dispatcher carries it out at the end of the frame.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/actions.hpp"
#include "editor/model/layout_job.hpp"

namespace qv {

struct FormatToolbarColors {
    Rgba widget_bg{255, 255, 255, 255};  // fill of the frame
    Rgba border{220, 220, 220, 255};     // its outline
    Rgba icon{80, 80, 80, 255};          // every label
    bool dark = false;                   // the palette's dark flag: the shadow's strength
};

// A button label: text in a font family at a size, optionally struck through.
struct ToolbarLabel {
    std::string_view text;
    FontFamily family = FontFamily::Proportional;
    float size = 15.0f;
    bool struck = false;
};

// The bar's width in a panel: the smaller of (panel width − 20) and 480.
float format_toolbar_width(float panel_width);
// Alpha of the bar's drop shadow: 90 on dark palettes, 28 on light ones.
int format_toolbar_shadow_alpha(bool dark);

// The screen y of the bar's top edge in `panel`.
float format_toolbar_top(const ImRect& panel);
// The floating area "format_toolbar": centred horizontally in `panel`, its top
// 64 points above the panel's bottom, framed, with the bar inside.
void format_toolbar(const ImRect& panel, const FormatToolbarColors& colors, std::vector<Action>& actions);
// The bar's content, `width` wide including the frame's margins of 10 on each side.
void format_toolbar_area(float width, Rgba icon, std::vector<Action>& actions);
// The buttons and menu buttons in one row.
void format_toolbar_ui(Rgba icon, std::vector<Action>& actions);

// A frameless button at least 34 × 30 points with its hover text; true when
// clicked with the primary button.
bool toolbar_icon_button(Rgba color, const ToolbarLabel& label, std::string_view hover_text);

// The contents of the drop-down menus (inside an open popup).
void heading_menu(std::vector<Action>& actions);
void insert_menu(std::vector<Action>& actions);
void image_menu(std::vector<Action>& actions);

// The contents of an image block's context menu: removing the image line (the
// block editor removes block `index` after its loop) or showing the file.
void image_context_menu(std::optional<std::size_t>& pending_removal, std::size_t index, std::vector<Action>& actions,
                        const std::filesystem::path& image_path);

}  // namespace qv
