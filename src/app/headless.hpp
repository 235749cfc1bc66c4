#pragma once
// Runs the application frame by frame with Dear ImGui but no window and no GL:
// a fake renderer serves Dear ImGui's texture requests, draw data is otherwise
// discarded, input is synthetic and the monotonic clock is ours to move. Used
// by tests and benchmarks.
#include <cstdint>
#include <string>
#include <vector>

#include "app/frame_io.hpp"
#include "app/input_feed.hpp"

struct ImGuiContext;
struct ImDrawData;

namespace qv {

// Takes Dear ImGui's texture requests (the font atlas and its growth) as a
// renderer would, handing out numbered handles, and checks that every draw
// command names a texture that exists.
class FakeRenderer {
public:
    // After ImGui::Render(): serves the requests, then checks the draw data.
    void render(ImDrawData* data);

    int created() const { return created_; }
    int updates() const { return updates_; }  // update requests, each for one or more rectangles
    int destroyed() const { return destroyed_; }
    std::size_t live() const { return static_cast<std::size_t>(created_ - destroyed_); }
    // Draw commands naming a texture that was never created or already destroyed.
    int bad_draws() const { return bad_draws_; }

private:
    std::vector<std::uint64_t> live_ids_;
    std::uint64_t next_ = std::uint64_t{1} << 40;  // apart from the fake device's image handles
    int created_ = 0, updates_ = 0, destroyed_ = 0, bad_draws_ = 0;
};

// The settings a context without a window needs: no ini or log file, a
// renderer that takes texture requests, and a display.
void prepare_headless_context(float width, float height);

class Headless {
public:
    explicit Headless(float width = 1440, float height = 900);
    ~Headless();
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    MonoTime now() const { return now_; }
    void advance(float seconds);

    InputFeed& input() { return input_; }
    // Runs one frame; the FrameIO of that frame is kept for inspection.
    const FrameIO& frame(FrameHandler& app);
    // Runs frames until every queued event has been taken (at least one).
    void frames_until_idle(FrameHandler& app);
    const FrameIO& last() const { return last_; }
    const FakeRenderer& renderer() const { return renderer_; }

    // Synthetic input, queued for the next frames.
    void move_mouse(float x, float y);
    void click(FrameHandler& app, float x, float y);  // three frames: hover, press, release
    void type(const std::u32string& text);
    // Press and release, with the modifiers (ImGuiMod_*) held around it.
    void tap(ImGuiKey key, ImGuiKeyChord mods = 0);

    // Files dropped onto the window, handed over with the next frame.
    std::vector<std::string> drops;
    // A close request of the window and an end request of the system, handed
    // over with the next frame.
    bool close_request = false;
    bool end_request = false;

private:
    ImGuiContext* ctx_ = nullptr;
    InputFeed input_;
    FakeRenderer renderer_;
    MonoTime now_;
    FrameIO last_;
    float width_, height_;
};

}  // namespace qv
