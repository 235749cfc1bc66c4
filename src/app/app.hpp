#pragma once
// The one application record, rebuilt into the interface every frame.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/actions.hpp"
#include "app/frame_io.hpp"
#include "app/platform_services.hpp"
#include "app/screenshot.hpp"
#include "app/theme.hpp"
#include "editor/model/blocks.hpp"
#include "store/settings.hpp"
#include "store/vault.hpp"

namespace qv {

struct ListIndex;

struct AppStartup {
    std::optional<std::string> screenshot_path;
    bool fullscreen = false;
};

struct App final : FrameHandler {
    EditorState editor;
    ListSelection selection;
    AppConfig config;
    std::string applied_theme;
    std::string search_query;
    std::vector<Action> actions;
    std::string window_title;
    std::optional<Vault> vault;
    std::optional<std::filesystem::path> selected_note_path;
    std::optional<std::pair<std::string, MonoTime>> status;
    std::optional<ScreenshotState> screenshot;
    MonoTime last_rescan{};
    ThemePalette palette;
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

    // What the lists derive from the notes, kept between frames; raising the
    // epoch makes the next frame check every note's content again.
    mutable std::shared_ptr<ListIndex> list_index;
    std::uint64_t notes_epoch = 0;

    // Builds the record: configuration, the vault (the last one, or the sample
    // vault in screenshot mode), the environment overrides and the first note.
    static std::unique_ptr<App> create(const AppStartup& startup, MonoTime now);

    void update(FrameIO& io) override;
    // Carries out the queued actions, in order, and empties the queue.
    void process_actions();
    void on_exit() override;
    void set_status(std::string text);

    // Opening and saving.
    void save_note(std::size_t index);
    void open_note(const std::optional<std::filesystem::path>& path);
    void select_first_visible();
    void replace_note_path(const std::filesystem::path& old_path, const std::filesystem::path& new_path);
    void open_vault(const std::filesystem::path& folder);

    // The editor's blocks and the open note kept in step.
    void load_editor_blocks();
    void sync_editor_blocks();

    // The editor: the central panel with its column, and the open note's blocks.
    void central_panel_ui();
    void editor_column(float column_width, bool in_trash);
    void block_editor_ui(float column_width);

    // The note with this path in the open vault.
    std::optional<std::size_t> note_index(const std::filesystem::path& path) const;

    // The first note for each path, kept while the notes and their path
    // buffers stay as they were and no epoch was raised; a hit is checked
    // against the note, a miss looks at every note.
    struct PathLookup {
        const Note* notes = nullptr;
        std::uint64_t epoch = ~0ull;
        std::vector<std::pair<const char*, std::size_t>> buffers;
        std::vector<std::string> keys;  // by note
        std::unordered_map<std::string, std::size_t> first;
    };
    mutable PathLookup path_lookup;
    // Note `index` was renamed in place.
    void path_lookup_renamed(std::size_t index);

private:
    void run_timers(FrameIO& io);
    void layout_panels();
    void drag_label();
    void toast_area(const ThemePalette& palette, const std::string& text);
    void handle_dropped_files(const std::vector<std::string>& paths);
};

}  // namespace qv
