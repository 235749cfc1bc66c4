// The central panel while a vault is open: the open note in a centred column
// inside a scroll area, the floating info panel, or the placeholder.
#include <cfloat>
#include <cmath>
#include <utility>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app.hpp"
#include "app/image_cache.hpp"
#include "editor/block_editor.hpp"
#include "editor/editor_column.hpp"
#include "editor/editor_header.hpp"
#include "editor/editor_sync.hpp"
#include "editor/format_toolbar.hpp"
#include "editor/model/editor_metrics.hpp"
#include "editor/model/image_path.hpp"
#include "editor/text_field.hpp"
#include "editor/properties_panel.hpp"

namespace qv {

namespace {

EditorColumnColors column_colors(const ThemePalette& p) {
    EditorColumnColors c;
    c.editor_bg = p.editor_bg;
    c.text = p.text;
    c.muted_text = p.muted_text;
    c.border = p.border;
    c.accent_soft = p.accent_soft;
    c.highlight_bg = p.highlight_bg;
    return c;
}

BlockViewColors block_view_colors(const ThemePalette& p) {
    BlockViewColors c;
    c.editor_bg = p.editor_bg;
    c.faint_bg = p.faint_bg;
    c.border = p.border;
    c.text = p.text;
    c.strong_text = p.strong_text;
    c.muted_text = p.muted_text;
    c.code_bg = p.code_bg;
    return c;
}

MarkdownStyle block_style(const App& app) {
    MarkdownStyle s;
    const ThemePalette& p = app.palette;
    if (app.vault) {
        s.font_size = clamped_font_size(app.vault->settings.font_size);
        s.line_spacing = clamped_line_spacing(app.vault->settings.line_spacing);
        s.hide_markdown = app.vault->settings.hide_markdown;
    }
    s.text = p.text;
    s.marker = p.muted_text;
    s.accent = p.accent;
    s.heading = p.strong_text;
    s.code_bg = p.code_bg;
    s.highlight_bg = p.highlight_bg;
    s.tag_bg = p.tag_bg;
    s.tag_text = p.tag_text;
    s.quote_text = p.quote_text;
    return s;
}

CodeViewColors code_colors(const ThemePalette& p) {
    CodeViewColors c;
    c.text = p.text;
    c.muted_text = p.muted_text;
    c.accent = p.accent;
    c.accent_soft = p.accent_soft;
    c.border = p.border;
    c.widget_bg = p.widget_bg;
    c.code_bg = p.code_bg;
    return c;
}

// Every note is shown in the same scroll area, so that the toolkit keeps one
// window for it (and one for each code block's row in it) however many notes
// are opened. A note just opened finds these windows as new ones would be:
// scrolled to the start, with nothing stored in them.
void start_afresh(ImGuiWindow* editor_window) {
    editor_window->StateStorage.Clear();
    for (ImGuiWindow* w : GImGui->Windows) {
        if (w == editor_window || !w->ParentWindow || w->RootWindow != editor_window->RootWindow) continue;
        bool inside = false;
        for (ImGuiWindow* p = w->ParentWindow; p && !inside; p = p->ParentWindow) inside = p == editor_window;
        if (!inside) continue;
        w->Scroll = ImVec2(0.0f, 0.0f);
        w->ScrollTarget = ImVec2(FLT_MAX, FLT_MAX);
        w->StateStorage.Clear();
    }
}

}  // namespace

void App::block_editor_ui(float column_width, float caret_floor) {
    const MarkdownStyle style = block_style(*this);
    BlockViewContext views;
    views.colors = block_view_colors(palette);
    if (editor.open_note_path) views.note_folder = editor.open_note_path->parent_path();
    if (vault) views.vault_root = vault->root;
    // The pictures of this frame, loaded once before the blocks are drawn.
    std::vector<std::filesystem::path> paths;
    for (const EditorBlock& block : editor.blocks)
        if (auto p = vault_image_path(views.note_folder, block, views.vault_root)) paths.push_back(std::move(*p));
    // Textures hold the pixels of the widest column the settings allow (a
    // narrower window keeps them, and a resize loads nothing again).
    const float scale = ImGui::GetIO().DisplayFramebufferScale.x;
    const float widest = editor_column_geometry(FLT_MAX, vault ? vault->settings.editor_width : 760.0f).width;
    std::map<std::filesystem::path, Picture> pictures;
    if (!paths.empty()) load_image_textures(*this, paths, picture_box(widest, scale), pictures);
    views.pictures = &pictures;
    views.actions = &actions;
    CodeViewInput code_view;
    code_view.colors = code_colors(palette);
    if (vault && vault->settings.hide_markdown)
        code_view.diagrams = mermaid_diagram_pass(scale, picture_box(widest, scale).width);
    const BlockLoopFlags flags = block_editor_loop(editor, style, column_width, views, code_view, caret_floor);
    if (vault && flags.clean_view_switch) {
        vault->settings.hide_markdown = !vault->settings.hide_markdown;
        (void)vault->save_settings();
        set_status(vault->settings.hide_markdown ? "Klare Ansicht: Markdown-Zeichen ausgeblendet (Strg+E)"
                                                 : "Markdown-Zeichen werden angezeigt (Strg+E)");
    }
    block_editor_finish(editor, flags, column_width, [this](std::optional<BlockCaret> caret, bool removed) {
        sync_editor_blocks_with(*this, caret, removed);
    });
}

void App::editor_column(float column_width, bool in_trash, float caret_floor) {
    ImGui::Dummy(ImVec2(column_width, 14.0f));
    if (in_trash && editor.open_note_path) {
        trash_banner(column_width, *editor.open_note_path, actions, column_colors(palette));
        ImGui::Dummy(ImVec2(0.0f, 10.0f));
    }
    if (editor.open_note_path)
        if (const auto index = note_index(*editor.open_note_path)) {
            // Stays until a save of the note succeeds.
            const Note& note = vault->notes[*index];
            if (note.pending && !note.pending->save_error.empty()) {
                unsaved_notice(column_width, "Nicht gespeichert: " + note.pending->save_error, column_colors(palette));
                ImGui::Dummy(ImVec2(0.0f, 10.0f));
            }
            properties_panel(*this, *index, column_width);
        }
    block_editor_ui(column_width, caret_floor);
    ImGui::Dummy(ImVec2(column_width, toolbar_visible ? 140.0f : 80.0f));
}

void App::central_panel_ui() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImRect panel = window->InnerRect;
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    editor_top_bar(*this, vault ? vault->settings.sidebar_visible : true);

    Note* note = open_note_of(*this);
    if (!note) {
        empty_editor(panel.GetHeight(), actions, column_colors(palette));
        return;
    }
    if (note->body != editor.synced_body) {
        load_editor_blocks();
        note = open_note_of(*this);
    }
    const bool in_trash = note->in_trash;

    const float available = ImGui::GetContentRegionAvail().x;
    const ColumnGeometry geo = editor_column_geometry(available, vault ? vault->settings.editor_width : 760.0f);
    // The caret's row stays clear of the floating toolbar, with a little room.
    const bool toolbar_shown = toolbar_visible && !in_trash;
    const float caret_floor = toolbar_shown ? format_toolbar_top(panel) - 8.0f : FLT_MAX;
    const bool new_view = std::exchange(editor.new_view, false);
    if (new_view) ImGui::SetNextWindowScroll(ImVec2(0.0f, 0.0f));
    if (ImGui::BeginChild("editor_scroll", ImVec2(0.0f, 0.0f), false, ImGuiWindowFlags_NoBackground)) {
        if (new_view) start_afresh(ImGui::GetCurrentWindow());
        const TextFieldScope fields(kNoteFieldScope);
        ImGui::Dummy(ImVec2(round_to_32nd(geo.margin), 0.0f));
        ImGui::SameLine(0.0f, 0.0f);
        ImGui::BeginGroup();
        editor_column(geo.width, in_trash, caret_floor);
        ImGui::EndGroup();
    }
    ImGui::EndChild();

    if (toolbar_shown)
        format_toolbar(panel, FormatToolbarColors{palette.widget_bg, palette.border, palette.icon, palette.dark}, actions);

    if (info_visible) {
        note = open_note_of(*this);  // the blocks may have written it back
        if (note) info_panel(panel, info_panel_rows(*note, vault->display_path(note->path)), info_visible,
                             column_colors(palette));
    }
}

}  // namespace qv
