#include "app/headless.hpp"

#include <imgui.h>

#include <utility>

#include "app/fonts.hpp"
#include "app/keys.hpp"

namespace qv {

Headless::Headless(float width, float height) : now_(MonoTime(std::chrono::hours(1000))), width_(width), height_(height) {
    ctx_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width_, height_);
    io.DeltaTime = 1.0f / 60.0f;
    setup_imgui_keymap(io);
}

Headless::~Headless() { ImGui::DestroyContext(ctx_); }

void Headless::advance(float seconds) {
    now_ += std::chrono::duration_cast<MonoClock::duration>(std::chrono::duration<double>(seconds));
}

const FrameIO& Headless::frame(FrameHandler& app) {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    rebuild_fonts_between_frames();
    if (!io.Fonts->IsBuilt()) {
        unsigned char* pixels;
        int w, h;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    io.DisplaySize = ImVec2(width_, height_);
    FrameIO f;
    f.now = now_;
    input_.feed_frame(io, f);
    f.dropped_files.swap(drops);
    f.close_requested = std::exchange(close_request, false);
    f.end_requested = std::exchange(end_request, false);
    ImGui::NewFrame();
    app.update(f);
    ImGui::Render();
    app.frame_rendered();
    last_ = std::move(f);
    advance(1.0f / 60.0f);
    return last_;
}

void Headless::frames_until_idle(FrameHandler& app) {
    do {
        frame(app);
    } while (!input_.empty());
}

void Headless::move_mouse(float x, float y) { input_.mouse_move(x, y); }

void Headless::click(FrameHandler& app, float x, float y) {
    input_.mouse_move(x, y);
    frame(app);
    input_.mouse_button(0, true);
    frame(app);
    input_.mouse_button(0, false);
    frame(app);
}

void Headless::type(const std::u32string& text) {
    for (char32_t c : text) input_.character(c);
}

void Headless::tap(int key, int mods) {
    if (mods & keys::ModCtrl) input_.key(keys::LeftCtrl, true, mods);
    if (mods & keys::ModShift) input_.key(keys::LeftShift, true, mods);
    if (mods & keys::ModAlt) input_.key(keys::LeftAlt, true, mods);
    input_.key(key, true, mods);
    input_.key(key, false, mods);
    if (mods & keys::ModAlt) input_.key(keys::LeftAlt, false, 0);
    if (mods & keys::ModShift) input_.key(keys::LeftShift, false, 0);
    if (mods & keys::ModCtrl) input_.key(keys::LeftCtrl, false, 0);
}

}  // namespace qv
