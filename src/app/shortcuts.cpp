/*
 * Turns Dear ImGui's key state for this frame into plain flags and lets Escape close the top
 * popup. escape_closes_popup has to run before the readers, because it locks the key they would
 * otherwise report.
 */
#include "app/shortcuts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

namespace qv {

namespace {

bool pressed(ImGuiKey key) { return ImGui::IsKeyPressed(key, true); }
bool ctrl() { return ImGui::GetIO().KeyCtrl; }
bool shift() { return ImGui::GetIO().KeyShift; }

}  // namespace

FullscreenKeys read_fullscreen_keys() {
    FullscreenKeys k;
    k.toggle = pressed(ImGuiKey_F11) || (pressed(ImGuiKey_F) && ctrl() && shift());
    k.escape = pressed(ImGuiKey_Escape);
    return k;
}

Shortcuts read_shortcuts() {
    Shortcuts s;
    if (!ctrl()) return s;
    s.new_note = pressed(ImGuiKey_N);
    // Umschalt is tested where it separates two shortcuts: with it held, this key toggles
    // fullscreen instead.
    s.search = pressed(ImGuiKey_F) && !shift();
    s.bold = pressed(ImGuiKey_B);
    s.italic = pressed(ImGuiKey_I) && !shift();
    s.link = pressed(ImGuiKey_K);
    s.highlight = pressed(ImGuiKey_H) && shift();
    s.paste = pressed(ImGuiKey_V);
    return s;
}

bool clean_view_key() { return ctrl() && !shift() && pressed(ImGuiKey_E); }

bool escape_closes_popup() {
    ImGuiContext& g = *GImGui;
    // Key repeat is off here, so holding Escape does not close one popup after another.
    if (g.OpenPopupStack.empty() || !ImGui::IsKeyPressed(ImGuiKey_Escape, false)) return false;
    const ImGuiPopupData& top = g.OpenPopupStack.back();
    if (top.Window && (top.Window->Flags & ImGuiWindowFlags_Modal)) return false;
    // The number is how many popups stay open: with three open, 2 remain.
    ImGui::ClosePopupToLevel(g.OpenPopupStack.Size - 1, true);
    ImGui::SetKeyOwner(ImGuiKey_Escape, ImHashStr("escape_closes_popup"), ImGuiInputFlags_LockUntilRelease);
    return true;
}

}  // namespace qv
