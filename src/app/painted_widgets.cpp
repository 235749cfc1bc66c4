/*
 * Draws small buttons, icons and hover texts by hand in the colours of the app's palette. The
 * buttons share one path: sensed_area places an invisible button, reports click and hover and
 * shows the hover text, and the caller then paints background and symbol at the position it
 * returns. Sensing comes first, so the hover background belongs to the same frame. Colours pass
 * through im_color, and one flag for the whole program can hold hover texts back.
 */
#include "app/painted_widgets.hpp"

#include <imgui_internal.h>

#include <cfloat>

#include "app/app.hpp"
#include "editor/font_provider.hpp"

namespace qv {

// Alpha 0 is answered first, as it would be a divisor further down.
ImU32 im_color(Rgba c) {
    // Dear ImGui blends straight alpha: undo the premultiplication.
    if (c.a == 0) return IM_COL32(0, 0, 0, 0);
    if (c.a == 255) return IM_COL32(c.r, c.g, c.b, 255);
    const auto un = [&](std::uint8_t v) {
        // Divides by alpha with rounding: 64 at alpha 128 gives (16320 + 64) / 128 = 128. A
        // channel larger than its alpha would exceed 255 and is capped.
        const int x = (v * 255 + c.a / 2) / c.a;
        return static_cast<std::uint8_t>(x > 255 ? 255 : x);
    };
    return IM_COL32(un(c.r), un(c.g), un(c.b), c.a);
}

namespace {

// Set by hold_hover_texts and read by show_hover_text; it keeps its value across frames until the
// next call.
bool g_hover_texts_held = false;

WidgetResponse sensed_area(const char* id, ImVec2 size, std::string_view hover_text, ImVec2* min_out) {
    // Taken before the button moves the cursor; callers get it through `min_out` as the corner to
    // paint from.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    WidgetResponse r;
    // Dear ImGui asserts that neither side of `size` is zero.
    r.clicked = ImGui::InvisibleButton(id, size);
    r.hovered = ImGui::IsItemHovered();
    if (r.hovered) show_hover_text(hover_text);
    *min_out = pos;
    return r;
}

}  // namespace

WidgetResponse more_button(App& app, Rgba dot_color, std::string_view hover_text) {
    ImVec2 p;
    const ImVec2 size(28, 30);
    // The id is fixed, so several of these buttons in one window need an id scope of their own
    // around each.
    WidgetResponse r = sensed_area("##more", size, hover_text, &p);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // The draw list paints in call order, so the background has to come before the dots.
    if (r.hovered) dl->AddRectFilled(p, ImVec2(p.x + size.x, p.y + size.y), im_color(app.palette.hover_bg), 6.0f);
    const ImVec2 c(p.x + size.x * 0.5f, p.y + size.y * 0.5f);
    for (float dy : {-5.5f, 0.0f, 5.5f}) dl->AddCircleFilled(ImVec2(c.x, c.y + dy), 1.9f, im_color(dot_color), 12);
    return r;
}

WidgetResponse icon_button(App& app, std::string_view glyph, std::string_view hover_text, float glyph_size) {
    ImVec2 p;
    // Leaves 6 units around the glyph on each side: a glyph size of 18 gives a 30 by 30 button.
    const float side = glyph_size + 12.0f;
    // The glyph serves as the id, so two buttons with the same glyph in one scope would collide.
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
    // The name is both the id and the choice of drawing. A button that switches from md_on to
    // md_off is therefore a new item to Dear ImGui.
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
        // The off state is the same "#" with a stroke across it, painted last so that it lies on
        // top.
        if (name == "md_off") line(cx - 9, cy + 8, cx + 9, cy - 8, 1.8f);
    } else if (name == "expand" || name == "collapse") {
        // One pair of signs per corner, so a single piece of code draws all four brackets.
        const float signs[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
        for (const auto& s : signs) {
            if (name == "expand") {
                // The bend lies 8 out from the centre and the arms run 4.5 back: at the upper left
                // from cx - 8 to cx - 3.5.
                const float x = cx + s[0] * 8, y = cy + s[1] * 8;
                line(x, y, x - s[0] * 4.5f, y, 1.5f);
                line(x, y, x, y - s[1] * 4.5f, 1.5f);
            } else {
                // The reverse: the bend lies 3.5 out and the arms end at 8, so both icons cover
                // the same area.
                const float x = cx + s[0] * 3.5f, y = cy + s[1] * 3.5f;
                line(x, y, x + s[0] * 4.5f, y, 1.5f);
                line(x, y, x, y + s[1] * 4.5f, 1.5f);
            }
        }
    } else if (name == "compose") {
        // The outline stays open at the upper right, where the two thicker strokes of the pen go.
        const ImVec2 sheet[] = {ImVec2(cx + 6.5f, cy - 0.5f), ImVec2(cx + 6.5f, cy + 8.5f), ImVec2(cx - 8.5f, cy + 8.5f),
                                ImVec2(cx - 8.5f, cy - 6.5f), ImVec2(cx - 1.5f, cy - 6.5f)};
        dl->AddPolyline(sheet, 5, col, ImDrawFlags_None, 1.5f);
        line(cx - 1, cy + 2, cx + 7, cy - 6, 2.2f);
        line(cx + 6, cy - 7.5f, cx + 8.5f, cy - 5, 2.2f);
    } else {
        // Any other name ends up here, as a circle with a dot above a short line.
        dl->AddCircle(ImVec2(cx, cy), 8.5f, col, 24, 1.5f);
        dl->AddCircleFilled(ImVec2(cx, cy - 4), 1.2f, col, 8);
        line(cx, cy - 1, cx, cy + 4.5f, 1.6f);
    }
    return r;
}

// Paints only and senses nothing. The open form is the closed one with x and y offsets swapped, so
// its tip points down instead of right.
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
    // Without the closing flag the three points give two strokes, not a filled or closed triangle.
    painter->AddPolyline(pts, 3, im_color(color), ImDrawFlags_None, 1.6f);
}

void show_hover_text(std::string_view text) {
    if (text.empty()) return;
    // While texts are held, only popups still show them. The root window is asked, so a child area
    // inside a popup counts as part of it.
    if (g_hover_texts_held && !(ImGui::GetCurrentWindow()->RootWindow->Flags & ImGuiWindowFlags_Popup)) return;
    ImGui::BeginTooltip();
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::EndTooltip();
}

void hover_text(std::string_view text) {
    // Refers to the item submitted last, so the call must directly follow its widget.
    if (ImGui::IsItemHovered()) show_hover_text(text);
}

void hold_hover_texts(bool held) { g_hover_texts_held = held; }

}  // namespace qv
