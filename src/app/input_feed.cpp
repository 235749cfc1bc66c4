/*
 * Queues input events as they are reported and passes them to Dear ImGui in shares, one
 * feed_frame() call before each NewFrame(). The reporting methods append under mutex_, which also
 * guards the record of held modifiers. That record turns left and right modifier keys into single
 * Ctrl, Shift, Alt and Super events, placed ahead of the key event that caused them. feed_frame()
 * ends a share early where a modifier changes after a press or a character, and the rest waits in
 * order for a later call.
 */
#include "app/input_feed.hpp"

#include <imgui_internal.h>

namespace qv {

namespace {

constexpr ImGuiKey modifier_keys[4] = {ImGuiMod_Ctrl, ImGuiMod_Shift, ImGuiMod_Alt, ImGuiMod_Super};

// The modifier a key belongs to (0 to 3) and whether it is the right one; -1
// for every other key.
int modifier_index(ImGuiKey key, bool& right) {
    right = false;
    switch (key) {
        case ImGuiKey_RightCtrl: right = true; [[fallthrough]];
        case ImGuiKey_LeftCtrl: return 0;
        case ImGuiKey_RightShift: right = true; [[fallthrough]];
        case ImGuiKey_LeftShift: return 1;
        case ImGuiKey_RightAlt: right = true; [[fallthrough]];
        case ImGuiKey_LeftAlt: return 2;
        case ImGuiKey_RightSuper: right = true; [[fallthrough]];
        case ImGuiKey_LeftSuper: return 3;
        default: return -1;
    }
}

// True for the combined ImGuiMod_* values only; physical keys such as ImGuiKey_LeftCtrl lie
// outside the mask and count as ordinary keys.
bool is_modifier(ImGuiKey key) { return (key & ImGuiMod_Mask_) != 0; }

}  // namespace

void InputFeed::push(const InputEvent& e) { events_.push_back(e); }

// Queues an event only on a real change. Neither this nor push() locks, so the caller must already
// hold mutex_.
void InputFeed::set_modifier(ImGuiKey mod, bool down) {
    if (((mods_ & mod) != 0) == down) return;
    mods_ = down ? (mods_ | mod) : (mods_ & ~mod);
    push({.kind = InputEvent::Kind::Key, .key = mod, .down = down});
}

void InputFeed::key(ImGuiKey key, bool down) {
    if (key == ImGuiKey_None) return;
    std::lock_guard lock(mutex_);
    bool right = false;
    if (const int m = modifier_index(key, right); m >= 0) {
        (right ? right_down_ : left_down_)[m] = down;
        // With both Ctrl keys held, releasing one leaves the other's flag set, so the combined
        // modifier stays down until the second is released.
        set_modifier(modifier_keys[m], left_down_[m] || right_down_[m]);
    }
    push({.kind = InputEvent::Kind::Key, .key = key, .down = down});
}

// Brings the record in line with a reported modifier state. Which side is held can't be told from
// it, so a newly found modifier is booked as the left key; modifiers that already agree keep their
// sides.
void InputFeed::modifiers(ImGuiKeyChord mods) {
    std::lock_guard lock(mutex_);
    for (int m = 0; m < 4; ++m) {
        const bool down = (mods & modifier_keys[m]) != 0;
        if (((mods_ & modifier_keys[m]) != 0) == down) continue;
        // Changed without a key event of ours (held before the window had the focus).
        left_down_[m] = down;
        right_down_[m] = false;
        set_modifier(modifier_keys[m], down);
    }
}

void InputFeed::character(char32_t ch) {
    std::lock_guard lock(mutex_);
    push({.kind = InputEvent::Kind::Char, .ch = ch});
}

void InputFeed::mouse_button(int button, bool down) {
    if (button < 0 || button >= ImGuiMouseButton_COUNT) return;
    std::lock_guard lock(mutex_);
    push({.kind = InputEvent::Kind::MouseButton, .button = button, .down = down});
}

void InputFeed::mouse_move(float x, float y) {
    std::lock_guard lock(mutex_);
    push({.kind = InputEvent::Kind::MouseMove, .x = x, .y = y});
}

void InputFeed::scroll(float dx, float dy) {
    std::lock_guard lock(mutex_);
    push({.kind = InputEvent::Kind::Scroll, .x = dx, .y = dy});
}

void InputFeed::focus(bool focused) {
    std::lock_guard lock(mutex_);
    if (!focused) {
        // Held modifiers are released first: Dear ImGui forgets its keys on a
        // focus loss only when the focus has not come back within the frame.
        constexpr ImGuiKey sides[4][2] = {{ImGuiKey_LeftCtrl, ImGuiKey_RightCtrl},
                                          {ImGuiKey_LeftShift, ImGuiKey_RightShift},
                                          {ImGuiKey_LeftAlt, ImGuiKey_RightAlt},
                                          {ImGuiKey_LeftSuper, ImGuiKey_RightSuper}};
        for (int m = 0; m < 4; ++m) {
            set_modifier(modifier_keys[m], false);
            for (int side = 0; side < 2; ++side) {
                bool& down = (side ? right_down_ : left_down_)[m];
                if (!down) continue;
                down = false;
                push({.kind = InputEvent::Kind::Key, .key = sides[m][side], .down = false});
            }
        }
    }
    // Queued after the releases, so Dear ImGui sees the keys go up before the focus goes.
    push({.kind = InputEvent::Kind::Focus, .down = focused});
}

void InputFeed::feed_frame() {
    ImGuiContext& g = *GImGui;
    if (!g.InputEventsQueue.empty()) return;  // Dear ImGui is still trickling the last share
    ImGuiIO& io = g.IO;
    std::lock_guard lock(mutex_);
    bool pressed_or_typed = false;
    while (!events_.empty()) {
        const InputEvent& e = events_.front();
        switch (e.kind) {
            case InputEvent::Kind::Key:
                if (is_modifier(e.key)) {
                    // The event stays at the front and opens the next share, where the flag starts
                    // out false again. Ctrl+Shift+S, tapped with left modifiers, takes three
                    // shares: Ctrl down; Shift down with S down and up; then both modifiers up.
                    // The split after Ctrl arises because the physical LeftCtrl press sets the
                    // flag too.
                    if (pressed_or_typed) return;
                } else if (e.down) {
                    pressed_or_typed = true;
                }
                io.AddKeyEvent(e.key, e.down);
                break;
            case InputEvent::Kind::Char:
                pressed_or_typed = true;
                io.AddInputCharacter(static_cast<unsigned int>(e.ch));
                break;
            case InputEvent::Kind::MouseButton: io.AddMouseButtonEvent(e.button, e.down); break;
            case InputEvent::Kind::MouseMove: io.AddMousePosEvent(e.x, e.y); break;
            case InputEvent::Kind::Scroll: io.AddMouseWheelEvent(e.x, e.y); break;
            case InputEvent::Kind::Focus: io.AddFocusEvent(e.down); break;
        }
        // Popped only after the switch, because e refers to the element at the front.
        events_.pop_front();
    }
}

// Input can wait in two places: events already handed over but still held by Dear ImGui, and those
// not yet fed. Checking only the own queue would report idle too early.
bool InputFeed::pending() const {
    if (GImGui && !GImGui->InputEventsQueue.empty()) return true;
    return !empty();
}

bool InputFeed::empty() const {
    std::lock_guard lock(mutex_);
    return events_.empty();
}

}  // namespace qv
