#pragma once
// Pointing at things in a headless run of the application: clicks held like
// a person's or pressed and released at once, the format toolbar's buttons.
#include <optional>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_fixture.hpp"

namespace qv {

// A click held like a person's (a few frames down), or press and release back to back.
inline void click_at(AppFixture& f, ImVec2 p, bool held) {
    f.ui.move_mouse(p.x, p.y);
    f.frame();
    f.ui.input().mouse_button(0, true);
    if (held) f.frames(5);
    f.ui.input().mouse_button(0, false);
    f.ui.frames_until_idle(*f.app);
    f.frames(2);
}

// The centre of the toolbar button with this hover text, found by hovering along the bar.
inline std::optional<ImVec2> toolbar_button(AppFixture& f, std::string_view hover) {
    ImGuiWindow* bar = ImGui::FindWindowByName("format_toolbar");
    if (!bar) return std::nullopt;
    const ImGuiID bar_id = bar->ID;
    const ImGuiID id = ImHashStr("##tb", 0, ImHashStr(hover.data(), hover.size(), bar_id));
    const ImRect r = bar->Rect();
    const float y = 0.5f * (r.Min.y + r.Max.y);
    for (float x = r.Min.x + 2; x < r.Max.x; x += 6) {
        f.ui.move_mouse(x, y);
        f.frame();
        if (GImGui->HoveredId == id) return ImVec2(x + 3, y);
    }
    return std::nullopt;
}

}  // namespace qv
