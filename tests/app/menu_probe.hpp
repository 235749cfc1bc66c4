#pragma once
// Finding the entries of menus in a headless run: the pointer is moved down a
// column and every distinct item that reacts to it is one row.
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/actions.hpp"
#include "app/frame_io.hpp"
#include "app/headless.hpp"

namespace qv {

// Draws a body in a plain window at the top left; what it queues stays queued.
struct MenuHost final : FrameHandler {
    std::function<void()> body;
    void update(FrameIO&) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(420, 860));
        ImGui::Begin("menu_host", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        if (body) body();
        ImGui::End();
    }
    void on_exit() override {}
};

// The centres of the items under the pointer along x, from y0 to y1, in order.
inline std::vector<ImVec2> hover_rows(Headless& ui, FrameHandler& h, float x, float y0, float y1) {
    std::vector<ImVec2> rows;
    ImGuiID current = 0;
    float first = 0, last = 0;
    const auto close = [&] {
        if (current) rows.push_back(ImVec2(x, 0.5f * (first + last)));
    };
    for (float y = y0; y <= y1; y += 2.0f) {
        ui.move_mouse(x, y);
        ui.frame(h);
        const ImGuiID id = GImGui->HoveredId;
        if (id != current) {
            close();
            current = id;
            first = y;
        }
        last = y;
    }
    close();
    return rows;
}

// The top-most open popup, or null.
inline ImGuiWindow* open_popup_window() {
    ImGuiContext& g = *GImGui;
    return g.OpenPopupStack.empty() ? nullptr : g.OpenPopupStack.back().Window;
}

inline void right_click(Headless& ui, FrameHandler& h, float x, float y) {
    ui.move_mouse(x, y);
    ui.frame(h);
    ui.input().mouse_button(1, true);
    ui.frame(h);
    ui.input().mouse_button(1, false);
    ui.frame(h);
}

// A queued action as text, for comparisons: its kind and its payload.
inline std::string describe(const Action& a) {
    return std::visit(
        [](const auto& act) -> std::string {
            using T = std::decay_t<decltype(act)>;
            if constexpr (std::is_same_v<T, action::TogglePin>) return "TogglePin " + act.path.string();
            if constexpr (std::is_same_v<T, action::ToggleArchive>) return "ToggleArchive " + act.path.string();
            if constexpr (std::is_same_v<T, action::OpenExportDialog>) return "OpenExportDialog";
            if constexpr (std::is_same_v<T, action::CopyAsMarkdown>) return "CopyAsMarkdown " + act.path.string();
            if constexpr (std::is_same_v<T, action::InsertImageFromFile>) return "InsertImageFromFile";
            if constexpr (std::is_same_v<T, action::ShowInExplorer>) return "ShowInExplorer " + act.path.string();
            if constexpr (std::is_same_v<T, action::TrashNote>) return "TrashNote " + act.path.string();
            if constexpr (std::is_same_v<T, action::SetTheme>) return "SetTheme " + act.theme;
            if constexpr (std::is_same_v<T, action::OpenVault>) return "OpenVault " + act.folder.string();
            if constexpr (std::is_same_v<T, action::ChooseVaultFolder>) return "ChooseVaultFolder";
            if constexpr (std::is_same_v<T, action::CreateSampleVault>) return "CreateSampleVault";
            if constexpr (std::is_same_v<T, action::OpenVaultSettings>) return "OpenVaultSettings";
            if constexpr (std::is_same_v<T, action::EmptyTrash>) return "EmptyTrash";
            if constexpr (std::is_same_v<T, action::NewFolder>) return "NewFolder " + act.parent;
            if constexpr (std::is_same_v<T, action::RenameFolder>) return "RenameFolder " + act.folder;
            if constexpr (std::is_same_v<T, action::DeleteEmptyFolder>) return "DeleteEmptyFolder " + act.folder;
            if constexpr (std::is_same_v<T, action::RenameTag>) return "RenameTag " + act.tag;
            if constexpr (std::is_same_v<T, action::RemoveTagEverywhere>) return "RemoveTagEverywhere " + act.tag;
            return "other";
        },
        a);
}

// Clicks each row in turn and gives what each click queued (taken off the queue).
inline std::vector<std::string> click_each(Headless& ui, FrameHandler& h, std::vector<Action>& queue,
                                           const std::vector<ImVec2>& rows) {
    std::vector<std::string> out;
    for (const ImVec2& r : rows) {
        queue.clear();
        ui.click(h, r.x, r.y);
        std::string text;
        for (const Action& a : queue) text += (text.empty() ? "" : "; ") + describe(a);
        out.push_back(text);
    }
    queue.clear();
    return out;
}

}  // namespace qv
