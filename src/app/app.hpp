#pragma once
// The one application record, rebuilt into the interface every frame.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "app/actions.hpp"
#include "app/frame_io.hpp"
#include "app/image_cache.hpp"
#include "app/platform_services.hpp"
#include "app/screenshot.hpp"
#include "app/textures.hpp"
#include "app/theme.hpp"
#include "app/thumbnails.hpp"
#include "app/unsaved_notes.hpp"
#include "editor/code_block_view.hpp"
#include "editor/model/blocks.hpp"
#include "export/export_job.hpp"
#include "panels/dialog_records.hpp"
#include "store/settings.hpp"
#include "store/vault.hpp"

namespace qv {

struct ListIndex;
struct WidgetResponse;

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
    // The toast and the moment it was first drawn (until then, when it was
    // set): its time starts when the user can see it, not while a system
    // dialog holds the frame.
    std::optional<std::pair<std::string, MonoTime>> status;
    bool status_drawn = false;
    // The open dialogs; present means the window is shown.
    std::optional<ExportDialog> export_dialog;
    // The export running on its own thread; its window shows the progress.
    std::unique_ptr<ExportJob> export_job;
    std::optional<TagRenameDialog> tag_rename_dialog;
    std::optional<NewFolderDialog> new_folder_dialog;
    std::optional<FolderMoveDialog> folder_move_dialog;
    // Closing while notes cannot be written: the window that lists them.
    std::optional<UnsavedNotesDialog> unsaved_dialog;
    // Every note is written, saved elsewhere or given up: the exit hook writes nothing more.
    bool exit_settled = false;
    // A save found a note's file gone: rescan before the next save.
    bool rescan_now = false;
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

    // Textures (the window installs its device; without one no picture is
    // loaded), the pictures of the editor's image blocks by path, the note
    // list's thumbnails and the rendered diagrams. Declared in this order so
    // the caches go first. Each cache holds at most its bytes of textures
    // (width × height × 4, what the GL driver keeps of them) and at most its
    // number of entries; the least recently shown goes first, never one shown
    // in the frame at hand, and its texture is deleted once that frame has
    // been drawn.
    struct ImageTexture {
        std::optional<Texture> texture;  // none: the file could not be decoded
        PixelSize size;                  // the file's own size in pixels
        std::filesystem::file_time_type modified;
        std::uint64_t used = 0;  // the frame that last asked for it
    };
    Textures textures;
    std::map<std::filesystem::path, ImageTexture> image_textures;
    std::size_t image_cache_bytes = std::size_t{8} << 20;
    std::size_t image_cache_entries = 512;
    std::uint64_t frame_number = 0;
    // Keeps the pictures and the diagrams within their bounds (after the frame's panels).
    void trim_image_textures();
    void trim_mermaid_textures();
    Thumbnails thumbnails;
    // The rendered Mermaid diagrams by `mermaid_diagram_key` (source, theme,
    // scale): the texture, shrunk to the widest the column can be, with the
    // diagram's size in points, or the error text of a failed render.
    struct MermaidTexture {
        std::optional<Texture> texture;  // none: `error` says why
        float svg_width = 0;
        float svg_height = 0;
        std::uint32_t rendered_width = 0;  // the render's own width in pixels
        std::string error;
        std::uint64_t used = 0;  // the frame that last asked for it
    };
    std::map<std::uint64_t, MermaidTexture> mermaid_textures;
    std::size_t mermaid_cache_bytes = std::size_t{8} << 20;
    std::size_t mermaid_cache_entries = 65;

    // Builds the record: configuration, the vault (the last one, or the sample
    // vault in screenshot mode), the environment overrides and the first note.
    static std::unique_ptr<App> create(const AppStartup& startup, MonoTime now);

    void update(FrameIO& io) override;
    void frame_rendered() override;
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
    // `caret_floor`: the screen y the caret is kept above (the floating toolbar's top).
    void editor_column(float column_width, bool in_trash, float caret_floor);
    void block_editor_ui(float column_width, float caret_floor);
    // The clean view's diagrams of the open note by block index: cached values,
    // rendered and uploaded on a miss, at most `widest_pixels` wide.
    DiagramMap mermaid_diagram_pass(float pixels_per_point, std::uint32_t widest_pixels);

    // The picture at `path` with a texture fitted into `box` (at most 2048 ×
    // 2048 pixels, never larger than the file); decoded here on a miss, then
    // kept by path and last-write time (a failed decode too). A texture made
    // for another box is kept while it has the pixels this one needs. None
    // when the file's metadata cannot be read.
    std::optional<Picture> image_texture(const std::filesystem::path& path, PixelSize box = kLargestTexture);

    // The editor header's "Mehr" menu, attached to its button (the last item).
    void show_more_menu(const WidgetResponse& response);
    // Fullscreen asked for by a widget this frame, handed to the window after the panels.
    std::optional<bool> fullscreen_request;

    // Images into the open note: stored in the vault's image folder, then a
    // Markdown image line inserted below the cursor's line. A paste that is
    // not explicit leaves clipboard text to the text field.
    void paste_clipboard_image(bool explicit_paste);
    void insert_image_file(const std::filesystem::path& path);
    // "![stem](relative/path)" from the open note's folder; none without a note folder.
    std::optional<std::string> image_link_text(const std::filesystem::path& image) const;
    void insert_at_cursor(const std::string& text);

    // The note with this path in the open vault.
    std::optional<std::size_t> note_index(const std::filesystem::path& path) const;

    // The first note for each path, kept while the note list stays where it
    // is, no epoch was raised and no note was renamed in place: an open
    // addressing table of note indices by the hash of the path's
    // `same_path_key`; a hit is checked against the note, anything else
    // looks at every note.
    struct PathLookup {
        static constexpr std::uint32_t kEmpty = ~std::uint32_t{0};
        const Note* notes = nullptr;
        std::uint64_t epoch = ~0ull;
        std::size_t size = 0;
        std::vector<std::uint64_t> hashes;  // by note
        std::vector<std::uint32_t> table;   // a power of two, at most half full
    };
    mutable PathLookup path_lookup;

    // The notes the autosave and rename timers look at (see run_timers).
    struct TimerNotes {
        std::uint64_t epoch = ~0ull;
        const Note* notes = nullptr;
        std::size_t size = 0;
        std::vector<std::filesystem::path> pending;  // dirty or with an edit stamp
    };
    TimerNotes timer_notes;
    // Note `index`, when it still has changes or an edit stamp, stays in the
    // timers' sight though it is no longer open.
    void keep_timer_pending(std::size_t index);
    // A note was renamed in place: the path lookup is made again when next asked.
    void path_lookup_renamed();

private:
    void run_timers(FrameIO& io);
    void layout_panels();
    void drag_label();
    void toast_area(const ThemePalette& palette, const std::string& text);
    void handle_dropped_files(const std::vector<std::string>& paths);
};

}  // namespace qv
