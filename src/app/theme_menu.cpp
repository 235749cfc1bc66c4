/*
 * Draws one swatch per theme id in a row and returns the id clicked in this frame, if any. An
 * invisible button takes the input, and a miniature of the theme is painted over its rectangle.
 */
#include "app/theme_menu.hpp"

#include <imgui.h>

#include "app/painted_widgets.hpp"
#include "app/theme.hpp"

namespace qv {

std::optional<std::string> theme_menu(std::string_view current_id) {
    std::optional<std::string> clicked;
    bool first = true;
    for (std::string_view id : theme_ids) {
        const ThemePalette p = palette_for_theme(id);
        // Called before each later swatch, not after each one, so whatever follows the row starts
        // a new line.
        if (!first) ImGui::SameLine();
        first = false;
        // The buttons share one label; the theme id keeps them apart.
        ImGui::PushID(p.id.c_str());
        const ImVec2 size(34.0f, 24.0f);
        bool pressed = ImGui::InvisibleButton("swatch", size);
        ImVec2 min = ImGui::GetItemRectMin();
        ImVec2 max(min.x + size.x, min.y + size.y);
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const float radius = 5.0f;
        draw->AddRectFilled(min, max, to_imu32(p.editor_bg), radius);
        draw->AddRectFilled(min, ImVec2(min.x + 11.0f, max.y), to_imu32(p.sidebar_bg), radius,
                            ImDrawFlags_RoundCornersLeft);
        // Shifted right to centre the dot beside the 11-wide strip: 17 + 6 = 23, against (11 + 34)
        // / 2 = 22.5.
        ImVec2 centre((min.x + max.x) * 0.5f + 6.0f, (min.y + max.y) * 0.5f);
        draw->AddCircleFilled(centre, 4.0f, to_imu32(p.accent));
        if (p.id == current_id)
            draw->AddRect(min, max, to_imu32(p.accent), radius, 0, 2.0f);
        else
            draw->AddRect(min, max, IM_COL32(0xA0, 0xA0, 0xA0, 0xFF), radius, 0, 1.0f);
        hover_text(p.name);
        if (pressed) clicked = p.id;
        ImGui::PopID();
    }
    return clicked;
}

}  // namespace qv
