#pragma once
// An App over a small vault in a temporary folder, run headless.
#include <memory>
#include <string>

#include "app/app.hpp"
#include "app/headless.hpp"
#include "store/fs.hpp"
#include "test_support.hpp"

namespace qv {

struct AppFixture {
    TempDir dir;
    ScopedEnv config_home{"XDG_CONFIG_HOME", nullptr};
    ScopedEnv data_home{"XDG_DATA_HOME", nullptr};
    ScopedEnv show_props{"QUORVEL_SHOW_PROPERTIES", nullptr};
    ScopedEnv clean_view{"QUORVEL_CLEAN_VIEW", nullptr};
    ScopedEnv open_note{"QUORVEL_OPEN_NOTE", nullptr};
    Headless ui;
    std::unique_ptr<App> app;

    AppFixture() {
        setenv("XDG_CONFIG_HOME", (dir.path() / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir.path() / "data").c_str(), 1);
    }

    // Where the vault lies; a test may put it elsewhere before `start`.
    std::filesystem::path vault_folder = dir.path() / "vault";
    const std::filesystem::path& vault_root() const { return vault_folder; }

    // Writes a note file (folder relative to the vault root).
    std::filesystem::path write_note(const std::string& relative, const std::string& text) {
        const auto p = vault_root() / relative;
        qv::create_directories(p.parent_path());
        write_file_safe(p, text);
        return p;
    }

    // Records the vault as the last one and builds the App as start-up does.
    App& start(bool with_vault = true, std::optional<std::string> screenshot = std::nullopt) {
        if (with_vault) {
            qv::create_directories(vault_root());
            AppConfig c = AppConfig::load();
            c.add_recent_vault(vault_root());
            c.save();
        }
        AppStartup s;
        s.screenshot_path = std::move(screenshot);
        app = App::create(s, ui.now());
        return *app;
    }

    void frame() { ui.frame(*app); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Moves the clock on and runs one frame.
    void after(float seconds) {
        ui.advance(seconds);
        frame();
    }
};

}  // namespace qv
