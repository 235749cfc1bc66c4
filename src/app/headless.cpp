/*
 * Drives an application through Dear ImGui frames on a context of its own, with a simulated clock
 * and queued input in place of a window. The input helpers only queue events, except click(),
 * which also runs the frames. frame() feeds those events, lets the handler update, renders, and
 * passes the draw data to the fake renderer, which answers texture requests before it counts draws
 * with dead handles. The clock steps after the frame, so the handler sees the time from before the
 * step.
 */
#include "app/headless.hpp"

#include <imgui.h>

#include <algorithm>
#include <utility>

namespace qv {

void FakeRenderer::render(ImDrawData* data) {
    if (!data) return;
    if (data->Textures) {
        for (ImTextureData* tex : *data->Textures) {
            switch (tex->Status) {
                case ImTextureStatus_WantCreate:
                    tex->SetTexID(static_cast<ImTextureID>(next_));
                    live_ids_.push_back(next_++);
                    tex->SetStatus(ImTextureStatus_OK);
                    ++created_;
                    break;
                case ImTextureStatus_WantUpdates:
                    tex->SetStatus(ImTextureStatus_OK);
                    ++updates_;
                    break;
                case ImTextureStatus_WantDestroy:
                    // Only once no frame in flight can still draw it.
                    if (tex->UnusedFrames == 0) break;
                    // The handle is the search key here, so it must leave the live list before
                    // SetTexID() overwrites it.
                    live_ids_.erase(std::remove(live_ids_.begin(), live_ids_.end(), tex->TexID), live_ids_.end());
                    tex->SetTexID(ImTextureID_Invalid);
                    tex->SetStatus(ImTextureStatus_Destroyed);
                    ++destroyed_;
                    break;
                default: break;
            }
        }
    }
    // Runs after the requests, so a texture created in this very frame already counts as live.
    for (const ImDrawList* list : data->CmdLists)
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback || !cmd.TexRef._TexData) continue;  // images of the app's own
            const ImTextureID id = cmd.TexRef._TexData->TexID;
            if (std::find(live_ids_.begin(), live_ids_.end(), id) == live_ids_.end()) ++bad_draws_;
        }
}

void prepare_headless_context(float width, float height) {
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(width, height);
    io.DeltaTime = 1.0f / 60.0f;
    io.ConfigMemoryCompactTimer = kToolkitCompactSeconds;
    io.BackendRendererName = "qv_fake";
    io.BackendFlags |= ImGuiBackendFlags_RendererHasTextures;
}

Headless::Headless(float width, float height) : now_(MonoTime(std::chrono::hours(1000))), width_(width), height_(height) {
    ctx_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(ctx_);
    prepare_headless_context(width_, height_);
}

Headless::~Headless() {
    ImGui::SetCurrentContext(ctx_);
    ImGui::DestroyContext(ctx_);
}

// Moves only the clock handed to the application; Dear ImGui's own time step stays at the 1/60 s
// set in prepare_headless_context().
void Headless::advance(float seconds) {
    now_ += std::chrono::duration_cast<MonoClock::duration>(std::chrono::duration<double>(seconds));
}

const FrameIO& Headless::frame(FrameHandler& app) {
    ImGui::SetCurrentContext(ctx_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(width_, height_);
    FrameIO f;
    f.now = now_;
    // Must precede NewFrame(), which consumes Dear ImGui's event queue; fed later, the events
    // would take effect a frame late.
    input_.feed_frame();
    // Swapping with the fresh, empty list also clears drops, just as the exchanges below reset
    // their flags, so a request reaches one frame only.
    f.dropped_files.swap(drops);
    f.close_requested = std::exchange(close_request, false);
    f.end_requested = std::exchange(end_request, false);
    ImGui::NewFrame();
    app.update(f);
    ImGui::Render();
    renderer_.render(ImGui::GetDrawData());
    app.frame_rendered();
    last_ = std::move(f);
    advance(1.0f / 60.0f);
    return last_;
}

void Headless::frames_until_idle(FrameHandler& app) {
    do {
        frame(app);
    } while (input_.pending());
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

// Modifiers go down before the key and come up after it in reverse order, so both the press and
// the release fall inside the chord.
void Headless::tap(ImGuiKey key, ImGuiKeyChord mods) {
    if (mods & ImGuiMod_Ctrl) input_.key(ImGuiKey_LeftCtrl, true);
    if (mods & ImGuiMod_Shift) input_.key(ImGuiKey_LeftShift, true);
    if (mods & ImGuiMod_Alt) input_.key(ImGuiKey_LeftAlt, true);
    input_.key(key, true);
    input_.key(key, false);
    if (mods & ImGuiMod_Alt) input_.key(ImGuiKey_LeftAlt, false);
    if (mods & ImGuiMod_Shift) input_.key(ImGuiKey_LeftShift, false);
    if (mods & ImGuiMod_Ctrl) input_.key(ImGuiKey_LeftCtrl, false);
}

}  // namespace qv
