#pragma once
// Dear ImGui without window or GL: a context with the default font, a fake
// renderer for its textures, synthetic mouse, keys and characters through Dear
// ImGui's event queue, and frames run on demand. Each key press is one frame
// with the key down and one with it up; a click is hover, press, release; and
// whatever Dear ImGui trickles into later frames gets them.
#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/headless.hpp"
#include "editor/text_field.hpp"

namespace qv::test {

enum Mod : unsigned { kNone = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

class ImGuiHarness {
public:
    using Ui = std::function<void()>;

    explicit ImGuiHarness(ImVec2 display = ImVec2(800, 600)) {
        ctx_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx_);
        prepare_headless_context(display.x, display.y);
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->AddFontDefault();
        io.UserData = this;
        ImGuiPlatformIO& pio = ImGui::GetPlatformIO();
        pio.Platform_SetClipboardTextFn = [](ImGuiContext*, const char* text) {
            static_cast<ImGuiHarness*>(ImGui::GetPlatformIO().Platform_ClipboardUserData)->clipboard = text ? text : "";
        };
        pio.Platform_GetClipboardTextFn = [](ImGuiContext*) -> const char* {
            return static_cast<ImGuiHarness*>(ImGui::GetPlatformIO().Platform_ClipboardUserData)->clipboard.c_str();
        };
        pio.Platform_ClipboardUserData = this;
        ImGui::GetStyle().FramePadding = ImVec2(4, 3);
        reset_text_fields();
    }
    ~ImGuiHarness() {
        reset_text_fields();
        ImGui::DestroyContext(ctx_);
    }
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    // The UI drawn every frame, inside one full-screen window.
    void set_ui(Ui ui) { ui_ = std::move(ui); }

    void frame() {
        ImGuiIO& io = ImGui::GetIO();
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("harness", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        if (ui_) ui_();
        ImGui::End();
        ImGui::Render();
        renderer_.render(ImGui::GetDrawData());
        ++frames_;
    }
    // Frames until Dear ImGui has taken every queued event.
    void settle() {
        while (!GImGui->InputEventsQueue.empty()) frame();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    void key(ImGuiKey k, unsigned mods = kNone) {
        ImGuiIO& io = ImGui::GetIO();
        set_mods(mods);
        io.AddKeyEvent(k, true);
        frame();
        io.AddKeyEvent(k, false);
        set_mods(kNone);
        frame();
        settle();
    }
    void keys(ImGuiKey k, int times, unsigned mods = kNone) {
        for (int i = 0; i < times; ++i) key(k, mods);
    }
    // Characters as the window system delivers them, one frame.
    void type(const std::string& utf8, unsigned mods = kNone) {
        set_mods(mods);
        ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
        frame();
        settle();
        set_mods(kNone);
        settle();
    }
    void type_u32(char32_t c) {
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
        frame();
        settle();
    }

    void move_mouse(ImVec2 p) {
        ImGui::GetIO().AddMousePosEvent(p.x, p.y);
        frame();
    }
    // A button goes down or up in a frame of its own.
    void button(int b, bool down) {
        ImGui::GetIO().AddMouseButtonEvent(b, down);
        frame();
    }
    void click(ImVec2 p, unsigned mods = kNone) {
        move_mouse(p);
        set_mods(mods);
        button(0, true);
        button(0, false);
        set_mods(kNone);
        settle();
    }
    // Clicks `count` times in quick succession at the same place.
    void multi_click(ImVec2 p, int count) {
        move_mouse(p);
        for (int i = 0; i < count; ++i) {
            button(0, true);
            button(0, false);
        }
    }
    void drag(ImVec2 from, ImVec2 to, int steps = 4) {
        move_mouse(from);
        button(0, true);
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            move_mouse(ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t));
        }
        button(0, false);
    }

    std::string clipboard;
    int frame_count() const { return frames_; }

private:
    // Modifier changes go through the event queue like everything else.
    void set_mods(unsigned mods) {
        ImGuiIO& io = ImGui::GetIO();
        io.AddKeyEvent(ImGuiMod_Ctrl, (mods & kCtrl) != 0);
        io.AddKeyEvent(ImGuiMod_Shift, (mods & kShift) != 0);
        io.AddKeyEvent(ImGuiMod_Alt, (mods & kAlt) != 0);
    }

    ImGuiContext* ctx_ = nullptr;
    FakeRenderer renderer_;
    Ui ui_;
    int frames_ = 0;
};

// One text field under test, shown every frame by the harness.
struct FieldUnderTest {
    ImGuiID id = text_field_id("test", 1, 0);
    std::string text;
    TextFieldOptions options;
    TextFieldResult last;
    // Results accumulated since the last `take`.
    bool changed = false, gained = false, lost = false, clicked = false, enter = false, escape = false;
    int click_count = 0;
    void show() {
        last = text_field(id, text, options);
        changed |= last.changed;
        gained |= last.gained_focus;
        lost |= last.lost_focus;
        clicked |= last.clicked;
        enter |= last.enter_pressed;
        escape |= last.escape_pressed;
        if (last.clicked) click_count = last.click_count;
    }
    void take() { changed = gained = lost = clicked = enter = escape = false; click_count = 0; }
    CursorRange cursor() const { return text_field_cursor(id).value_or(CursorRange::collapsed(~std::size_t{0})); }
    // Screen position of the middle of the caret slot before character `index`.
    ImVec2 point_at(std::size_t index) const {
        ImRect c = caret_rect(*last.layout, TextCursor{index, false});
        return ImVec2(last.text_origin.x + c.Min.x, last.text_origin.y + (c.Min.y + c.Max.y) * 0.5f);
    }
};

}  // namespace qv::test
