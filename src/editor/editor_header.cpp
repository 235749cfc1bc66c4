/*
 * Lays out and handles the row above the note. editor_top_bar places the left part by advancing an
 * x position, while the right-hand buttons get slots counted back from the right edge. Everything
 * is put at absolute screen positions, so the row is finally claimed as one item for the layout to
 * go on below it. Buttons change App state or vault settings directly, whereas most menu entries
 * push an action onto app.actions. The menu's popup is opened and drawn from show_more_menu, right
 * after its button.
 */
#include "editor/editor_header.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "app/menu_entry.hpp"
#include "app/theme_menu.hpp"
#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"
#include "panels/paint.hpp"

namespace qv {

namespace {

constexpr float kRightMargin = 12.0f;

void hover_tooltip(bool hovered, std::string_view text) {
    if (hovered) show_hover_text(text);
}

// The setting belongs to the vault, so without one nothing happens. The message is chosen after
// the flip and so names the new state; the result of saving is not looked at.
void toggle_clean_view(App& app) {
    if (!app.vault) return;
    app.vault->settings.hide_markdown = !app.vault->settings.hide_markdown;
    (void)app.vault->save_settings();
    app.set_status(app.vault->settings.hide_markdown ? "Klare Ansicht: Markdown-Zeichen ausgeblendet (Strg+E)"
                                                     : "Markdown-Zeichen werden angezeigt (Strg+E)");
}

// The flag flips in either case, so the layout follows it even where no window change is
// requested.
void toggle_fullscreen(App& app) {
    app.fullscreen = !app.fullscreen;
    // Screenshot mode keeps its window as it is.
    if (!app.screenshot) app.fullscreen_request = app.fullscreen;
    if (app.fullscreen) app.set_status("Vollbild – Esc oder F11 beendet es");
}

// The "BIU" button, painted by hand.
bool toolbar_button(App& app, const ImRect& r) {
    // The invisible button takes the click and hover; all that is seen is painted over its
    // rectangle afterwards.
    ImGui::SetCursorScreenPos(r.Min);
    const bool clicked = ImGui::InvisibleButton("##format_toolbar", r.GetSize());
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ThemePalette& p = app.palette;
    // An open toolbar shows the full fill whether hovered or not; the fainter one marks hovering
    // while it is closed.
    if (app.toolbar_visible) {
        dl->AddRectFilled(r.Min, r.Max, im_color(p.hover_bg), 6.0f);
    } else if (hovered) {
        dl->AddRectFilled(r.Min, r.Max, im_color(color_at(p.hover_bg, 0.6f)), 6.0f);
    }
    const ImVec2 c = r.GetCenter();
    paint_text(dl, FontFamily::Bold, 16.0f, ImVec2(c.x - 12.0f, c.y), p.icon, "B", 0.5f, 0.5f);
    paint_text(dl, FontFamily::Italic, 16.0f, ImVec2(c.x, c.y), p.icon, "I", 0.5f, 0.5f);
    paint_text(dl, FontFamily::Proportional, 16.0f, ImVec2(c.x + 12.0f, c.y), p.icon, "U", 0.5f, 0.5f);
    // Underlines the U by hand: its centre lies at c.x + 12, and the line runs 5 points to either
    // side.
    dl->AddLine(ImVec2(c.x + 7.0f, c.y + 10.0f), ImVec2(c.x + 17.0f, c.y + 10.0f), im_color(p.icon), 1.2f);
    hover_tooltip(hovered, "Formatierungsleiste");
    return clicked;
}

}  // namespace

// Works from right to left. With right 1000 and spacing 8 the first slot ends at 988: more spans
// 960 to 988, info 922 to 952, clean_view 884 to 914, fullscreen 846 to 876 and toolbar 792 to
// 838. The order of the take calls is therefore the order on screen, and a changed width shifts
// all slots after it.
HeaderButtonSlots header_button_slots(float right, float top, float spacing) {
    HeaderButtonSlots s;
    float x = right - kRightMargin;
    const auto take = [&](float w) {
        const ImRect r(ImVec2(x - w, top), ImVec2(x, top + kHeaderRowHeight));
        x -= w + spacing;
        return r;
    };
    s.more = take(28.0f);
    s.info = take(30.0f);
    s.clean_view = take(30.0f);
    s.fullscreen = take(30.0f);
    s.toolbar = take(46.0f);
    return s;
}

// Needs an open vault and a valid index; neither is checked here. The trash wins over the folder,
// and a folder whose display path is empty gives the vault's name instead.
std::string note_location_text(const App& app, std::size_t note_index) {
    const Vault& vault = *app.vault;
    const Note& note = vault.notes[note_index];
    if (note.in_trash) return "Papierkorb";
    const std::filesystem::path parent = note.path.has_parent_path() ? note.path.parent_path() : vault.root;
    std::string folder = vault.display_path(parent);
    return folder.empty() ? vault.settings.name : folder;
}

void editor_header_buttons(App& app, const HeaderButtonSlots& slots) {
    // Read once before the buttons, so icon, tooltip and frame agree within this frame; a click
    // shows in them from the next one.
    const bool clean = app.vault && app.vault->settings.hide_markdown;

    ImGui::SetCursorScreenPos(slots.more.Min);
    const WidgetResponse more = more_button(app, app.palette.icon, "Mehr");
    // Must directly follow more_button: it takes the menu's position from the last item's
    // rectangle.
    app.show_more_menu(more);

    ImGui::SetCursorScreenPos(slots.info.Min);
    if (vector_icon_button(app, "info", "Info").clicked) app.info_visible = !app.info_visible;

    ImGui::SetCursorScreenPos(slots.clean_view.Min);
    const WidgetResponse md =
        clean ? vector_icon_button(app, "md_off", "Markdown-Zeichen wieder anzeigen (Strg+E)")
              : vector_icon_button(app, "md_on", "Klare Ansicht: Markdown-Zeichen ausblenden (Strg+E)");
    if (clean)
        ImGui::GetWindowDrawList()->AddRect(slots.clean_view.Min, slots.clean_view.Max, im_color(app.palette.border),
                                            6.0f, 0, 1.0f);
    if (md.clicked) toggle_clean_view(app);

    ImGui::SetCursorScreenPos(slots.fullscreen.Min);
    const WidgetResponse fs = app.fullscreen ? vector_icon_button(app, "collapse", "Vollbild beenden (Esc / F11)")
                                             : vector_icon_button(app, "expand", "Vollbild-Editor (F11 / Strg+Umschalt+F)");
    if (fs.clicked) toggle_fullscreen(app);

    if (toolbar_button(app, slots.toolbar)) app.toolbar_visible = !app.toolbar_visible;
}

void editor_top_bar(App& app, bool sidebar_visible) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = std::max(ImGui::GetContentRegionAvail().x, 1.0f);
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float mid = origin.y + 0.5f * kHeaderRowHeight;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    float x = origin.x + 10.0f;

    // In fullscreen there is no sidebar toggle, and the location label moves to its place at the
    // left.
    if (!app.fullscreen) {
        const float side = 13.0f + 12.0f;
        ImGui::SetCursorScreenPos(ImVec2(x, mid - 0.5f * side));
        const WidgetResponse r = icon_button(app, sidebar_visible ? "⏴" : "⏵", "Seitenleiste ein/aus", 13.0f);
        // The click flips the stored setting, not the parameter, so the arrow drawn above still
        // shows the state the caller passed in.
        if (r.clicked && app.vault) {
            app.vault->settings.sidebar_visible = !app.vault->settings.sidebar_visible;
            (void)app.vault->save_settings();
        }
        x += side + spacing;
    }

    if (app.vault && app.editor.open_note_path) {
        // A path that has no index among the notes leaves out both the label and the unsaved mark.
        if (auto i = app.note_index(*app.editor.open_note_path)) {
            const std::string label = "🗀 " + note_location_text(app, *i);
            const ImVec2 ts = text_size(FontFamily::Proportional, 12.5f, label);
            ImGui::SetCursorScreenPos(ImVec2(x, mid - 0.5f * ts.y));
            // Reserves the label's size as an item; the painting itself adds none. The top is mid
            // minus half the height, while the text is anchored at its middle, so both cover the
            // same place.
            ImGui::Dummy(ts);
            paint_text(dl, FontFamily::Proportional, 12.5f, ImVec2(x, mid), app.palette.muted_text, label, 0.0f, 0.5f);
            x += ts.x + spacing;
            if (app.vault->notes[*i].dirty) {
                const ImVec2 ds = text_size(FontFamily::Proportional, ImGui::GetFontSize(), "•");
                ImGui::SetCursorScreenPos(ImVec2(x, mid - 0.5f * ds.y));
                ImGui::Dummy(ds);
                // Has to come right after the Dummy, since IsItemHovered asks about the last item.
                hover_tooltip(ImGui::IsItemHovered(), "Ungespeicherte Änderungen");
                paint_text(dl, FontFamily::Proportional, ImGui::GetFontSize(), ImVec2(x, mid), app.palette.accent, "•",
                           0.0f, 0.5f);
            }
        }
    }

    editor_header_buttons(app, header_button_slots(origin.x + width, origin.y, spacing));

    // The buttons leave the cursor wherever the last one stood. Going back and reserving the full
    // row makes the next content start below it whichever parts were drawn.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, kHeaderRowHeight));
}

// Without an open note just the theme choice remains. The typewriter switch acts at once on the
// editor; the other entries push actions, which carry their own copy of the path where they need
// one.
void note_more_menu(const std::optional<std::filesystem::path>& path, App& app, const std::string& theme_id) {
    menu_min_width(230.0f);
    if (path) {
        // These defaults stand if the path has no index, so the entries then offer to pin and to
        // archive.
        bool pinned = false, archived = false;
        if (auto i = app.note_index(*path)) {
            const Note& n = app.vault->notes[*i];
            pinned = frontmatter_bool(n.frontmatter, "pinned");
            archived = frontmatter_bool(n.frontmatter, "archived");
        }
        if (menu_entry(pinned ? "📌 Loslösen" : "📌 Anheften")) app.actions.push_back(action::TogglePin{*path});
        if (menu_entry(archived ? "🗄 Aus Archiv holen" : "🗄 Archivieren"))
            app.actions.push_back(action::ToggleArchive{*path});
        ImGui::Separator();
        if (menu_entry(app.editor.typewriter ? "⌨ Typewriter-Modus ✓" : "⌨ Typewriter-Modus"))
            app.editor.typewriter = !app.editor.typewriter;
        ImGui::Separator();
        if (menu_entry("📖 Als ePub / HTML exportieren…")) app.actions.push_back(action::OpenExportDialog{});
        if (menu_entry("📋 Als Markdown kopieren")) app.actions.push_back(action::CopyAsMarkdown{*path});
        if (menu_entry("🖼 Bild aus Datei einfügen…")) app.actions.push_back(action::InsertImageFromFile{});
        if (menu_entry("📂 Im Explorer zeigen")) app.actions.push_back(action::ShowInExplorer{*path});
        ImGui::Separator();
    }
    menu_caption("Thema", app.palette.muted_text);
    if (auto picked = theme_menu(theme_id)) {
        app.actions.push_back(action::SetTheme{*picked});
        // Closes the menu explicitly once a theme has been picked.
        ImGui::CloseCurrentPopup();
    }
    if (path) {
        ImGui::Separator();
        if (menu_entry("🗑 In den Papierkorb", app.palette.accent)) app.actions.push_back(action::TrashNote{*path});
    }
}

void App::show_more_menu(const WidgetResponse& response) {
    // The button is the last item: the menu hangs below it, right edges aligned.
    const ImVec2 below(ImGui::GetItemRectMax().x, ImGui::GetItemRectMax().y);
    // Opening happens on the click alone, but BeginPopup runs each frame and returns true while
    // the popup is open. Both calls must see the same ImGui ID stack, or the name would not match.
    if (response.clicked) ImGui::OpenPopup("more_menu");
    // The pivot (1, 0) puts the menu's top right corner at this point, so it extends to the left
    // and stays aligned at any width. While the popup is closed, BeginPopup discards the position
    // and no other window picks it up.
    ImGui::SetNextWindowPos(below, ImGuiCond_Always, ImVec2(1.0f, 0.0f));
    if (ImGui::BeginPopup("more_menu")) {
        // Path and theme id are copied, so the menu body holds no references into the editor or
        // palette while its entries change App.
        const std::optional<std::filesystem::path> path = editor.open_note_path;
        const std::string theme_id = palette.id;
        note_more_menu(path, *this, theme_id);
        ImGui::EndPopup();
    }
}

}  // namespace qv
