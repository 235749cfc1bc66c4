/*
 * Draws the middle column, from its title row and optional search field down to the scrolling
 * rows, and finds the image file behind a note's thumbnail. In each frame note_list_panel runs the
 * header first, then the search field, and after them asks for the visible notes, which
 * note_list_body paints. The widgets change the search state in App directly, while sorting,
 * exporting, emptying the trash and creating a note go into app.actions as queued requests.
 */
#include "panels/note_list.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/app.hpp"
#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"
#include "editor/text_field.hpp"
#include "panels/list_index.hpp"
#include "panels/lists.hpp"
#include "panels/note_rows.hpp"
#include "panels/paint.hpp"
#include "store/links.hpp"

namespace qv {

namespace {

// A choice is queued and not applied here, so the mark on the current entry, taken from sort_by,
// keeps its place for the rest of the frame.
void sort_menu(App& app, const std::string& sort_by) {
    ImGui::PushStyleColor(ImGuiCol_Text, im_color(app.palette.muted_text));
    ImFont* small = font_for(FontFamily::Proportional, 12.5f);
    ImGui::PushFont(small, 12.5f);
    ImGui::TextUnformatted("Sortieren nach");
    ImGui::PopFont();
    ImGui::PopStyleColor();
    struct Entry {
        const char* label;
        const char* key;
    };
    const Entry entries[] = {{"Zuletzt geändert", "modified"}, {"Erstellungsdatum", "created"}, {"Titel", "title"}};
    for (const Entry& e : entries)
        if (ImGui::Selectable(e.label, sort_by == e.key)) app.actions.push_back(action::SetSortBy{e.key});
    ImGui::Separator();
    if (ImGui::Selectable("📖 Liste als ePub exportieren…")) app.actions.push_back(action::OpenExportDialog{});
    if (app.selection.kind == ListSelection::Kind::Trash && ImGui::Selectable("🗑 Papierkorb leeren"))
        app.actions.push_back(action::EmptyTrash{});
}

void note_list_header(App& app, const std::string& title, const std::string& sort_by) {
    const ThemePalette& pal = app.palette;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float avail = ImGui::GetContentRegionAvail().x;
    const float row_h = 32.0f;
    // The buttons at the right end: "🔍", and the compose button left of it.
    const float search_side = 17.0f + 12.0f;
    const float search_x = start.x + avail - 8 - search_side;
    const float compose_x = search_x - 30.0f;
    // The title's menu button.
    const std::string text = title + "  ⏷";
    const ImVec2 ts = text_size(FontFamily::Bold, 19.0f, text);
    // The width is held between 1 and the space left of the compose button. With avail 300,
    // compose_x is start.x + 233, so a long title gets at most 233 - 4 - 14 = 215. The lower limit
    // keeps a narrow column from giving InvisibleButton a zero or negative size.
    const float btn_w = std::max(1.0f, std::min(ts.x + 12.0f, compose_x - 4 - (start.x + 14)));
    const ImVec2 bp(start.x + 14, start.y);
    ImGui::SetCursorScreenPos(bp);
    if (ImGui::InvisibleButton("##list_title", ImVec2(btn_w, row_h))) ImGui::OpenPopup("sort_menu");
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (ImGui::IsItemHovered()) dl->AddRectFilled(bp, ImVec2(bp.x + btn_w, bp.y + row_h), im_color(pal.hover_bg), 6);
    // A title wider than its button is cut at the edge instead of running under the icons.
    dl->PushClipRect(bp, ImVec2(bp.x + btn_w, bp.y + row_h), true);
    paint_text(dl, FontFamily::Bold, 19.0f, ImVec2(bp.x + 6, bp.y + row_h * 0.5f), pal.list_title, text, 0, 0.5f);
    dl->PopClipRect();
    ImGui::SetNextWindowPos(ImVec2(bp.x, bp.y + row_h));
    if (ImGui::BeginPopup("sort_menu")) {
        sort_menu(app, sort_by);
        ImGui::EndPopup();
    }
    ImGui::SetCursorScreenPos(ImVec2(search_x, start.y + (row_h - search_side) * 0.5f));
    if (icon_button(app, "🔍", "Suchen (Strg+F)", 17.0f).clicked) {
        // Hiding the field also clears the query, so that no search text stays behind without a
        // field to show it.
        const bool was = app.search_visible;
        app.search_visible = !was;
        if (was) app.search_query.clear();
    }
    ImGui::SetCursorScreenPos(ImVec2(compose_x, start.y + (row_h - 30.0f) * 0.5f));
    if (vector_icon_button(app, "compose", "Neue Notiz (Strg+N)").clicked) app.actions.push_back(action::NewNote{});
    ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + row_h));
    // Moving the cursor claims no space by itself; the empty item makes the layout take in the new
    // position.
    ImGui::Dummy(ImVec2(0, 0));
}

void search_field_ui(App& app) {
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(start.x + 14, start.y));
    TextFieldOptions opt;
    opt.multiline = false;
    opt.hint = "Notizen durchsuchen…";
    opt.width = std::max(20.0f, ImGui::GetContentRegionAvail().x - 14.0f);
    const TextFieldResult r = text_field(text_field_id("search_field", 0, 0), app.search_query, opt);
    // Escape leaves the same state as closing the field with the search icon.
    if (r.escape_pressed) {
        app.search_query.clear();
        app.search_visible = false;
    }
}

}  // namespace

std::optional<std::filesystem::path> thumbnail_path(const App& app, std::size_t note_index) {
    if (!app.vault || note_index >= app.vault->notes.size()) return std::nullopt;
    const Note& n = app.vault->notes[note_index];
    const auto target = n.first_image();
    // Web and data: addresses, absolute paths and the like are never loaded.
    if (!target || is_external_link(*target) || !n.path.has_parent_path()) return std::nullopt;
    const std::filesystem::path p = normalize_path(n.path.parent_path() / percent_decode_link(*target));
    // A target of note text never reaches outside the vault.
    const std::filesystem::path root = normalize_path(app.vault->root);
    // Whole path components are compared, so a vault at /v/notes does not admit /v/notes2/a.png.
    // The path has been decoded, joined and normalised before this check. An empty last component
    // of the root, as a trailing slash leaves it, ends the comparison.
    auto r = root.begin(), q = p.begin();
    for (; r != root.end() && !r->empty(); ++r, ++q)
        if (q == p.end() || *q != *r) return std::nullopt;
    return p;
}

void note_list_panel(App& app) {
    const std::string title = list_title(app.selection);
    // Without a vault the key is empty and no entry of the sort menu is marked.
    const std::string sort_by = app.vault ? app.vault->settings.sort_by : std::string();
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 0));
    ImGui::Dummy(ImVec2(0, 8));
    note_list_header(app, title, sort_by);
    if (app.search_visible) {
        ImGui::Dummy(ImVec2(0, 4));
        search_field_ui(app);
    }
    ImGui::Dummy(ImVec2(0, 6));
    // Fetched after the search field, so that text typed in this frame is already in the query.
    const std::vector<std::size_t>& visible = cached_visible_notes(app);
    ImGui::BeginChild("note_list", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
    note_list_body(app, visible);
    // EndChild has to follow BeginChild whatever that returned.
    ImGui::EndChild();
    ImGui::PopStyleVar();
}

}  // namespace qv
