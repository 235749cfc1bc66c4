/*
 * Builds popup menu rows by letting Dear ImGui lay out and sense an area without a visible label,
 * then painting the text over it through the draw list. That way "##" or "%" in a text shows as
 * written.
 */
#include "app/menu_entry.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

#include "app/painted_widgets.hpp"
#include "panels/paint.hpp"

namespace qv {

bool menu_entry(std::string_view text, std::optional<Rgba> color) {
    ImGui::PushID(text.data(), text.data() + text.size());
    // Read before the Selectable, which moves the cursor on to the next line.
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImFont* font = ImGui::GetFont();
    const float size = ImGui::GetFontSize();
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    // The text's width is the size used for layout, so the popup grows to its longest entry, while
    // the flag stretches the clickable row. The minimum of 1 matters for empty text, since a width
    // of 0 means automatic.
    const bool clicked = ImGui::Selectable("##entry", false, ImGuiSelectableFlags_SpanAvailWidth,
                                           ImVec2(std::max(extent.x, 1.0f), ImGui::GetTextLineHeight()));
    const ImU32 col = color ? im_color(*color) : ImGui::GetColorU32(ImGuiCol_Text);
    ImGui::GetWindowDrawList()->AddText(font, size, pos, col, text.data(), text.data() + text.size());
    ImGui::PopID();
    return clicked;
}

void menu_caption(std::string_view text, Rgba color) {
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 extent = text_size(FontFamily::Proportional, 12.5f, text);
    // Text in the draw list takes no room in the layout; the Dummy reserves it.
    ImGui::Dummy(ImVec2(extent.x, extent.y));
    paint_text(ImGui::GetWindowDrawList(), FontFamily::Proportional, 12.5f, pos, color, text);
}

void menu_min_width(float width) {
    // Widens the content without taking a line.
    ImGuiWindow* w = ImGui::GetCurrentWindow();
    // CursorMaxPos is the extent the content size is measured from. With the cursor at x 100 and a
    // width of 180 it becomes at least 280, and a larger value stays.
    w->DC.CursorMaxPos.x = std::max(w->DC.CursorMaxPos.x, w->DC.CursorPos.x + width);
}

}  // namespace qv
