/*
 * Draws the column's fixed pieces with ImGui: notices in a rounded box, the centred placeholder
 * and the floating info panel. Nothing is kept here between frames; clicks leave through the
 * caller's action list or, for the panel's close button, through its info_visible flag. Both
 * notices hand their content to banner as a callback, since the box can be sized only once the
 * content has been laid out. Labels go through sized_label, which measures, reserves and paints
 * text at a given font size.
 */
#include "editor/editor_column.hpp"

#include <cmath>

#include <imgui_internal.h>

#include "editor/font_provider.hpp"
#include "editor/text_layout.hpp"

namespace qv {

// For example 10.02 * 32 = 320.64 rounds to 321, which gives 10.03125.
float round_to_32nd(float v) { return std::round(v * 32.0f) / 32.0f; }

void sized_label(std::string_view text, FontFamily family, float size, Rgba color) {
    ImFont* font = font_for(family, size);
    const char* b = text.data();
    const char* e = text.data() + text.size();
    // Without a font nothing is painted, but the item still takes the height of one line.
    ImVec2 extent = font ? font->CalcTextSizeA(size, FLT_MAX, 0.0f, b, e) : ImVec2(0, size);
    // Taken before the Dummy, which moves the cursor on; the text is painted into the space the
    // Dummy reserves.
    ImVec2 pos = ImGui::GetCursorScreenPos();
    ImGui::Dummy(ImVec2(extent.x, std::max(extent.y, size)));
    if (font) ImGui::GetWindowDrawList()->AddText(font, size, pos, to_im_color(color), b, e);
}

namespace {

// A rounded box across the column with `fill` behind what `body` draws.
template <class Body>
void banner(float column_width, Rgba fill, Body&& body) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float pad = 10.0f;
    // The box comes out as wide as the column: 400 gives an inner width of 380 plus 10 on each
    // side. Below 21 points the inner width stays at 1, so that it can't reach zero or turn
    // negative.
    const float inner_w = std::max(column_width - 20.0f, 1.0f);
    // The content goes into channel 1 first and the fill into channel 0 once the height is known;
    // merging puts channel 0 underneath. Filling after the body without channels would cover the
    // text. The body must not split this draw list itself.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(inner_w + 2.0f * pad, pad));
    ImGui::SetCursorScreenPos(ImVec2(top.x + pad, ImGui::GetCursorScreenPos().y));
    // The inner group starts at the padded x, so further lines of the body begin there too and not
    // at the window's left edge.
    ImGui::BeginGroup();
    body(inner_w);
    ImGui::EndGroup();
    // ImGui has already put its item spacing between the body and this spacer, so that part is
    // taken off to leave `pad` in total.
    ImGui::Dummy(ImVec2(inner_w, pad - ImGui::GetStyle().ItemSpacing.y));
    ImGui::EndGroup();
    // After EndGroup the last item is the outer group, so this is the lower end of all the content
    // with its padding.
    const ImVec2 bottom = ImGui::GetItemRectMax();
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(top, ImVec2(top.x + inner_w + 2.0f * pad, bottom.y), to_im_color(fill), 8.0f);
    dl->ChannelsMerge();
}

}  // namespace

void trash_banner(float column_width, const std::filesystem::path& note, std::vector<Action>& actions,
                  const EditorColumnColors& colors) {
    banner(column_width, colors.accent_soft, [&](float) {
        ImGui::AlignTextToFramePadding();
        // Popped again before the buttons, so they keep the style's own text colour.
        ImGui::PushStyleColor(ImGuiCol_Text, to_im_color(colors.text));
        ImGui::TextUnformatted("Diese Notiz liegt im Papierkorb.");
        ImGui::PopStyleColor();
        ImGui::SameLine();
        if (ImGui::Button("Wiederherstellen")) actions.push_back(action::RestoreNote{note});
        ImGui::SameLine();
        if (ImGui::Button("Endgültig löschen")) actions.push_back(action::DeleteNotePermanently{note});
    });
}

void unsaved_notice(float column_width, std::string_view text, const EditorColumnColors& colors) {
    banner(column_width, colors.highlight_bg, [&](float inner_w) {
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, to_im_color(colors.text));
        // The wrap position is a local x within the window, not a width, hence the cursor's x is
        // added.
        ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner_w);
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
        ImGui::PopTextWrapPos();
        ImGui::PopStyleColor();
    });
}

void empty_editor(float panel_height, std::vector<Action>& actions, const EditorColumnColors& colors) {
    ImGui::Dummy(ImVec2(0.0f, round_to_32nd(0.35f * panel_height)));
    const float avail = ImGui::GetContentRegionAvail().x;
    const char* label = "Keine Notiz ausgewählt";
    ImFont* font = font_for(FontFamily::Proportional, 18.0f);
    float w = font ? font->CalcTextSizeA(18.0f, FLT_MAX, 0.0f, label).x : 0.0f;
    // A label wider than the space starts at the left edge, as the shift never goes below zero.
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, 0.5f * (avail - w)));
    sized_label(label, FontFamily::Proportional, 18.0f, colors.muted_text);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const char* button = "\u270F  Neue Notiz";
    // The button's width has to be known before it is drawn in order to centre it: the label plus
    // the frame padding on both sides.
    float bw = ImGui::CalcTextSize(button).x + 2.0f * ImGui::GetStyle().FramePadding.x;
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.0f, 0.5f * (avail - bw)));
    if (ImGui::Button(button)) actions.push_back(action::NewNote{});
}

void info_panel(const ImRect& panel, const std::vector<InfoRow>& rows, bool& info_visible,
                const EditorColumnColors& colors) {
    // The panel is 256 + 2 * 14 = 284 wide, so a left edge 296 before the panel's right edge
    // leaves 12 points free at the right.
    const ImVec2 pos(panel.Max.x - 296.0f, panel.Min.y + 46.0f);
    const float margin = 14.0f, content_w = 256.0f;
    ImGui::SetNextWindowPos(pos);
    // A height of 0 lets ImGui fit the window to its content.
    ImGui::SetNextWindowSize(ImVec2(content_w + 2.0f * margin, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(margin, margin));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 10.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 1.0f);
    ImGui::PushStyleColor(ImGuiCol_WindowBg, to_im_color(colors.editor_bg));
    ImGui::PushStyleColor(ImGuiCol_Border, to_im_color(colors.border));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize |
                                   ImGuiWindowFlags_NoFocusOnAppearing;
    // The shadow goes into the window below, which is drawn before the panel.
    ImDrawList* bg = ImGui::GetWindowDrawList();
    if (ImGui::Begin("info_panel", nullptr, flags)) {
        // Offset (0, 4), blurred over 16 points, black at alpha 40.
        const ImRect r = ImGui::GetCurrentWindow()->Rect();
        // The shadow reaches past the info window and must not be cut at the clip rectangle of the
        // window below.
        bg->PushClipRectFullScreen();
        // Eight stacked rectangles grow by 0, 2, up to 14 points, each at alpha 5. All of them
        // overlap near the panel and fewer do further out, which makes the soft edge.
        for (int i = 0; i < 8; ++i) {
            float grow = 2.0f * static_cast<float>(i);
            bg->AddRectFilled(ImVec2(r.Min.x - grow, r.Min.y + 4.0f - grow), ImVec2(r.Max.x + grow, r.Max.y + 4.0f + grow),
                              IM_COL32(0, 0, 0, 40 / 8), 10.0f + grow);
        }
        bg->PopClipRect();
        const float top = ImGui::GetCursorPosY();
        sized_label("Info", FontFamily::Bold, 15.0f, colors.text);
        const float after = ImGui::GetCursorPosY();
        const char* close = "\u00D7";
        float cw = ImGui::CalcTextSize(close).x + 2.0f * ImGui::GetStyle().FramePadding.x;
        // Goes back up to the title's row and sets the button's right edge flush with the
        // content's.
        ImGui::SetCursorPos(ImVec2(margin + content_w - cw, top));
        ImGui::PushStyleColor(ImGuiCol_Button, IM_COL32(0, 0, 0, 0));
        ImGui::PushStyleColor(ImGuiCol_Text, to_im_color(colors.muted_text));
        if (ImGui::Button(close)) info_visible = false;
        ImGui::PopStyleColor(2);
        // Title and button share a row but differ in height; the grid starts below the lower of
        // the two.
        ImGui::SetCursorPosY(std::max(after, ImGui::GetCursorPosY()));
        ImGui::Dummy(ImVec2(content_w, 4.0f));
        // Has to be pushed before BeginTable, which reads the padding for the table.
        ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6.0f, 3.0f));
        if (ImGui::BeginTable("info_grid", 2, ImGuiTableFlags_SizingFixedFit, ImVec2(content_w, 0.0f))) {
            ImGui::TableSetupColumn("##label", ImGuiTableColumnFlags_WidthFixed);
            ImGui::TableSetupColumn("##value", ImGuiTableColumnFlags_WidthStretch);
            for (const auto& row : rows) {
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                sized_label(row.label, FontFamily::Proportional, 13.0f, colors.muted_text);
                ImGui::TableSetColumnIndex(1);
                ImFont* font = font_for(FontFamily::Proportional, 13.0f);
                ImGui::PushFont(font, 13.0f);
                ImGui::PushStyleColor(ImGuiCol_Text, to_im_color(colors.text));
                // Zero wraps at the right edge of the table column, so long values grow the row
                // downwards.
                ImGui::PushTextWrapPos(0.0f);
                ImGui::TextUnformatted(row.value.c_str());
                ImGui::PopTextWrapPos();
                ImGui::PopStyleColor();
                ImGui::PopFont();
            }
            ImGui::EndTable();
        }
        ImGui::PopStyleVar();
    }
    // Begin needs its End even when it returns false, so this and the pops of the two colours and
    // three style variables stand outside the if.
    ImGui::End();
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
}

}  // namespace qv
