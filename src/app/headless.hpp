#pragma once
// Runs the application frame by frame with Dear ImGui but no window and no GL:
// the font atlas is built, draw data is discarded, input is synthetic and the
// monotonic clock is ours to move. Used by tests and benchmarks.
#include <functional>
#include <memory>
#include <string>

#include "app/frame_io.hpp"
#include "app/input_queue.hpp"

struct ImGuiContext;

namespace qv {

class Headless {
public:
    explicit Headless(float width = 1440, float height = 900);
    ~Headless();
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    MonoTime now() const { return now_; }
    void advance(float seconds);

    InputQueue& input() { return input_; }
    // Runs one frame; the FrameIO of that frame is kept for inspection.
    const FrameIO& frame(FrameHandler& app);
    // Runs frames until the input queue is empty (at least one).
    void frames_until_idle(FrameHandler& app);
    const FrameIO& last() const { return last_; }

    // Synthetic input, queued for the next frames.
    void move_mouse(float x, float y);
    void click(FrameHandler& app, float x, float y);  // three frames: hover, press, release
    void type(const std::u32string& text);
    void tap(int key, int mods = 0);  // press and release, modifiers held around it

    // Files dropped onto the window, handed over with the next frame.
    std::vector<std::string> drops;
    // A close request of the window and an end request of the system, handed
    // over with the next frame.
    bool close_request = false;
    bool end_request = false;

private:
    ImGuiContext* ctx_ = nullptr;
    InputQueue input_;
    MonoTime now_;
    FrameIO last_;
    float width_, height_;
};

}  // namespace qv
