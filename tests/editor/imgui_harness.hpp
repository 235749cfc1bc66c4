#pragma once
// Dear ImGui without window or GL: a context with a built font atlas, synthetic
// mouse, keys and characters, and frames run on demand. Each key press is one
// frame with the key down and one with it up; a click is hover, press, release.
#include <functional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/text_field.hpp"

namespace qv::test {

enum Mod : unsigned { kNone = 0, kCtrl = 1, kShift = 2, kAlt = 4 };

class ImGuiHarness {
public:
    using Ui = std::function<void()>;

    explicit ImGuiHarness(ImVec2 display = ImVec2(800, 600)) {
        ctx_ = ImGui::CreateContext();
        ImGui::SetCurrentContext(ctx_);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.DisplaySize = display;
        io.DeltaTime = 1.0f / 60.0f;
        for (int k = 0; k < ImGuiKey_COUNT; ++k) io.KeyMap[k] = 256 + k;  // our own key codes
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        io.UserData = this;
        io.SetClipboardTextFn = [](void* user, const char* text) {
            static_cast<ImGuiHarness*>(user)->clipboard = text ? text : "";
        };
        io.GetClipboardTextFn = [](void* user) -> const char* {
            return static_cast<ImGuiHarness*>(user)->clipboard.c_str();
        };
        io.ClipboardUserData = this;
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
        io.KeyCtrl = (mods_ & kCtrl) != 0;
        io.KeyShift = (mods_ & kShift) != 0;
        io.KeyAlt = (mods_ & kAlt) != 0;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(io.DisplaySize);
        ImGui::Begin("harness", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings);
        if (ui_) ui_();
        ImGui::End();
        ImGui::Render();
        ++frames_;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }

    void key(ImGuiKey k, unsigned mods = kNone) {
        ImGuiIO& io = ImGui::GetIO();
        mods_ = mods;
        io.KeysDown[io.KeyMap[k]] = true;
        frame();
        io.KeysDown[io.KeyMap[k]] = false;
        frame();
        mods_ = kNone;
    }
    void keys(ImGuiKey k, int times, unsigned mods = kNone) {
        for (int i = 0; i < times; ++i) key(k, mods);
    }
    // Characters as the window system delivers them, one frame.
    void type(const std::string& utf8, unsigned mods = kNone) {
        mods_ = mods;
        ImGui::GetIO().AddInputCharactersUTF8(utf8.c_str());
        frame();
        mods_ = kNone;
    }
    void type_u32(char32_t c) {
        ImGui::GetIO().AddInputCharacter(static_cast<unsigned>(c));
        frame();
    }

    void move_mouse(ImVec2 p) {
        ImGui::GetIO().MousePos = p;
        frame();
    }
    void click(ImVec2 p, unsigned mods = kNone) {
        ImGuiIO& io = ImGui::GetIO();
        move_mouse(p);
        mods_ = mods;
        io.MouseDown[0] = true;
        frame();
        io.MouseDown[0] = false;
        frame();
        mods_ = kNone;
    }
    // Clicks `count` times in quick succession at the same place.
    void multi_click(ImVec2 p, int count) {
        ImGuiIO& io = ImGui::GetIO();
        move_mouse(p);
        for (int i = 0; i < count; ++i) {
            io.MouseDown[0] = true;
            frame();
            io.MouseDown[0] = false;
            frame();
        }
    }
    void drag(ImVec2 from, ImVec2 to, int steps = 4) {
        ImGuiIO& io = ImGui::GetIO();
        move_mouse(from);
        io.MouseDown[0] = true;
        frame();
        for (int i = 1; i <= steps; ++i) {
            float t = static_cast<float>(i) / static_cast<float>(steps);
            io.MousePos = ImVec2(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
            frame();
        }
        io.MouseDown[0] = false;
        frame();
    }

    std::string clipboard;
    int frame_count() const { return frames_; }

private:
    ImGuiContext* ctx_ = nullptr;
    Ui ui_;
    unsigned mods_ = kNone;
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
