#include "app/welcome.hpp"

#include <cmath>
#include <filesystem>
#include <string>

#include "app/app.hpp"
#include "editor/font_provider.hpp"

namespace qv {

ImU32 im_color(Rgba c) {
    // Dear ImGui blends straight alpha: undo the premultiplication.
    if (c.a == 0) return IM_COL32(0, 0, 0, 0);
    if (c.a == 255) return IM_COL32(c.r, c.g, c.b, 255);
    const auto un = [&](std::uint8_t v) {
        const int x = (v * 255 + c.a / 2) / c.a;
        return static_cast<std::uint8_t>(x > 255 ? 255 : x);
    };
    return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

namespace {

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

bool centred_button(const char* id, std::string_view label, float size) {
    ImFont* font = font_for(FontFamily::Proportional, size);
    ImGui::PushFont(font, size);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text = ImGui::CalcTextSize(label.data(), label.data() + label.size());
    const ImVec2 box(text.x + style.FramePadding.x * 2, text.y + style.FramePadding.y * 2);
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - box.x) * 0.5f));
    ImGui::PushID(id);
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

bool centred_link(std::size_t index, std::string_view label, Rgba color) {
    // Body text size, in the link colour.
    ImFont* font = font_for(FontFamily::Proportional, 15.0f);
    const ImVec2 text = font->CalcTextSizeA(15.0f, FLT_MAX, 0.0f, label.data(), label.data() + label.size());
    const float avail = ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, (avail - text.x) * 0.5f));
    ImGui::PushID(static_cast<int>(index));
    const ImVec2 pos = ImGui::GetCursorScreenPos();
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

std::vector<std::filesystem::path> shown_recent_vaults(const std::vector<std::filesystem::path>& recent) {
    std::vector<std::filesystem::path> shown;
    for (std::size_t i = 0; i < recent.size() && i < 6; ++i) {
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
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (centred_link(i, shown[i].string(), app.palette.accent)) app.actions.push_back(action::OpenVault{shown[i]});
    }
    ImGui::Dummy(ImVec2(0, 30));
    text_at_size("Ein Vault ist ein normaler Ordner. Notizen bleiben Markdown-Dateien,", FontFamily::Proportional, 12.5f,
                 muted);
    text_at_size("die Einstellungen liegen in .quorvel/settings.json.", FontFamily::Proportional, 12.5f, muted);
    ImGui::EndChild();
}

namespace {

WidgetResponse sensed_area(const char* id, ImVec2 size, std::string_view hover_text, ImVec2* min_out) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    WidgetResponse r;
    r.clicked = ImGui::InvisibleButton(id, size);
    r.hovered = ImGui::IsItemHovered();
    if (r.hovered && !hover_text.empty()) {
        ImGui::BeginTooltip();
        ImGui::TextUnformatted(hover_text.data(), hover_text.data() + hover_text.size());
        ImGui::EndTooltip();
    }
    *min_out = pos;
    return r;
}

}  // namespace

WidgetResponse more_button(App& app, Rgba dot_color, std::string_view hover_text) {
    ImVec2 p;
    const ImVec2 size(28, 30);
    WidgetResponse r = sensed_area("##more", size, hover_text, &p);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (r.hovered) dl->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), im_color(app.palette.hover_bg), 6.0f);
    const ImVec2 c(p.x + size.x * 0.5f, p.y + size.y * 0.5f);
    for (float dy : {-5.5f, 0.0f, 5.5f}) dl->AddCircleFilled(ImVec2(c.x, c.y + dy), 1.9f, im_color(dot_color), 12);
    return r;
}

WidgetResponse icon_button(App& app, std::string_view glyph, std::string_view hover_text, float glyph_size) {
    ImVec2 p;
    const float side = glyph_size + 12.0f;
    ImGui::PushID(glyph.data(), glyph.data() + glyph.size());
    WidgetResponse r = sensed_area("##icon", ImVec2(side, side), hover_text, &p);
    ImGui::PopID();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (r.hovered) dl->AddRectFilled(p, ImVec2(p.x + side, p.y + side), im_color(app.palette.hover_bg), 6.0f);
    ImFont* font = font_for(FontFamily::Proportional, glyph_size);
    const ImVec2 ts = font->CalcTextSizeA(glyph_size, FLT_MAX, 0.0f, glyph.data(), glyph.data() + glyph.size());
    dl->AddText(font, glyph_size, ImVec2(p.x + (side - ts.x) * 0.5f, p.y + (side - ts.y) * 0.5f),
                im_color(app.palette.icon), glyph.data(), glyph.data() + glyph.size());
    return r;
}

WidgetResponse vector_icon_button(App& app, std::string_view name, std::string_view hover_text) {
    ImVec2 p;
    ImGui::PushID(name.data(), name.data() + name.size());
    WidgetResponse r = sensed_area("##vicon", ImVec2(30, 30), hover_text, &p);
    ImGui::PopID();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (r.hovered) dl->AddRectFilled(p, ImVec2(p.x + 30, p.y + 30), im_color(app.palette.hover_bg), 6.0f);
    const ImU32 col = im_color(app.palette.icon);
    const float cx = p.x + 15, cy = p.y + 15;
    const auto line = [&](float x0, float y0, float x1, float y1, float w) {
        dl->AddLine(ImVec2(x0, y0), ImVec2(x1, y1), col, w);
    };
    if (name == "md_on" || name == "md_off") {
        ImFont* font = font_for(FontFamily::Bold, 17.0f);
        const ImVec2 ts = font->CalcTextSizeA(17.0f, FLT_MAX, 0.0f, "#");
        dl->AddText(font, 17.0f, ImVec2(cx - ts.x * 0.5f, cy - ts.y * 0.5f), col, "#");
        if (name == "md_off") line(cx - 9, cy + 8, cx + 9, cy - 8, 1.8f);
    } else if (name == "expand" || name == "collapse") {
        const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto& s : signs) {
            if (name == "expand") {
                const float x = cx + s[0] * 8, y = cy + s[1] * 8;
                line(x, y, x - s[0] * 4.5f, y, 1.5f);
                line(x, y, x, y - s[1] * 4.5f, 1.5f);
            } else {
                const float x = cx + s[0] * 3.5f, y = cy + s[1] * 3.5f;
                line(x, y, x + s[0] * 4.5f, y, 1.5f);
                line(x, y, x, y + s[1] * 4.5f, 1.5f);
            }
        }
    } else if (name == "compose") {
        const ImVec2 sheet[] = {ImVec2(cx + 6.5f, cy - 0.5f), ImVec2(cx + 6.5f, cy + 8.5f), ImVec2(cx - 8.5f, cy + 8.5f),
                                ImVec2(cx - 8.5f, cy - 6.5f), ImVec2(cx - 1.5f, cy - 6.5f)};
        dl->AddPolyline(sheet, 5, col, ImDrawFlags_None, 1.5f);
        line(cx - 1, cy + 2, cx + 7, cy - 6, 2.2f);
        line(cx + 6, cy - 7.5f, cx + 8.5f, cy - 5, 2.2f);
    } else {
        dl->AddCircle(ImVec2(cx, cy), 8.5f, col, 24, 1.5f);
        dl->AddCircleFilled(ImVec2(cx, cy - 4), 1.2f, col, 8);
        line(cx, cy - 1, cx, cy + 4.5f, 1.6f);
    }
    return r;
}

void disclosure_triangle(ImDrawList* painter, ImVec2 at, bool open, Rgba color) {
    const float x = at.x, y = at.y;
    ImVec2 pts[3];
    if (open) {
        pts[0] = ImVec2(x - 3.6f, y - 1.8f);
        pts[1] = ImVec2(x, y + 2.16f);
        pts[2] = ImVec2(x + 3.6f, y - 1.8f);
    } else {
        pts[0] = ImVec2(x - 1.8f, y - 3.6f);
        pts[1] = ImVec2(x + 2.16f, y);
        pts[2] = ImVec2(x - 1.8f, y + 3.6f);
    }
    painter->AddPolyline(pts, 3, im_color(color), ImDrawFlags_None, 1.6f);
}

}  // namespace qv
