#pragma once
// Input events queued by the window shell (or a test) and handed to Dear ImGui
// frame by frame. ImGui 1.86 sees only key and button state, so a press and its
// release must land in different frames; the queue holds back every event that
// would hide an earlier one, and no tap is ever lost.
#include <deque>
#include <string>

#include "app/frame_io.hpp"

struct ImGuiIO;

namespace qv {

struct InputEvent {
    enum class Kind { Key, Char, MouseButton, MouseMove, Scroll, Focus };
    Kind kind = Kind::Key;
    int code = 0;      // key code or mouse button
    bool down = false; // key / button state; window focus
    int mods = 0;      // keys::Mod* at the moment of the event
    float x = 0, y = 0;
    char32_t ch = 0;
};

class InputQueue {
public:
    void key(int code, bool down, int mods);
    void character(char32_t ch);
    void mouse_button(int button, bool down);
    void mouse_move(float x, float y);
    void scroll(float dx, float dy);
    void focus(bool focused);
    bool empty() const { return events_.empty(); }
    std::size_t size() const { return events_.size(); }

    // Applies this frame's share of the queue to `io` and records key presses
    // in `frame`. Returns true when events are left for a later frame.
    bool feed_frame(ImGuiIO& io, FrameIO& frame);

private:
    bool feed_events(ImGuiIO& io, FrameIO& frame);
    std::deque<InputEvent> events_;
};

// Points Dear ImGui's navigation keys at our key codes.
void setup_imgui_keymap(ImGuiIO& io);

}  // namespace qv
