/*
 * Draws a vault's settings as a table of labels and widgets and writes edits straight into the
 * settings object. Each edit that really alters a value sets the changed flag in the result, which
 * the caller can read after the call. The two folder settings take a detour: they are edited on a
 * copy and pass the caller's check first, and a refused text is handed back in the result. The
 * folder list keeps the text being typed in static variables between frames, so its steps depend
 * on which field had the focus in the previous frame.
 */
#include "panels/vault_settings_dialog.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "app/painted_widgets.hpp"
#include "app/theme.hpp"
#include "panels/dialog_widgets.hpp"
#include "panels/paint.hpp"
#include "store/vault.hpp"

namespace qv {

namespace {

// Pairs the text stored in the settings with the label the user sees; comparisons use only the
// stored text.
struct Choice {
    const char* value;
    const char* shown;
};
// The labels have to match theme_display_name, which supplies the text of the closed combo.
constexpr Choice kThemes[] = {{"light", "Hell"}, {"sepia", "Sepia"}, {"dark", "Dunkel"}, {"graphite", "Graphit"}};
// Labels are repeated in frontmatter_mode_display_name; change both together.
constexpr Choice kFrontmatterModes[] = {
    {"table", "Als Tabelle"}, {"raw", "Als Text (YAML)"}, {"hidden", "Ganz ausblenden"}};

// Leaves the cursor in the second column, so the widgets that follow land beside the label. It
// needs an open table with two columns.
void row_label(const char* label) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableSetColumnIndex(1);
}

// Returns true only when a different entry is picked; clicking the current one reports nothing. A
// stored value that is not in the list marks no entry and stays as it is until the user picks one.
bool choice_combo(const char* id, std::string& value, std::string_view shown, const Choice* begin,
                  const Choice* end) {
    bool changed = false;
    ImGui::SetNextItemWidth(170.0f);
    // A string_view need not end in a null character, which BeginCombo relies on, hence the copy.
    const std::string preview(shown);
    if (ImGui::BeginCombo(id, preview.c_str())) {
        for (const Choice* c = begin; c != end; ++c) {
            if (ImGui::Selectable(c->shown, value == c->value) && value != c->value) {
                value = c->value;
                changed = true;
            }
        }
        ImGui::EndCombo();
    }
    return changed;
}

bool check(const char* label, bool& value) { return ImGui::Checkbox(label, &value); }

bool stepped_slider(const char* id, float& value, float min, float max, float step, const char* format) {
    ImGui::SetNextItemWidth(200.0f);
    float v = value;
    if (!ImGui::SliderFloat(id, &v, min, max, format)) return false;
    v = snap_to_step(v, step, min, max);
    if (v == value) return false;
    value = v;
    return true;
}

// A folder setting: edited on a copy, stored only when the check lets it.
void checked_folder(std::string& setting, const std::string& edited, SettingsDialogResult& result,
                    const FolderCheck& allowed) {
    // An unchanged text returns before the check, so the stored folder is not tested again.
    if (edited == setting) return;
    if (allowed && !allowed(edited)) {
        // The setting keeps its old value and the changed flag is left alone; only the refused
        // text is reported.
        result.refused_folder = edited;
        return;
    }
    setting = edited;
    result.changed = true;
}

void settings_grid_ui(VaultSettings& s, SettingsDialogResult& r, const std::vector<std::string>& folders,
                      const FolderCheck& allowed) {
    row_label("Name des Vaults");
    if (dialog_text_field("set_name", s.name, 240.0f)) r.changed = true;

    row_label("Standardordner für Notizen");
    {
        std::string edited = s.default_folder;
        if (folder_combo("def_folder", edited, folders)) checked_folder(s.default_folder, edited, r, allowed);
    }

    row_label("Ordner für Bilder");
    {
        std::string edited = s.image_folder;
        if (dialog_text_field("set_image_folder", edited, 240.0f)) checked_folder(s.image_folder, edited, r, allowed);
    }

    row_label("Thema");
    if (choice_combo("##theme_combo", s.theme, theme_display_name(s.theme), std::begin(kThemes), std::end(kThemes)))
        r.changed = true;

    row_label("Dateiverwaltung");
    // RadioButton also returns true for a click on the button that is already active, so the
    // second test keeps such a click from counting as a change.
    if (ImGui::RadioButton("Tags", s.view_mode == "tags") && s.view_mode != "tags") {
        s.view_mode = "tags";
        r.changed = true;
    }
    ImGui::SameLine();
    if (ImGui::RadioButton("Ordner", s.view_mode == "folders") && s.view_mode != "folders") {
        s.view_mode = "folders";
        r.changed = true;
    }

    row_label("Frontmatter");
    if (choice_combo("##fm_combo", s.frontmatter_mode, frontmatter_mode_display_name(s.frontmatter_mode),
                     std::begin(kFrontmatterModes), std::end(kFrontmatterModes)))
        r.changed = true;

    row_label("Markdown-Zeichen");
    if (check("Ausblenden (klare Ansicht, Strg+E)", s.hide_markdown)) r.changed = true;

    row_label("Schriftgröße");
    if (stepped_slider("##font_size", s.font_size, 12.0f, 24.0f, 1.0f, "%.0f")) r.changed = true;
    row_label("Zeilenabstand");
    if (stepped_slider("##line_spacing", s.line_spacing, 1.1f, 2.0f, 0.05f, "%.2f")) r.changed = true;
    row_label("Breite des Textes");
    if (stepped_slider("##editor_width", s.editor_width, 480.0f, 1200.0f, 20.0f, "%.0f px")) r.changed = true;

    row_label("Liste");
    if (check("Textvorschau zeigen", s.show_previews)) r.changed = true;
    if (check("Bildvorschau zeigen", s.show_thumbnails)) r.changed = true;

    row_label("Dateien");
    if (check("Dateiname folgt dem Titel", s.auto_rename_files)) r.changed = true;
    if (check("Erstelldatum ins Frontmatter", s.add_created_date)) r.changed = true;

    row_label("ePub-Autor");
    if (dialog_text_field("set_epub_author", s.epub_author, 240.0f)) r.changed = true;
    row_label("ePub-Sprache");
    if (dialog_text_field("set_epub_language", s.epub_language, 80.0f)) r.changed = true;
}

}  // namespace

// An unknown theme is shown as "Hell", the same as "light".
std::string_view theme_display_name(std::string_view theme) {
    if (theme == "graphite") return "Graphit";
    if (theme == "sepia") return "Sepia";
    if (theme == "dark") return "Dunkel";
    return "Hell";
}

std::string_view frontmatter_mode_display_name(std::string_view mode) {
    if (mode == "hidden") return "Ganz ausblenden";
    if (mode == "raw") return "Als Text (YAML)";
    return "Als Tabelle";
}

// The grid counts from zero, not from min: with a step of 20, 487 becomes 24 steps, so 480.
// Clamping comes last because rounding can land just outside the range. The step must not be zero,
// and min must not exceed max.
float snap_to_step(float value, float step, float min, float max) {
    const float snapped = std::round(value / step) * step;
    return std::clamp(snapped, min, max);
}

// Offers two ways to set one text: picking from the list or typing into the field beside it.
// Returns true in the frame in which the text changes.
bool folder_combo(const char* id, std::string& text, const std::vector<std::string>& folders) {
    bool changed = false;
    ImGui::PushID(id);
    ImFont* font = ImGui::GetFont();
    const float font_size = ImGui::GetFontSize();
    const ImGuiStyle& style = ImGui::GetStyle();
    // The face shows the folder text, painted by us: a folder name is never a
    // label. A path too long for it keeps both ends, and the whole path is its
    // hover text.
    const ImVec2 face = ImGui::GetCursorScreenPos();
    // Fetched before BeginCombo, because while the list is open the current window is the popup,
    // and the face has to be painted into the dialog's own window.
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float w = 120.0f;
    const float h = ImGui::GetFrameHeight();
    // The list grows to its longest path, within a bound; 8 rows show at once.
    constexpr float kMaxEntryWidth = 420.0f;
    const auto entry_width = [&](const std::string& folder) {
        return std::min(font->CalcTextSizeA(font_size, FLT_MAX, 0.0f, folder.c_str()).x, kMaxEntryWidth);
    };
    // The ID is built the way ImGui's BeginCombo builds its popup ID. Constraints apply to the
    // next window begun, so they are set only if this popup is open; otherwise another window
    // would take them.
    if (ImGui::IsPopupOpen(ImHashStr("##ComboPopup", 0, ImGui::GetID("##combo")), ImGuiPopupFlags_None)) {
        float widest = 0.0f;
        for (const std::string& folder : folders) widest = std::max(widest, entry_width(folder));
        // Eight lines have seven gaps between them, plus the padding above and below.
        const float rows = ImGui::GetTextLineHeight() * 8 + style.ItemSpacing.y * 7 + style.WindowPadding.y * 2;
        ImGui::SetNextWindowSizeConstraints(
            ImVec2(std::max(w, widest + style.WindowPadding.x * 2 + style.ScrollbarSize), 0.0f), ImVec2(FLT_MAX, rows));
    }
    ImGui::SetNextItemWidth(w);
    const bool open = ImGui::BeginCombo("##combo", "");
    {
        // The arrow button is as wide as the frame is high, so that width and the padding on both
        // sides are taken off.
        const std::string shown = elide_middle(font, font_size, text, w - h - style.FramePadding.x * 2);
        const ImVec2 a(face.x + style.FramePadding.x, face.y + style.FramePadding.y);
        dl->AddText(a, ImGui::GetColorU32(ImGuiCol_Text), shown.data(), shown.data() + shown.size());
        if (shown != text && !open && ImGui::IsItemHovered()) show_hover_text(text);
    }
    if (open) {
        for (std::size_t i = 0; i < folders.size(); ++i) {
            // All rows share the label "##folder", so the index has to tell them apart.
            ImGui::PushID(static_cast<int>(i));
            const std::string& folder = folders[i];
            const bool selected = text == folder;
            // Taken before Selectable moves the cursor on; the name is painted here afterwards, on
            // top of the row's highlight.
            const ImVec2 at = ImGui::GetCursorScreenPos();
            if (ImGui::Selectable("##folder", selected, 0, ImVec2(0, ImGui::GetTextLineHeight()))) {
                if (text != folder) {
                    text = folder;
                    changed = true;
                }
            }
            const float room = std::min(ImGui::GetItemRectSize().x, kMaxEntryWidth);
            const std::string shown = elide_middle(font, font_size, folder, room);
            if (shown != folder && ImGui::IsItemHovered()) show_hover_text(folder);
            ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_Text), shown.data(),
                                                shown.data() + shown.size());
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SameLine();
    // A folder typed here is taken once, when the field is confirmed with
    // Enter or left: taking every keystroke would make a folder for each
    // prefix of the name. Escape drops what was typed.
    const std::string name = std::string("folder_text_") + id;
    // One draft serves all uses of this function, and draft_of names the field that held the focus
    // at the end of its last call.
    static std::string draft;
    static ImGuiID draft_of = 0;
    const ImGuiID field_id = text_field_id(name, 0, std::uint64_t{0});
    // In the frame in which the focus is lost, draft_of still names this field, so the typed text
    // survives until it is taken below. From the next frame on, the draft is reloaded from the
    // setting, which also discards a refused folder.
    if (draft_of != field_id) draft = text;  // not being edited: it shows the setting
    const TextFieldResult field = dialog_field(name, draft, 110.0f, "oder neu");
    draft_of = field.focused ? field_id : 0;
    // Escape wins even if the field loses the focus in the same frame.
    if (!field.escape_pressed && (field.enter_pressed || field.lost_focus)) {
        // In the form the scan lists folders in.
        const std::string typed = path_to_slash_string(sanitize_relative_path(draft));
        if (typed != text) {
            text = typed;
            changed = true;
        }
    }
    ImGui::PopID();
    return changed;
}

// The result is only added to: nothing here resets the changed flag or the refused folder, so the
// caller has to clear them between uses.
void vault_settings_dialog(VaultSettings& settings, SettingsDialogResult& result,
                           const std::vector<std::string>& folders, const std::string& settings_path, Rgba muted,
                           const FolderCheck& folder_allowed) {
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8.0f, 5.0f));
    if (ImGui::BeginTable("settings_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
        settings_grid_ui(settings, result, folders, folder_allowed);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, 6));
    dialog_label("Gespeichert in: " + settings_path, TextStyle::Small, &muted);
}

}  // namespace qv
