// Program entry: reads the command line, records a vault folder given there,
// and runs the window until it closes.
#include <malloc.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/icon.hpp"
#include "app/launch.hpp"
#include "app/platform/desktop_services.hpp"
#include "app/platform/gl_textures.hpp"
#include "app/platform/window.hpp"
#include "store/settings.hpp"

namespace {

int run(int argc, char** argv) {
    // Pictures pass through large buffers (a decoded photo, the file's bytes)
    // that live only for a moment. Given back to the system as soon as they
    // are freed, they leave nothing behind in the resident set; the C
    // library's own rule would move its threshold up to the largest buffer
    // freed and keep that memory in its heaps.
    ::mallopt(M_MMAP_THRESHOLD, 512 * 1024);
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const qv::LaunchOptions launch = qv::parse_launch_args(args);

    // A folder named on the command line becomes the last and most recent vault
    // before the window exists; it is neither checked nor made absolute here.
    if (launch.vault_folder) {
        qv::AppConfig config = qv::AppConfig::load();
        if (config.add_recent_vault(*launch.vault_folder)) config.save();
    }

    qv::WindowOptions win;
    win.title = "Quorvel:Zovezu";
    win.wm_class = QV_APP_ID;
    win.icon = qv::icon_rgba;
    win.fullscreen = launch.fullscreen && !launch.screenshot_path;
    win.screenshot_mode = launch.screenshot_path.has_value();

    auto create = [&]() -> std::unique_ptr<qv::FrameHandler> {
        qv::AppStartup startup;
        startup.screenshot_path = launch.screenshot_path;
        startup.fullscreen = launch.fullscreen;
        auto app = qv::App::create(startup, qv::MonoClock::now());
        app->platform = qv::desktop_services();
        return app;
    };
    // Pictures need OpenGL, there from the first drawn frame on.
    auto renderer_ready = [](qv::FrameHandler& handler) {
        static_cast<qv::App&>(handler).textures.install(qv::gl_texture_device());
    };
    const auto error = qv::run_window(win, create, renderer_ready);
    if (error) {
        std::fprintf(stderr, "Error: %s\n", error->c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Whatever goes wrong ends the program with a message, never with an
// uncaught exception.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Error: unexpected failure\n");
    }
    return 1;
}
