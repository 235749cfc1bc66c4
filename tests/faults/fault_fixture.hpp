#pragma once
// What the scenarios of the whole app share: typing into the open note as the
// user does, pressing the buttons of a window, and what was lost.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/app_fixture.hpp"
#include "editor/editor_sync.hpp"
#include "fault_support.hpp"
#include "store/text.hpp"

namespace qv {

// Types at the end of the open note: a click into the column's first row,
// Strg+Ende, then the text, one character a frame.
inline void type_at_end(AppFixture& f, const std::u32string& text) {
    App& app = *f.app;
    app.fullscreen = true;  // the editor column alone, centred in the window
    f.frame();
    f.ui.click(app, 0.5f * (1440 - 760) + 4, 116);
    f.ui.tap(ImGuiKey_End, ImGuiMod_Ctrl);
    f.ui.type(text);
    f.ui.frames_until_idle(app);
}

// The id of a button in a window, `row` being the PushID(int) it lies under.
inline ImGuiID button_id(const char* window, const char* label, std::optional<int> row = std::nullopt) {
    ImGuiID seed = ImHashStr(window);
    if (row) seed = ImHashData(&*row, sizeof(int), seed);
    return ImHashStr(label, 0, seed);
}

// Clicks the button with this id in the named window, found by moving the
// pointer down its left side and along each row that begins with an item;
// false when none is there.
inline bool click_button(AppFixture& f, const char* window, ImGuiID id) {
    ImGuiWindow* w = ImGui::FindWindowByName(window);
    if (!w) return false;
    const ImRect r = w->Rect();
    for (float y = r.Min.y + 2; y < r.Max.y; y += 3) {
        // Rows of buttons start at the left edge.
        for (float x = r.Min.x + 16; x < r.Max.x; x += 12) {
            f.ui.move_mouse(x, y);
            f.frame();
            if (GImGui->HoveredId == id) {
                f.ui.click(*f.app, x, y);
                return true;
            }
            if (x == r.Min.x + 16 && GImGui->HoveredId == 0) break;
        }
    }
    return false;
}

// How many bytes of `pieces` appear in none of `texts`.
inline std::size_t bytes_missing(const std::vector<std::string>& pieces, const std::vector<std::string>& texts) {
    std::size_t missing = 0;
    for (const std::string& p : pieces) {
        bool found = false;
        for (const std::string& t : texts) found = found || t.find(p) != std::string::npos;
        if (!found) missing += p.size();
    }
    return missing;
}

// The contents of every note file under `folder`.
inline std::vector<std::string> note_texts(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (it->is_regular_file() && it->path().extension() == ".md")
            if (auto text = read_file(it->path())) out.push_back(std::move(*text));
    return out;
}

// The line every scenario ends with; no byte may be lost.
inline void report_lost(const std::string& scenario, const std::string& counts, std::size_t lost) {
    faults::report(scenario, counts, lost);
    EXPECT_EQ(lost, 0u) << scenario;
}

inline std::u32string u32(const std::string& ascii) { return std::u32string(ascii.begin(), ascii.end()); }

}  // namespace qv
