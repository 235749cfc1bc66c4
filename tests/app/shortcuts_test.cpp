/*
 * Checks which action each key chord triggers by feeding one key tap into a headless UI and
 * recording what the shortcut readers report. The handler polls those readers in each frame and
 * appends one letter per reported action, so the string shows both what fired and how often. A
 * table pairs each chord with its expected string, where an empty one means that nothing may
 * react.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/headless.hpp"
#include "app/shortcuts.hpp"

using namespace qv;

namespace {

// Reads the shortcuts in every frame, as the frame update does.
struct Probe : FrameHandler {
    std::string fired;  // n s b i l h p, f (fullscreen toggle), e (escape), c (clean view), in frame order
    void update(FrameIO&) override {
        const Shortcuts s = read_shortcuts();
        const FullscreenKeys fk = read_fullscreen_keys();
        // Separate ifs instead of an else chain: a chord that sets off two actions yields two
        // letters and fails the comparison.
        if (s.new_note) fired += "n";
        if (s.search) fired += "s";
        if (s.bold) fired += "b";
        if (s.italic) fired += "i";
        if (s.link) fired += "l";
        if (s.highlight) fired += "h";
        if (s.paste) fired += "p";
        if (fk.toggle) fired += "f";
        if (fk.escape) fired += "e";
        if (clean_view_key()) fired += "c";
    }
    void on_exit() override {}
};

}  // namespace

TEST(Shortcuts, TableOfChords) {
    struct Case {
        ImGuiKey key;
        ImGuiKeyChord mods;
        const char* expect;
    } cases[] = {
        {ImGuiKey_N, ImGuiMod_Ctrl, "n"},  {ImGuiKey_N, ImGuiMod_Ctrl | ImGuiMod_Shift, "n"},
        {ImGuiKey_N, 0, ""},               {ImGuiKey_F, ImGuiMod_Ctrl, "s"},
        {ImGuiKey_F, ImGuiMod_Ctrl | ImGuiMod_Shift, "f"}, {ImGuiKey_B, ImGuiMod_Ctrl | ImGuiMod_Shift, "b"},
        {ImGuiKey_I, ImGuiMod_Ctrl, "i"},  {ImGuiKey_I, ImGuiMod_Ctrl | ImGuiMod_Shift, ""},
        {ImGuiKey_K, ImGuiMod_Ctrl | ImGuiMod_Shift, "l"}, {ImGuiKey_H, ImGuiMod_Ctrl, ""},
        {ImGuiKey_H, ImGuiMod_Ctrl | ImGuiMod_Shift, "h"}, {ImGuiKey_V, ImGuiMod_Ctrl, "p"},
        {ImGuiKey_F11, 0, "f"},            {ImGuiKey_Escape, 0, "e"},
        {ImGuiKey_E, ImGuiMod_Ctrl, "c"},  {ImGuiKey_E, ImGuiMod_Ctrl | ImGuiMod_Shift, ""},
    };
    for (const auto& c : cases) {
        // A new UI and probe per case keep earlier keys and letters out of the next one.
        Headless h;
        Probe p;
        h.tap(c.key, c.mods);
        h.frames_until_idle(p);
        EXPECT_EQ(p.fired, c.expect) << ImGui::GetKeyName(c.key) << " mods " << c.mods;
    }
}
