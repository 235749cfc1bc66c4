/*
 * Draws the start screen as one centred column: title, tagline, two buttons, links to recent
 * vaults and a closing note. Each helper measures its text, moves the cursor right by half of the
 * free width and draws there, so successive calls stack downwards. A click opens or creates
 * nothing by itself; it queues an action in app.actions. The links come from shown_recent_vaults,
 * which asks the file system again each time the panel is drawn with a non-empty list.
 */
#include "app/welcome.hpp"

#include <cmath>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"

namespace qv {

namespace {

// The font is pushed before measuring because CalcTextSize works with the current font. A text 100
// wide in a region of 400 moves right by 150; one wider than the region gets no shift and starts
// at the left edge.
void text_at_size(std::string_view text, FontFamily family, float size, Rgba color) {
    ImFont* font = font_for(family, size);
    ImGui::PushFont(font, size);
    ImGui::PushStyleColor(ImGuiCol_Text, im_color(color));
    const ImVec2 sz = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - sz.x) * 0.5f));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopFont();
}

// The label is painted by hand over an invisible button of the same box, and `id` rather than the
// label gives the button its identity, so a label can be reworded without changing it.
bool centred_button(const char* id, std::string_view label, float size) {
    ImFont* font = font_for(FontFamily::Proportional, size);
    ImGui::PushFont(font, size);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text = ImGui::CalcTextSize(label.data(), label.data() + label.size());
    const ImVec2 box(text.x + style.FramePadding.x * 2, text.y + style.FramePadding.y * 2);
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - box.x) * 0.5f));
    // Both buttons use the constant "##b", so this scope is what keeps their ids apart.
    ImGui::PushID(id);
    // Read before the button is submitted, because submitting it moves the cursor on to the next
    // line.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const bool clicked = ImGui::InvisibleButton("##b", box);
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 fill = ImGui::GetColorU32(held ? ImGuiCol_ButtonActive : hovered ? ImGuiCol_ButtonHovered : ImGuiCol_Button);
    dl->AddRectFilled(pos, ImVec2(pos.x + box.x, pos.y + box.y), fill, style.FrameRounding);
    dl->AddText(font, size, ImVec2(pos.x + style.FramePadding.x, pos.y + style.FramePadding.y),
                ImGui::GetColorU32(ImGuiCol_Text), label.data(), label.data() + label.size());
    ImGui::PopID();
    ImGui::PopFont();
    return clicked;
}

// Measures and paints with the font directly, so no font is pushed or popped. The index serves as
// the id, which keeps two links with equal text apart.
bool centred_link(std::size_t index, std::string_view label, Rgba color) {
    // Body text size, in the link colour.
    ImFont* font = font_for(FontFamily::Proportional, 15.0f);
    const ImVec2 text = font->CalcTextSizeA(15.0f, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - text.x) * 0.5f));
    ImGui::PushID(static_cast<int>(index));
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // ImGui asserts on an invisible button of zero width, so an empty label still gets one pixel.
    const bool clicked = ImGui::InvisibleButton("##recent", ImVec2(std::max(text.x, 1.0f), text.y));
    const bool hovered = ImGui::IsItemHovered();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImU32 col = im_color(color);
    dl->AddText(font, 15.0f, pos, col, label.data(), label.data() + label.size());
    if (hovered) dl->AddLine(ImVec2(pos.x, pos.y + text.y), ImVec2(pos.x + text.x, pos.y + text.y), col, 1.0f);
    ImGui::PopID();
    return clicked;
}

}  // namespace

// The limit of six counts the entries examined, not those kept. With eight entries of which the
// second and fifth are gone, four come back in their old order; the seventh and eighth do not move
// up.
std::vector<std::filesystem::path> shown_recent_vaults(const std::vector<std::filesystem::path>& recent) {
    std::vector<std::filesystem::path> shown;
    for (std::size_t i = 0; i < recent.size() && i < 6; ++i) {
        // With an error code the check yields false for a path that cannot be queried, where the
        // other overload would throw.
        std::error_code ec;
        if (std::filesystem::is_directory(recent[i], ec)) shown.push_back(recent[i]);
    }
    return shown;
}

void welcome_panel(App& app) {
    const Rgba muted = app.palette.muted_text;
    const Rgba strong = app.palette.strong_text;
    const std::vector<std::filesystem::path> recent = app.config.recent_vaults;
    const float height = ImGui::GetContentRegionAvail().y;
    // The top gap is 18% of the height, rounded to 1/32 of a pixel: a height of 701 gives 126.18,
    // which becomes 126.1875.
    ImGui::Dummy(ImVec2(0, std::round(height * 0.18f * 32.0f) / 32.0f));
    ImGui::BeginChild("welcome", ImVec2(0, 0), false, ImGuiWindowFlags_NoBackground);
    text_at_size("Quorvel:Zovezu", FontFamily::Heavy, 34.0f, strong);
    ImGui::Dummy(ImVec2(0, 4));
    text_at_size("Markdown-Notizen, lokal in deinen Vaults.", FontFamily::Proportional, 16.0f, muted);
    ImGui::Dummy(ImVec2(0, 28));
    if (centred_button("open", "📂  Ordner als Vault öffnen / anlegen…", 15.0f))
        app.actions.push_back(action::ChooseVaultFolder{});
    ImGui::Dummy(ImVec2(0, 6));
    if (centred_button("sample", "✨  Beispiel-Vault anlegen…", 15.0f))
        app.actions.push_back(action::CreateSampleVault{});
    if (!recent.empty()) {
        ImGui::Dummy(ImVec2(0, 24));
        text_at_size("Zuletzt geöffnet", FontFamily::Proportional, 13.0f, muted);
        const std::vector<std::filesystem::path> shown = shown_recent_vaults(recent);
        // The text made by string() lives until the call has returned, which is as long as the
        // view of it is used.
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (centred_link(i, shown[i].string(), app.palette.accent)) app.actions.push_back(action::OpenVault{shown[i]});
    }
    ImGui::Dummy(ImVec2(0, 30));
    text_at_size("Ein Vault ist ein normaler Ordner. Notizen bleiben Markdown-Dateien,", FontFamily::Proportional, 12.5f,
                 muted);
    text_at_size("die Einstellungen liegen in .quorvel/settings.json.", FontFamily::Proportional, 12.5f, muted);
    ImGui::EndChild();
}

}  // namespace qv
