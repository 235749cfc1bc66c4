#pragma once
// The one application record, rebuilt into the interface every frame.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/frame_io.hpp"
#include "app/platform_services.hpp"

namespace qv {

struct AppStartup {
    std::optional<std::string> screenshot_path;
    bool fullscreen = false;
};

struct App final : FrameHandler {
    std::string applied_theme;
    std::string search_query;
    std::string window_title;
    std::optional<std::pair<std::string, MonoTime>> status;
    MonoTime last_rescan{};
    bool search_visible = false;
    bool toolbar_visible = true;
    bool info_visible = false;
    bool settings_open = false;
    bool interactive = true;
    bool fullscreen = false;

    // Dialogs, clipboard images and the file manager (fakes in tests).
    PlatformServices platform;

    // The clock of the frame being run (the window's, or a test's).
    MonoTime now{};

    static std::unique_ptr<App> create(const AppStartup& startup, MonoTime now);

    void update(FrameIO& io) override;
    void on_exit() override;
    void set_status(std::string text);
};

}  // namespace qv
