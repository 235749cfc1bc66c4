#pragma once
// Where the parts of a dialog window are in a headless run, so that a test
// can click them as a user would.
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

namespace qv {

// The window when it was shown in the last frame, else null.
inline ImGuiWindow* shown_window(const char* title) {
    ImGuiWindow* w = ImGui::FindWindowByName(title);
    return w && w->Active ? w : nullptr;
}

// A hover text (tooltip) shown in the last frame.
inline bool tooltip_shown() {
    for (ImGuiWindow* w : ImGui::GetCurrentContext()->Windows)
        if (w->Active && !w->Hidden && (w->Flags & ImGuiWindowFlags_Tooltip)) return true;
    return false;
}

// The centre of the index-th button of a window's last row (buttons laid out
// left to right with the given labels).
inline ImVec2 bottom_button(const char* title, const std::vector<const char*>& labels, std::size_t index) {
    ImGuiWindow* w = ImGui::FindWindowByName(title);
    if (!w) return ImVec2(-1, -1);
    const ImGuiStyle& st = ImGui::GetStyle();
    float x = w->Pos.x + st.WindowPadding.x;
    float width = 0;
    for (std::size_t i = 0; i <= index; ++i) {
        if (i > 0) x += width + st.ItemSpacing.x;
        width = ImGui::CalcTextSize(labels[i]).x + st.FramePadding.x * 2;
    }
    return ImVec2(x + width * 0.5f, w->Pos.y + w->Size.y - st.WindowPadding.y - ImGui::GetFrameHeight() * 0.5f);
}

// The centre of the close button in a window's title bar.
inline ImVec2 close_button(const char* title) {
    ImGuiWindow* w = ImGui::FindWindowByName(title);
    if (!w) return ImVec2(-1, -1);
    const ImGuiStyle& st = ImGui::GetStyle();
    const float fs = ImGui::GetFontSize();
    return ImVec2(w->Pos.x + w->Size.x - st.FramePadding.x - fs * 0.5f, w->Pos.y + st.FramePadding.y + fs * 0.5f);
}

}  // namespace qv
