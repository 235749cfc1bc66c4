#include "app/app.hpp"

#include <imgui.h>

namespace qv {

std::unique_ptr<App> App::create(const AppStartup& startup, MonoTime now) {
    auto app = std::make_unique<App>();
    app->now = now;
    app->last_rescan = now;
    app->interactive = !startup.screenshot_path.has_value();
    app->fullscreen = startup.fullscreen;
    return app;
}

void App::set_status(std::string text) { status = std::make_pair(std::move(text), now); }

void App::update(FrameIO& io) {
    now = io.now;
    io.request_repaint(4.0f);
    const ImGuiViewport* vp = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(vp->Pos);
    ImGui::SetNextWindowSize(vp->Size);
    ImGui::Begin("central", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::End();
}

void App::on_exit() {}

}  // namespace qv
