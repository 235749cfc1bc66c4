#pragma once
// What the window shell hands the application each frame, and what the
// application asks of the window in return. The real window (src/app/platform)
// and the headless harness fill the same record.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/image_codec.hpp"

namespace qv {

using MonoClock = std::chrono::steady_clock;
using MonoTime = MonoClock::time_point;

// Elapsed seconds from `from` to `to` as a 32-bit float (whole seconds plus
// nanoseconds / 1e9).
float seconds_between(MonoTime from, MonoTime to);
// Whole seconds from `from` to `to`.
long long whole_seconds_between(MonoTime from, MonoTime to);

// Seconds after which Dear ImGui gives up the buffers of a window no longer
// shown (a menu closed, a popup gone), rather than after a minute.
inline constexpr float kToolkitCompactSeconds = 3.0f;

// Keys, mouse and typed text reach the application through Dear ImGui's own
// input (see app/input_feed.hpp); the rest of a frame's exchange is here.
struct FrameIO {
    // In
    MonoTime now{};
    std::vector<std::string> dropped_files;  // paths dropped onto the window this frame
    bool popup_open = false;                 // filled in by the app from the toolkit
    // The user asked to close the window; it closes only when the app sets `close`.
    bool close_requested = false;
    // The system asked the program to end (SIGTERM, SIGHUP, SIGINT).
    bool end_requested = false;

    // Out
    std::optional<float> repaint_within;  // seconds; the smallest request wins
    std::optional<std::string> title;
    std::optional<bool> fullscreen;
    // Asks for an image of the window once this frame is drawn; the window hands
    // the premultiplied RGBA pixels to the callback and runs another frame.
    std::function<void(RgbaImage)> screenshot_request;
    bool close = false;

    void request_repaint(float seconds) {
        if (!repaint_within || seconds < *repaint_within) repaint_within = seconds;
    }
};

// The application as the window shell drives it.
struct FrameHandler {
    virtual ~FrameHandler() = default;
    virtual void update(FrameIO& io) = 0;
    // The frame's draw data has been drawn: what it named may be freed now.
    virtual void frame_rendered() {}
    virtual void on_exit() = 0;
};

}  // namespace qv
