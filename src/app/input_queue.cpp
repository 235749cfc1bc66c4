/*
 * Collects window events in one queue and, frame by frame, writes as many of them into Dear
 * ImGui's state as one frame can tell apart. The pushing methods only append; feed_frame runs
 * feed_events, which applies events from the front until one has to wait, and then derives the
 * modifier flags from the resulting key state. A waiting event stays at the front and holds back
 * all that came after it, so order is kept across frames.
 */
#include "app/input_queue.hpp"

#include <imgui.h>

#include <set>

#include "app/keys.hpp"

namespace qv {

void InputQueue::key(int code, bool down, int mods) {
    events_.push_back({InputEvent::Kind::Key, code, down, mods, 0, 0, 0});
}
void InputQueue::character(char32_t ch) { events_.push_back({InputEvent::Kind::Char, 0, false, 0, 0, 0, ch}); }
void InputQueue::mouse_button(int button, bool down) {
    events_.push_back({InputEvent::Kind::MouseButton, button, down, 0, 0, 0, 0});
}
void InputQueue::mouse_move(float x, float y) { events_.push_back({InputEvent::Kind::MouseMove, 0, false, 0, x, y, 0}); }
void InputQueue::scroll(float dx, float dy) { events_.push_back({InputEvent::Kind::Scroll, 0, false, 0, dx, dy, 0}); }
void InputQueue::focus(bool focused) { events_.push_back({InputEvent::Kind::Focus, 0, focused, 0, 0, 0, 0}); }

namespace {
// Reads the key state, not the `mods` of the events, so clearing KeysDown on lost focus clears the
// modifiers too. With both Ctrl keys held, releasing one keeps KeyCtrl set.
void update_modifiers(ImGuiIO& io) {
    io.KeyCtrl = io.KeysDown[keys::LeftCtrl] || io.KeysDown[keys::RightCtrl];
    io.KeyShift = io.KeysDown[keys::LeftShift] || io.KeysDown[keys::RightShift];
    io.KeyAlt = io.KeysDown[keys::LeftAlt] || io.KeysDown[keys::RightAlt];
    io.KeySuper = io.KeysDown[keys::LeftSuper] || io.KeysDown[keys::RightSuper];
}
}  // namespace

bool InputQueue::feed_frame(ImGuiIO& io, FrameIO& frame) {
    // The events go first, because the modifiers are computed from the KeysDown they change.
    const bool more = feed_events(io, frame);
    update_modifiers(io);
    return more;
}

bool InputQueue::feed_events(ImGuiIO& io, FrameIO& frame) {
    // These start empty on each call, so the front event never has to wait twice and the queue
    // always moves on.
    std::set<int> keys_changed, buttons_changed;
    bool had_chars = false, had_keys = false, had_buttons = false;
    while (!events_.empty()) {
        const InputEvent e = events_.front();
        switch (e.kind) {
            case InputEvent::Kind::Key:
                // The break leaves the switch, not the loop: a code outside 0 to 511 is popped
                // unused instead of indexing past the array or blocking the queue.
                if (e.code < 0 || e.code >= keys::Count) break;
                // A second change of one key, or a key after typed text, waits a frame
                // so that widgets see text and keys in the order they came.
                if (keys_changed.count(e.code) || had_chars || had_buttons) return true;
                // With A down, A up queued, the down is applied and the up finds 65 in the set and
                // waits. Shift down and A down are different codes and share a frame.
                keys_changed.insert(e.code);
                had_keys = true;
                io.KeysDown[e.code] = e.down;
                // The press keeps the modifiers of its own event. If V goes down with Ctrl held
                // and Ctrl goes up in the same frame, KeyCtrl ends false, yet the record and
                // paste_event still count it as Ctrl+V.
                if (e.down) {
                    // The modifier state including the key itself when it is one.
                    frame.key_presses.push_back(KeyPress{e.code, (e.mods & keys::ModCtrl) != 0,
                                                         (e.mods & keys::ModShift) != 0,
                                                         (e.mods & keys::ModAlt) != 0});
                    if (e.code == keys::V && (e.mods & keys::ModCtrl)) frame.paste_event = true;
                }
                break;
            case InputEvent::Kind::Char:
                // Characters may follow each other within a frame, but not a key or button change.
                if (had_keys || had_buttons) return true;
                had_chars = true;
                io.AddInputCharacter(static_cast<unsigned int>(e.ch));
                break;
            case InputEvent::Kind::MouseButton:
                if (e.code < 0 || e.code >= 5) break;
                if (buttons_changed.count(e.code) || had_chars || had_keys) return true;
                buttons_changed.insert(e.code);
                had_buttons = true;
                io.MouseDown[e.code] = e.down;
                break;
            case InputEvent::Kind::MouseMove:
                // A move after a button change waits, so a click lands where it was made.
                if (had_buttons) return true;
                io.MousePos = ImVec2(e.x, e.y);
                break;
            case InputEvent::Kind::Scroll:
                // Added, not assigned, so several scroll events in one frame sum up, while of
                // several moves only the last position remains.
                io.MouseWheelH += e.x;
                io.MouseWheel += e.y;
                break;
            case InputEvent::Kind::Focus:
                if (!e.down) {
                    // Losing focus releases every key, so none stays stuck.
                    for (bool& k : io.KeysDown) k = false;
                }
                break;
        }
        // Reached only by events that were applied or dropped; one that waits has returned before
        // this.
        events_.pop_front();
    }
    return false;
}

// Dear ImGui finds its own keys through this map, whose values are indexes into the KeysDown array
// that feed_events writes.
void setup_imgui_keymap(ImGuiIO& io) {
    io.KeyMap[ImGuiKey_Tab] = keys::Tab;
    io.KeyMap[ImGuiKey_LeftArrow] = keys::Left;
    io.KeyMap[ImGuiKey_RightArrow] = keys::Right;
    io.KeyMap[ImGuiKey_UpArrow] = keys::Up;
    io.KeyMap[ImGuiKey_DownArrow] = keys::Down;
    io.KeyMap[ImGuiKey_PageUp] = keys::PageUp;
    io.KeyMap[ImGuiKey_PageDown] = keys::PageDown;
    io.KeyMap[ImGuiKey_Home] = keys::Home;
    io.KeyMap[ImGuiKey_End] = keys::End;
    io.KeyMap[ImGuiKey_Insert] = keys::Insert;
    io.KeyMap[ImGuiKey_Delete] = keys::Delete;
    io.KeyMap[ImGuiKey_Backspace] = keys::Backspace;
    io.KeyMap[ImGuiKey_Space] = keys::Space;
    io.KeyMap[ImGuiKey_Enter] = keys::Enter;
    io.KeyMap[ImGuiKey_Escape] = keys::Escape;
    io.KeyMap[ImGuiKey_KeyPadEnter] = keys::KeypadEnter;
    io.KeyMap[ImGuiKey_A] = keys::A;
    io.KeyMap[ImGuiKey_C] = keys::C;
    io.KeyMap[ImGuiKey_V] = keys::V;
    io.KeyMap[ImGuiKey_X] = keys::X;
    io.KeyMap[ImGuiKey_Y] = keys::Y;
    io.KeyMap[ImGuiKey_Z] = keys::Z;
}

}  // namespace qv
