#include "app/shortcuts.hpp"

#include "app/keys.hpp"

namespace qv {

FullscreenKeys read_fullscreen_keys(const FrameIO& io) {
    FullscreenKeys k;
    for (const KeyPress& p : io.key_presses) {
        if (p.key == keys::F11 || (p.key == keys::F && p.ctrl && p.shift)) k.toggle = true;
        if (p.key == keys::Escape) k.escape = true;
    }
    return k;
}

Shortcuts read_shortcuts(const FrameIO& io) {
    Shortcuts s;
    s.paste = io.paste_event;
    for (const KeyPress& p : io.key_presses) {
        if (!p.ctrl) continue;
        switch (p.key) {
            case keys::N: s.new_note = true; break;
            case keys::F: s.search = s.search || !p.shift; break;
            case keys::B: s.bold = true; break;
            case keys::I: s.italic = s.italic || !p.shift; break;
            case keys::K: s.link = true; break;
            case keys::H: s.highlight = s.highlight || p.shift; break;
            case keys::V: s.paste = true; break;
            default: break;
        }
    }
    return s;
}

bool clean_view_key(const FrameIO& io) {
    for (const KeyPress& p : io.key_presses)
        if (p.key == keys::E && p.ctrl && !p.shift) return true;
    return false;
}

}  // namespace qv
