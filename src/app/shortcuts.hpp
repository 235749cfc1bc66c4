#pragma once
// The global keyboard shortcuts, read from this frame's input of the current
// Dear ImGui context: keys pressed this frame (held keys repeating) with the
// modifiers held at that moment. Letter keys follow the keyboard layout.
namespace qv {

struct FullscreenKeys {
    bool toggle = false;  // F11, or Strg+Umschalt+F
    bool escape = false;
};
FullscreenKeys read_fullscreen_keys();

struct Shortcuts {
    bool new_note = false;   // Strg+N (Umschalt may be held)
    bool search = false;     // Strg+F
    bool bold = false;       // Strg+B, Strg+Umschalt+B
    bool italic = false;     // Strg+I
    bool link = false;       // Strg+K, Strg+Umschalt+K
    bool highlight = false;  // Strg+Umschalt+H
    bool paste = false;      // Strg+V
};
Shortcuts read_shortcuts();

// Strg+E without Umschalt.
bool clean_view_key();

// Escape pressed while a menu or popup is open closes the top one, and no
// other part of this frame (a dialog, fullscreen, a text field) sees the key;
// it stays taken until released. Call before anything else reads the keys.
// True when it closed one.
bool escape_closes_popup();

}  // namespace qv
