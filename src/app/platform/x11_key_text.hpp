#pragma once
// The text of key presses on keys whose mapping has just changed, read on an
// X connection of our own.
//
// Tools that type characters the layout lacks (xdotool, password managers,
// on-screen keyboards) map a spare key code to the character, press and
// release it, and map it back, all within a few milliseconds. GLFW looks the
// key up when it reads the press, on the connection OpenGL also draws through;
// while a frame is sent to the display (10 to 30 ms under software GL) that
// connection is busy, the mapping is already back, and the character is lost or
// becomes the next one. Where the server has the RECORD extension, the reader
// is handed every client's mapping change with its symbols and the window's
// key presses in the order the server carried them out, so each press's
// character is known without asking the server afterwards; without it, the key
// is looked up on this connection the moment its press arrives.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace qv {

class KeyTextReader {
public:
    // Reads the key presses of the window (null without one). Until its own
    // connections are set up, every press keeps GLFW's text.
    static std::unique_ptr<KeyTextReader> start(unsigned long window);
    virtual ~KeyTextReader() = default;

    // For GLFW's report of the next key press with this key code (in the order
    // the presses came): the text the key made at that moment when its mapping
    // changed in the last seconds, else none (GLFW's own text stands). Waits a
    // little for the reader to have seen the press; when it has not by then, it
    // never answers again.
    virtual std::optional<std::u32string> text_of_next_press(unsigned keycode) = 0;
};

}  // namespace qv
