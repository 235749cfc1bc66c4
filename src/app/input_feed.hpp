#pragma once
// Input events on their way from the window system (or a test) into Dear
// ImGui's own event queue. Dear ImGui trickles them: a press and its release,
// a click and the next move, typed text and editing keys land in separate
// frames. One rule it lacks is kept here: a modifier change that follows a key
// press or typed text waits for the next frame, so that the press is seen with
// the modifiers it was made with (n and then Strg is never Strg+N, Strg+End
// released quickly is never a plain End).
//
// Events may be pushed from another thread than the one that feeds frames.
#include <deque>
#include <mutex>

#include <imgui.h>

namespace qv {

struct InputEvent {
    enum class Kind { Key, Char, MouseButton, MouseMove, Scroll, Focus };
    Kind kind = Kind::Key;
    ImGuiKey key = ImGuiKey_None;  // Key: a named key or a modifier (ImGuiMod_*)
    int button = 0;                // MouseButton
    bool down = false;             // Key, MouseButton; Focus: gained
    float x = 0, y = 0;            // MouseMove: position; Scroll: offsets
    char32_t ch = 0;               // Char
};

class InputFeed {
public:
    // A key goes down or up. Modifier keys (either side) also change the
    // modifier state, which is queued first.
    void key(ImGuiKey key, bool down);
    // The modifiers the window system reports with an event (ImGuiMod_* bits):
    // a difference from the state tracked here is queued as a change.
    void modifiers(ImGuiKeyChord mods);
    void character(char32_t ch);
    void mouse_button(int button, bool down);
    void mouse_move(float x, float y);
    void scroll(float dx, float dy);
    // Losing focus releases every key and modifier.
    void focus(bool focused);

    // Hands the next frame's share of events to the current context's queue,
    // once Dear ImGui has taken everything handed to it before.
    void feed_frame();
    // True while events wait here or in Dear ImGui's queue of the current context.
    bool pending() const;
    bool empty() const;

private:
    void push(const InputEvent& e);
    void set_modifier(ImGuiKey mod, bool down);

    mutable std::mutex mutex_;
    std::deque<InputEvent> events_;
    ImGuiKeyChord mods_ = 0;
    bool left_down_[4] = {}, right_down_[4] = {};  // Ctrl, Shift, Alt, Super
};

}  // namespace qv
