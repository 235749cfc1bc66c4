/*
 * Draws the export choices straight into an ExportDialog, and the progress view while an export
 * runs. In each frame the format is settled first, as it decides which fields follow, and the
 * scope before the buttons, as it decides whether exporting is offered. Results leave through the
 * reference flags, which are set here but never reset, so the caller must give them their starting
 * values.
 */
#include "panels/export_dialog.hpp"

#include <imgui.h>

#include <string>

#include "panels/dialog_widgets.hpp"
#include "panels/lists.hpp"

namespace qv {

namespace {

void export_format_radio(ExportFormat& format) {
    if (ImGui::RadioButton("📖 ePub", format == ExportFormat::Epub)) format = ExportFormat::Epub;
    ImGui::SameLine();
    if (ImGui::RadioButton("🌐 HTML", format == ExportFormat::Html)) format = ExportFormat::Html;
}

// Needs an open table with two columns. `name` identifies the text field and is never shown, so it
// must differ from row to row.
void field_row(const char* label, const char* name, std::string& text, float width) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(label);
    ImGui::TableSetColumnIndex(1);
    dialog_text_field(name, text, width);
}

void export_fields_ui(ExportDialog& d) {
    field_row("Titel", "exp_title", d.title, 260.0f);
    // Author and language are merely not drawn for HTML; their texts stay in `d` and reappear when
    // ePub is chosen again.
    if (d.format == ExportFormat::Epub) {
        field_row("Autor", "exp_author", d.author, 260.0f);
        field_row("Sprache", "exp_language", d.language, 60.0f);
    }
}

void export_buttons(bool can_export, bool& open, bool& export_now) {
    if (ImGui::Button("Abbrechen")) open = false;
    ImGui::SameLine();
    if (!can_export) {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Keine Notizen zum Exportieren");
    } else if (ImGui::Button("Exportieren…")) {
        // Confirming sets both flags, so closed without export_now means cancelled.
        open = false;
        export_now = true;
    }
}

}  // namespace

void export_dialog(ExportDialog& d, bool has_open_note, const ListSelection& selection, std::size_t visible_count,
                   bool& open, bool& export_now) {
    export_format_radio(d.format);
    ImGui::Separator();
    if (has_open_note) {
        if (ImGui::RadioButton("Aktuelle Notiz", d.scope == ExportScope::CurrentNote)) d.scope = ExportScope::CurrentNote;
    } else {
        // Overrides the default CurrentNote in every frame without an open note, so the choice
        // left out above can't stay selected.
        d.scope = ExportScope::List;
    }
    const std::string list_text = "Alle Notizen in „" + list_title(selection) + "“ (" + std::to_string(visible_count) +
                                  ") – je Notiz ein Kapitel";
    // The list's title and the count are part of this text, so the radio button gets a fixed id
    // that stays the same when they change.
    if (radio_with_text("scope_list", d.scope == ExportScope::List, list_text)) d.scope = ExportScope::List;
    ImGui::Dummy(ImVec2(0, 6));
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 4.0f));
    // EndTable may only follow a BeginTable that returned true, whereas the style pushed before it
    // has to be popped either way.
    if (ImGui::BeginTable("export_grid", 2, ImGuiTableFlags_SizingFixedFit)) {
        export_fields_ui(d);
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    ImGui::Dummy(ImVec2(0, 6));
    // With the list scope and 0 visible notes this is false, even if a note is open; the current
    // note can be exported whatever the list holds.
    const bool can_export = d.scope == ExportScope::List ? visible_count > 0 : has_open_note;
    export_buttons(can_export, open, export_now);
}

std::string export_progress_text(std::size_t done, std::size_t total) {
    return "Exportiere " + std::to_string(done) + " von " + std::to_string(total) + " Notizen …";
}

void export_progress(std::size_t done, std::size_t total, bool cancelling, bool& cancel) {
    ImGui::TextUnformatted(export_progress_text(done, total).c_str());
    // 3 of 10 notes fill the bar to 0.3; a total of 0 leaves it empty instead of dividing by zero.
    const float fraction = total > 0 ? static_cast<float>(done) / static_cast<float>(total) : 0.0f;
    const std::string overlay = std::to_string(done) + " / " + std::to_string(total);
    ImGui::ProgressBar(fraction, ImVec2(320.0f, 0.0f), overlay.c_str());
    ImGui::Dummy(ImVec2(0, 6));
    // Once cancelling has begun the text takes the button's place, so it can't be requested again.
    if (cancelling) {
        ImGui::TextUnformatted("Wird abgebrochen …");
    } else if (ImGui::Button("Abbrechen")) {
        cancel = true;
    }
}

}  // namespace qv
