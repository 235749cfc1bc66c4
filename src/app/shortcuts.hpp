#pragma once
// The global keyboard shortcuts, read from this frame's queued key presses.
#include "app/frame_io.hpp"

namespace qv {

struct FullscreenKeys {
    bool toggle = false;  // F11, or Strg+Umschalt+F
    bool escape = false;
};
FullscreenKeys read_fullscreen_keys(const FrameIO& io);

struct Shortcuts {
    bool new_note = false;   // Strg+N (Umschalt may be held)
    bool search = false;     // Strg+F
    bool bold = false;       // Strg+B, Strg+Umschalt+B
    bool italic = false;     // Strg+I
    bool link = false;       // Strg+K, Strg+Umschalt+K
    bool highlight = false;  // Strg+Umschalt+H
    bool paste = false;      // a paste event, or Strg+V
};
Shortcuts read_shortcuts(const FrameIO& io);

// Strg+E without Umschalt.
bool clean_view_key(const FrameIO& io);

}  // namespace qv
