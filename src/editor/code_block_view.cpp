/*
 * Draws one fenced code block per call into the current ImGui window and reports what the user
 * asked for. code_block_slot looks the block up among the frame's diagrams and draws its picture,
 * or an error label followed by the code, or the code alone. code_block_frame measures the gutter
 * once in a BlockValues, which header and body share so that they line up, and paints the panel
 * behind them once their height is known. Edits go straight into the block's opener and body,
 * while removal and view changes travel back in one CodeBlockRequests passed down by reference.
 */
#include "editor/code_block_view.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include <imgui_internal.h>

#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/model/code_block.hpp"
#include "editor/text_field.hpp"
#include "editor/text_layout.hpp"

namespace qv {

namespace {

constexpr float kSmallLabel = 12.0f;

// Scales alpha along with the colour channels: 120 with alpha 255 at 0.85 becomes 102 with alpha
// 217. The clamp keeps a factor above 1 from overflowing the 8-bit cast.
Rgba scaled(Rgba c, float f) {
    auto ch = [f](std::uint8_t v) { return static_cast<std::uint8_t>(std::clamp(std::round(v * f), 0.0f, 255.0f)); };
    return Rgba{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Without a font the width is 0 but the height stays `size`, so rows keep their height. Text with
// line breaks gives the width of its widest line, which the number gutter relies on.
ImVec2 text_extent(FontFamily family, float size, std::string_view text) {
    ImFont* font = font_for(family, size);
    if (!font) return ImVec2(0, size);
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void draw_text(ImDrawList* dl, FontFamily family, float size, ImVec2 pos, Rgba color, std::string_view text) {
    if (ImFont* font = font_for(family, size))
        dl->AddText(font, size, pos, to_im_color(color), text.data(), text.data() + text.size());
}

// A 12-point label at the cursor that reacts to clicks, without a frame.
bool label_button(std::string_view id, std::string_view label, Rgba color, std::string_view hover) {
    const ImVec2 size = text_extent(FontFamily::Proportional, kSmallLabel, label);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    // The button below has the same name for every label, so this pushed id is what tells the
    // labels of one block apart.
    ImGui::PushID(id.data(), id.data() + id.size());
    // ImGui rejects an invisible button of zero size, which an empty label or a missing font would
    // otherwise produce.
    const bool clicked = ImGui::InvisibleButton("##b", ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    ImGui::PopID();
    draw_text(ImGui::GetWindowDrawList(), FontFamily::Proportional, kSmallLabel, pos, color, label);
    hover_text(hover);
    return clicked;
}

// The label doubles as the id, so two such buttons in one block need different labels. Equal
// labels in different blocks are kept apart by the id code_block_frame pushes.
bool small_label_button(const CodeViewColors& colors, std::string_view label, std::string_view hover) {
    return label_button(label, label, colors.muted_text, hover);
}

// Taken from the body before the fields run, so a line typed in this frame changes the row count
// and gutter in the next one.
struct BlockValues {
    std::size_t lines = 1;
    std::size_t digits = 2;
    float gutter = 0;
    bool is_mermaid = false;
};

constexpr const char* kDiagramButton = "\u25C8 Als Diagramm anzeigen";

void code_block_buttons(const CodeViewColors& colors, const std::string& body, bool is_mermaid,
                        CodeBlockRequests& out, float right_edge) {
    // Laid out from the right edge leftwards.
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    // Kept from the start because each button moves the cursor to the next line.
    const float y = ImGui::GetCursorScreenPos().y;
    float x = right_edge;
    // Moves x left by the label's width, puts the cursor there, then leaves a gap for the next
    // label. With a right edge of 500, a gap of 8 and a label 40 wide, the button starts at 460
    // and the next one ends at 452.
    auto place = [&](std::string_view label) {
        x -= text_extent(FontFamily::Proportional, kSmallLabel, label).x;
        ImGui::SetCursorScreenPos(ImVec2(x, y));
        x -= gap;
    };
    place("Löschen");
    if (small_label_button(colors, "Löschen", "Codeblock entfernen")) out.remove = true;
    place("Kopieren");
    if (small_label_button(colors, "Kopieren", "Code in die Zwischenablage kopieren"))
        ImGui::SetClipboardText(body.c_str());
    if (is_mermaid) {
        place(kDiagramButton);
        if (label_button("diagram", kDiagramButton, colors.accent,
                         "Mermaid-Diagramme werden in der klaren Ansicht gezeichnet (Strg+E)"))
            out.clean_view_switch = true;
    }
}

void code_block_header(EditorBlock::Code& code, std::size_t index, const CodeViewFrame& frame,
                       const BlockValues& v, float content_width, CodeBlockRequests& out) {
    const float row_top = ImGui::GetCursorScreenPos().y;
    const float left = ImGui::GetCursorScreenPos().x;
    // At least 15.6 points (12 × 1.3), more if the font's own line is taller.
    const float row_h = std::max(kSmallLabel * 1.3f, text_extent(FontFamily::Proportional, kSmallLabel, "Ag").y);
    ImGui::Dummy(ImVec2(v.gutter + 10.0f, row_h));
    ImGui::SameLine(0.0f, 0.0f);

    // The field edits a copy. The opener is rewritten only on a change, from the previous opener
    // and the new language, so an untouched fence line stays as it was typed.
    std::string language = fence_language(code.opener);
    TextFieldOptions opt;
    opt.multiline = false;
    opt.frame = false;
    opt.wrap = false;
    opt.width = 140.0f;
    opt.hint = "Sprache";
    TextFormat f;
    f.family = FontFamily::Proportional;
    f.size = kSmallLabel;
    f.line_height = row_h;
    f.color = frame.colors.muted_text;
    opt.format = f;
    const TextFieldResult r = text_field(code_language_field_id(frame.generation, index), language, opt);
    if (r.changed) {
        code.opener = code_fence_line(code.opener, language);
        out.changed = true;
    }

    const float label_y = row_top + 0.5f * (row_h - text_extent(FontFamily::Proportional, kSmallLabel, "Ag").y);
    ImGui::SetCursorScreenPos(ImVec2(left, label_y));
    code_block_buttons(frame.colors, code.body, v.is_mermaid, out, left + content_width);
    // The buttons leave the cursor wherever the last one ended. Going back and reserving the full
    // row makes the body start below the header at the left edge, whichever buttons were drawn.
    ImGui::SetCursorScreenPos(ImVec2(left, row_top));
    ImGui::Dummy(ImVec2(content_width, row_h));
}

void code_block_body(EditorBlock::Code& code, std::size_t index, const CodeViewFrame& frame, const BlockValues& v,
                     float content_width, CodeBlockRequests& out) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float height = static_cast<float>(v.lines) * frame.code_row;
    ImGui::Dummy(ImVec2(v.gutter, height));

    // The numbers, right edge 12 points left of the gutter's, one per code row.
    const std::string labels = line_number_labels(1, v.lines, v.digits);
    const Rgba number_color = scaled(frame.colors.muted_text, 0.85f);
    const float text_w = text_extent(FontFamily::Monospace, frame.code_font, labels).x;
    // With digits 8 points wide and two of them, the gutter is 38: the numbers run from 10 to 26,
    // the rule stands at 34 and the code begins at 46.
    const float x = top.x + v.gutter - 12.0f - text_w;
    std::string_view rest = labels;
    float y = top.y + 0.5f * (frame.code_row - frame.code_font);
    // Painted line by line because the rows are code_row apart, not the font's own line height.
    // The last number has no line break after it, so it is drawn before the loop ends.
    while (true) {
        const std::size_t nl = rest.find('\n');
        draw_text(dl, FontFamily::Monospace, frame.code_font, ImVec2(x, y), number_color, rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
        y += frame.code_row;
    }
    const float line_x = top.x + v.gutter - 4.0f;
    dl->AddLine(ImVec2(line_x, top.y - 2.0f), ImVec2(line_x, top.y + height + 2.0f), to_im_color(frame.colors.border),
                1.0f);

    ImGui::SameLine(0.0f, 8.0f);
    // Never 0 or negative, since BeginChild reads those as "fill the remaining space" rather than
    // as a width.
    const float avail = std::max(content_width - v.gutter - 8.0f, 1.0f);
    // The same area for the block at this index in every note (the editor
    // starts it afresh when another note is opened): one window, not one a note.
    const ImGuiID scroll_id = text_field_id("code_scroll", 0, static_cast<std::uint64_t>(index));
    // Room for the horizontal scrollbar only while the code was wider than the area.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The flag comes from an earlier frame, so the room for the scrollbar appears one frame after
    // the code grows too wide.
    const float bar = storage->GetBool(scroll_id) ? ImGui::GetStyle().ScrollbarSize : 0.0f;
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, IM_COL32(0, 0, 0, 0));
    // NoScrollWithMouse hands the wheel to the parent window, so the note keeps scrolling while
    // the pointer is over code.
    if (ImGui::BeginChild(scroll_id, ImVec2(avail, height + bar), false,
                          ImGuiWindowFlags_HorizontalScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_NoBackground)) {
        TextFieldOptions opt;
        opt.multiline = true;
        opt.frame = false;
        opt.wrap = false;
        opt.tab_inserts = true;
        opt.width = avail;
        opt.min_rows = 1;
        opt.caret_floor = frame.caret_floor;
        TextFormat f;
        f.family = FontFamily::Monospace;
        f.size = frame.code_font;
        f.line_height = frame.code_row;
        f.color = frame.colors.text;
        opt.format = f;
        const TextFieldResult r = text_field(code_text_field_id(frame.generation, index), code.body, opt);
        // Or-ed in, because the language field may already have reported a change in this frame.
        out.changed |= r.changed;
        // The press may lie anywhere on screen, so the index alone does not say that the code was
        // hit.
        if (ImGui::GetIO().MouseClicked[0]) out.code_click_index = nearest_char_index(r, ImGui::GetIO().MousePos);
        // `storage` was fetched before BeginChild and belongs to the parent window. Fetching it
        // here would give the child's own storage, and the lookup above would not find the flag.
        storage->SetBool(scroll_id, ImGui::GetCurrentWindow()->ScrollMax.x > 0.0f);
    }
    // Needed even when BeginChild returned false, and the style pops must follow it in the reverse
    // order of the pushes.
    ImGui::EndChild();
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
}

// Lays the contents out as a group on the upper draw channel, reads the group's bottom edge, then
// paints the panel on the lower channel so that it ends up behind them.
void code_block_frame(EditorBlock::Code& code, std::size_t index, const CodeViewFrame& frame,
                      CodeBlockRequests& out) {
    BlockValues v;
    v.lines = code_line_count(code.body);
    v.digits = code_line_digits(v.lines);
    // The 22 points are the 12 to the right of the numbers plus 10 to their left.
    v.gutter = static_cast<float>(v.digits) * text_extent(FontFamily::Monospace, frame.code_font, "0").x + 22.0f;
    // False in the clean view, where a button for switching to that view would have nothing to do.
    v.is_mermaid = !frame.clean_view && is_mermaid_block(code.opener, code.body);

    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    ImGui::PushID(static_cast<int>(code_block_id(frame.generation, index)));
    // With the right margin of 12 added, the panel ends 2 points short of the column: 600 gives
    // 586 of content and a panel of 598.
    const float content_width = std::max(frame.column_width - 14.0f, 1.0f);
    const float margin_r = 12.0f, margin_t = 6.0f, margin_b = 10.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // ImGui does not support nested splits of one draw list, so nothing drawn up to ChannelsMerge
    // may split this one again.
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    // ImGui adds its item spacing after the dummy, so that is subtracted first: with a spacing of
    // 4, a dummy of 2 yields the margin of 6.
    ImGui::Dummy(ImVec2(content_width + margin_r, margin_t - ImGui::GetStyle().ItemSpacing.y));
    code_block_header(code, index, frame, v, content_width, out);
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    code_block_body(code, index, frame, v, content_width, out);
    ImGui::Dummy(ImVec2(0.0f, margin_b - ImGui::GetStyle().ItemSpacing.y));
    ImGui::EndGroup();
    const ImVec2 bottom = ImGui::GetItemRectMax();
    dl->ChannelsSetCurrent(0);
    const ImVec2 max(top.x + content_width + margin_r, bottom.y);
    dl->AddRectFilled(top, max, to_im_color(frame.colors.code_bg), 8.0f);
    dl->AddRect(ImVec2(top.x + 0.5f, top.y + 0.5f), ImVec2(max.x - 0.5f, max.y - 0.5f),
                to_im_color(scaled(frame.colors.border, 0.6f)), 8.0f, 0, 1.0f);
    dl->ChannelsMerge();
    ImGui::PopID();
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    out.code_frame = ImRect(top, max);
}

void diagram_view(const DiagramPicture& picture, std::size_t index, const CodeViewFrame& frame,
                  CodeBlockRequests& out) {
    float w = picture.svg_width;
    if (picture.svg_width > frame.column_width) w = frame.column_width;  // a NaN keeps w₀
    // Keeps the aspect ratio: 1200 × 600 in a column of 800 becomes 800 × 400. The divisor is at
    // least 1, so a width of 0 does not divide by zero.
    const float h = w * picture.svg_height / std::max(picture.svg_width, 1.0f);
    // Turns NaN, infinity and sizes below 1 into at least one point, which the invisible button
    // needs.
    auto usable = [](float v) { return std::isfinite(v) ? std::max(v, 1.0f) : 1.0f; };
    const ImVec2 size(usable(w), usable(h));

    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const ImVec2 start = ImGui::GetCursorScreenPos();
    const float offset = std::max(0.0f, 0.5f * (frame.column_width - size.x));
    const ImVec2 pos(start.x + offset, start.y);
    ImGui::SetCursorScreenPos(pos);
    const ImGuiID button_id = text_field_id("mermaid_edit_btn", frame.generation, index);
    ImGui::PushID(static_cast<int>(button_id));
    // Lets the edit button, submitted later on top of the picture, take hover and clicks. It
    // applies to the next item only, so it must stay directly before the picture's button.
    ImGui::SetNextItemAllowOverlap();
    ImGui::InvisibleButton("##diagram", size);
    out.picture = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    // This and the hover test refer to the last submitted item, so both must come before the edit
    // button.
    out.picture_item = ImGui::GetItemID();
    const bool image_hovered = ImGui::IsItemHovered();
    const bool double_clicked = image_hovered && ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddImage(picture.texture, pos, ImVec2(pos.x + size.x, pos.y + size.y));
    if (image_hovered) show_hover_text("Mermaid-Diagramm · Doppelklick zum Bearbeiten");

    const ImVec2 btn(pos.x + size.x - 84.0f, pos.y + 4.0f);
    ImGui::SetCursorScreenPos(btn);
    const bool edit_clicked = ImGui::InvisibleButton("##edit", ImVec2(80.0f, 22.0f));
    const bool button_hovered = ImGui::IsItemHovered();
    ImGui::PopID();
    // Over the button the picture no longer counts as hovered, so testing both keeps the button
    // visible while the pointer moves onto it.
    if (image_hovered || button_hovered) {
        const ImVec2 bmax(btn.x + 80.0f, btn.y + 22.0f);
        dl->AddRectFilled(btn, bmax, to_im_color(frame.colors.widget_bg), 6.0f);
        dl->AddRect(ImVec2(btn.x + 0.5f, btn.y + 0.5f), ImVec2(bmax.x - 0.5f, bmax.y - 0.5f),
                    to_im_color(frame.colors.border), 6.0f, 0, 1.0f);
        const ImVec2 ts = text_extent(FontFamily::Proportional, kSmallLabel, "Bearbeiten");
        draw_text(dl, FontFamily::Proportional, kSmallLabel,
                  ImVec2(btn.x + 0.5f * (80.0f - ts.x), btn.y + 0.5f * (22.0f - ts.y)), frame.colors.muted_text,
                  "Bearbeiten");
    }
    if (double_clicked || edit_clicked) out.mermaid_edit = std::optional<std::size_t>(index);

    ImGui::SetCursorScreenPos(ImVec2(start.x, pos.y + size.y));
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
}

// Draws the text first and its background afterwards, by the same two channels as
// code_block_frame. The merge at the end matters because that function splits the same draw list
// next.
void mermaid_error_label(float column_width, const std::string& error, const CodeViewColors& colors) {
    const float pad = 8.0f;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 top = ImGui::GetCursorScreenPos();
    const float inner = std::max(column_width - 16.0f, 1.0f);
    dl->ChannelsSplit(2);
    dl->ChannelsSetCurrent(1);
    ImGui::BeginGroup();
    ImGui::Dummy(ImVec2(inner + 2.0f * pad, pad - ImGui::GetStyle().ItemSpacing.y));
    ImGui::SetCursorScreenPos(ImVec2(top.x + pad, ImGui::GetCursorScreenPos().y));
    // Wrap positions are relative to the window, unlike the screen coordinates used for the cursor
    // above.
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
    ImGui::PushStyleColor(ImGuiCol_Text, to_im_color(colors.text));
    const std::string text = "Mermaid-Diagramm konnte nicht gezeichnet werden: " + error;
    // Unformatted, so a percent sign in the error text is not taken as a format.
    ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
    ImGui::PopStyleColor();
    ImGui::PopTextWrapPos();
    ImGui::Dummy(ImVec2(inner, pad - ImGui::GetStyle().ItemSpacing.y));
    ImGui::EndGroup();
    const ImVec2 bottom = ImGui::GetItemRectMax();
    dl->ChannelsSetCurrent(0);
    dl->AddRectFilled(top, ImVec2(top.x + inner + 2.0f * pad, bottom.y), to_im_color(colors.accent_soft), 6.0f);
    dl->ChannelsMerge();
}

void mermaid_code_bar(const CodeViewColors& colors, CodeBlockRequests& out) {
    ImGui::AlignTextToFramePadding();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 ts = text_extent(FontFamily::Proportional, kSmallLabel, "Mermaid-Code");
    const float frame_h = ImGui::GetFrameHeight();
    ImGui::Dummy(ImVec2(ts.x, frame_h));
    draw_text(ImGui::GetWindowDrawList(), FontFamily::Proportional, kSmallLabel,
              ImVec2(pos.x, pos.y + 0.5f * (frame_h - ts.y)), colors.muted_text, "Mermaid-Code");
    ImGui::SameLine();
    ImFont* font = font_for(FontFamily::Proportional, kSmallLabel);
    if (font) ImGui::PushFont(font, kSmallLabel);
    const bool done = ImGui::Button("Fertig – Diagramm zeigen");
    if (font) ImGui::PopFont();
    // Sets the outer optional to an empty inner one, which asks for no block to be edited.
    // Assigning nullopt would instead mean that nothing was requested.
    if (done) out.mermaid_edit = std::optional<std::size_t>();
}

}  // namespace

ImGuiID code_block_id(std::uint64_t generation, std::size_t index) {
    return text_field_id("code", generation, static_cast<std::uint64_t>(index));
}
ImGuiID code_language_field_id(std::uint64_t generation, std::size_t index) {
    // Seeded with the block's id, so the field keeps its id from frame to frame and gets another
    // when the note generation or the index changes.
    return ImHashStr("lang", 0, code_block_id(generation, index));
}
ImGuiID code_text_field_id(std::uint64_t generation, std::size_t index) {
    return ImHashStr("text", 0, code_block_id(generation, index));
}

// A picture in the map wins even over mermaid_edit, so a block being edited shows its code only
// while the map holds no picture for it. In that case code_frame stays empty. An error text does
// not return early: the code follows it and can be corrected.
CodeBlockRequests code_block_slot(EditorBlock::Code& code, std::size_t index, const CodeViewFrame& frame) {
    CodeBlockRequests out;
    if (frame.diagrams) {
        const auto it = frame.diagrams->find(index);
        if (it != frame.diagrams->end()) {
            if (const auto* picture = std::get_if<DiagramPicture>(&it->second)) {
                diagram_view(*picture, index, frame, out);
                return out;
            }
            mermaid_error_label(frame.column_width, std::get<std::string>(it->second), frame.colors);
        }
    }
    // An empty mermaid_edit equals no index, so the bar appears only above the block being edited.
    if (frame.clean_view && frame.mermaid_edit == index) mermaid_code_bar(frame.colors, out);
    code_block_frame(code, index, frame, out);
    return out;
}

}  // namespace qv
