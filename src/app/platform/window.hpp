#pragma once
// The one native window: GLFW + OpenGL 3, Dear ImGui drawn with its OpenGL
// backend. The main thread reads the window's events the moment they arrive;
// frames run on a UI thread of their own, fed through app/input_feed.hpp.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/frame_io.hpp"

namespace qv {

struct WindowOptions {
    std::string title;
    std::string wm_class;  // the X11 class (the desktop id), so docks group the window under its icon
    int width = 1440;
    int height = 900;
    int min_width = 760;
    int min_height = 480;
    const RgbaImage* icon = nullptr;
    bool fullscreen = false;
    bool screenshot_mode = false;  // no focus on open, kept below other windows
};

// Creates the window, then on the UI thread the Dear ImGui context, calls
// `create` once, runs frames until the window closes and calls the handler's
// exit hook there. Returns an error text when the window cannot be created.
std::optional<std::string> run_window(const WindowOptions& options,
                                      const std::function<std::unique_ptr<FrameHandler>()>& create);

// The X11 window through which this program last took the clipboard (0 when
// it never did).
unsigned long own_clipboard_window();

// The main window's X11 window (0 while there is none).
unsigned long main_x11_window();

}  // namespace qv
