/*
 * Draws the table and image blocks of a note and handles the input on them. A table is drawn in a
 * fixed order: hover test, toolbar, then the grid and its cell fields measured afresh, because the
 * toolbar may have changed the row or column count. An image is looked up by its resolved path
 * among the pictures supplied by the caller, and a notice takes its place if none is found. Cell
 * text and table shape are edited in place, while the deletion of a table is only reported. Ids
 * come from the note generation and block index, with cell and button ids derived from their
 * table's id.
 */
#include "editor/block_views.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"
#include "editor/model/image_path.hpp"
#include "editor/format_toolbar.hpp"
#include "editor/text_field.hpp"
#include "editor/text_layout.hpp"

namespace qv {

namespace {

constexpr float kTableRounding = 6.0f;
constexpr float kCellInsetX = 14.0f;
constexpr float kCellInsetY = 4.0f;
constexpr float kHoverMargin = 24.0f;
// Serves both as the height reserved for the toolbar and as the least height of a small button.
constexpr float kToolbarHeight = 22.0f;
constexpr float kSmallButtonSize = 12.0f;
constexpr float kImageRounding = 8.0f;
// Limits the drawn size in fitted_image_size and the pixel box in picture_box, so a change here
// affects both.
constexpr float kMaxImageHeight = 560.0f;
constexpr float kNoticeMargin = 14.0f;

constexpr const char* kAddRow = "+ Zeile";
constexpr const char* kAddColumn = "+ Spalte";
constexpr const char* kRemoveRow = "\u2212 Zeile";
constexpr const char* kRemoveColumn = "\u2212 Spalte";
constexpr const char* kDeleteTable = "Löschen";

// Measuring and painting both take the text from here, so the notice box fits what is written in
// it.
std::string missing_image_text(std::string_view target) {
    return "\U0001F5BC Bild nicht gefunden: " + std::string(target);
}

// Row 0 is the header and body row k starts k row heights below the top. `columns` must be at
// least 1, since the width is divided by it.
void paint_table(ImDrawList* dl, const ImRect& r, std::size_t body_rows, std::size_t columns, float row_h,
                 const BlockViewColors& c) {
    const ImU32 border = to_im_color(c.border);
    dl->AddRectFilled(r.Min, r.Max, to_im_color(c.editor_bg), kTableRounding);
    dl->AddRectFilled(r.Min, ImVec2(r.Max.x, r.Min.y + row_h), to_im_color(c.faint_bg), kTableRounding,
                      ImDrawFlags_RoundCornersTop);
    const ImU32 stripe = to_im_color(color_at(c.faint_bg, 0.6f));
    for (std::size_t k = 1; k <= body_rows; ++k) {
        const float y = r.Min.y + static_cast<float>(k) * row_h;
        // Stripes fall on even body rows: with three body rows only the second gets one. The row's
        // top line follows its stripe, so the fill does not cover it.
        if (k % 2 == 0)
            dl->AddRectFilled(ImVec2(r.Min.x, y), ImVec2(r.Max.x, y + row_h), stripe, 0.0f,
                              ImDrawFlags_RoundCornersNone);
        dl->AddLine(ImVec2(r.Min.x, y), ImVec2(r.Max.x, y), border, 1.0f);
    }
    const float w = r.GetWidth() / static_cast<float>(columns);
    for (std::size_t j = 1; j < columns; ++j) {
        const float x = r.Min.x + static_cast<float>(j) * w;
        dl->AddLine(ImVec2(x, r.Min.y), ImVec2(x, r.Max.y), border, 1.0f);
    }
    // Drawn last, so the outline lies over the fills and the ends of the grid lines; the inset
    // keeps it within the rectangle.
    dl->AddRect(ImVec2(r.Min.x + 0.5f, r.Min.y + 0.5f), ImVec2(r.Max.x - 0.5f, r.Max.y - 0.5f), border,
                kTableRounding, ImDrawFlags_None, 1.0f);
}

// One cell's single-line field placed in `cell`; true when its text changed.
bool cell_field(ImGuiID id, std::string& text, const ImRect& cell, bool header, float font_size,
                const BlockViewColors& c) {
    ImGui::SetCursorScreenPos(cell.Min);
    TextFieldOptions opt;
    opt.multiline = false;
    opt.frame = false;
    opt.wrap = false;
    // The insets can use up a narrow column: 20 wide less 28 of inset would be negative, so the
    // width is held at 1.
    opt.width = std::max(cell.GetWidth(), 1.0f);
    TextFormat f;
    f.family = header ? FontFamily::Bold : FontFamily::Proportional;
    f.size = font_size;
    f.color = header ? c.strong_text : c.text;
    opt.format = f;
    return text_field(id, text, opt).changed;
}

}  // namespace

// The label is part of the id, so two buttons of one table must not share a label.
ImGuiID table_button_id(ImGuiID table_id, std::string_view label) { return text_field_sub_id(table_id, label); }

// The editor loop stores this same id in the picture's span and compares it with the hovered item
// to recognise a press on the picture, so the image must be submitted under it.
ImGuiID image_block_id(std::uint64_t generation, std::size_t index) {
    return text_field_id("img", generation, static_cast<std::uint64_t>(index));
}

// Cell ids are derived from this one with row and column, row 0 being the header. Code that places
// the caret in a cell builds the id the same way, so both must keep to that numbering.
ImGuiID table_block_id(std::uint64_t generation, std::size_t index) {
    return text_field_id("tbl", generation, static_cast<std::uint64_t>(index));
}

bool small_button(const BlockViewColors& colors, ImGuiID id, std::string_view label) {
    ImFont* font = font_for(FontFamily::Proportional, kSmallButtonSize);
    const char* begin = label.data();
    const char* end = begin + label.size();
    const ImVec2 text = font->CalcTextSizeA(kSmallButtonSize, FLT_MAX, 0.0f, begin, end);
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImRect bb(pos, ImVec2(pos.x + text.x + 2.0f * style.FramePadding.x,
                                pos.y + std::max(text.y + 2.0f * style.FramePadding.y, kToolbarHeight)));
    ImGui::ItemSize(bb);
    // A clipped button is neither painted nor pressed, but ItemSize has already taken its space,
    // so the layout stays the same.
    if (!ImGui::ItemAdd(bb, id)) return false;
    bool hovered = false, held = false;
    const bool pressed = ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
    const ImVec2 at(bb.Min.x + style.FramePadding.x, bb.Min.y + 0.5f * (bb.GetHeight() - text.y));
    ImGui::GetWindowDrawList()->AddText(font, kSmallButtonSize, at, to_im_color(colors.muted_text), begin, end);
    return pressed;
}

// The empty item holds the toolbar's line even while the buttons are hidden, so the table does not
// jump when the pointer arrives. It also gives the first SameLine something to follow.
void table_toolbar(ImGuiID table_id, bool hovered, const BlockViewColors& colors, MarkdownTable& table,
                   bool& changed, std::size_t columns, bool& remove) {
    ImGui::Dummy(ImVec2(0.0f, kToolbarHeight));
    if (!hovered) return;
    const auto button = [&](const char* label) {
        ImGui::SameLine(0.0f, 4.0f);
        return small_button(colors, table_button_id(table_id, label), label);
    };
    if (button(kAddRow)) {
        // The new row gets one empty cell per header column.
        table.rows.emplace_back(table.header.size());
        changed = true;
        // The caret goes into the new row's first cell, so that typing fills it;
        // what a row removed before left under that cell's id is not its.
        if (!table.header.empty()) {
            // After the append the row count is also the new row's number, because the header is
            // row 0: two body rows become three, and the new one is row 3.
            const ImGuiID cell = text_field_sub_id(table_id, table.rows.size(), 0);
            // Forgetting comes first; done after the next two calls it would discard the caret
            // just set.
            forget_text_field(cell);
            set_text_field_cursor(cell, CursorRange::collapsed(0));
            request_text_field_focus(cell);
        }
    }
    if (button(kAddColumn)) {
        table.add_column();
        changed = true;
    }
    // Offered only while a body row exists; removing the last one leaves the header standing
    // alone.
    if (!table.rows.empty() && button(kRemoveRow)) {
        table.rows.pop_back();
        changed = true;
    }
    // The last remaining column cannot be removed. `columns` is the count from before the toolbar,
    // so a column added just above is not included.
    if (columns > 1 && button(kRemoveColumn)) {
        table.remove_last_column();
        changed = true;
    }
    // Only a flag: the caller still has the block in its list and removes it after its loop.
    if (button(kDeleteTable)) remove = true;
}

// Toolbar edits show in the same frame, since everything after the toolbar is measured from the
// changed table.
TableViewResult table_block_view(MarkdownTable& table, std::uint64_t generation, std::size_t index, float width,
                                 float font_size, float row_height, const BlockViewColors& colors) {
    TableViewResult result;
    const ImGuiID table_id = table_block_id(generation, index);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));

    // The toolbar row sits above the table, so that adding or removing a row
    // (which moves the table's bottom edge) never moves a button away from
    // the pointer that clicked it.
    const ImVec2 bar = ImGui::GetCursorScreenPos();
    // Worked out in advance rather than read from the cursor, because the hover test needs the
    // table's place before the toolbar is drawn.
    const float top = bar.y + kToolbarHeight + ImGui::GetStyle().ItemSpacing.y;
    // Reads the row count at each call, so it gives the old rectangle before the toolbar and the
    // new one after it. At a row height of 38, three body rows make 152 and four make 190.
    const auto table_rect = [&] {
        return ImRect(ImVec2(bar.x, top),
                      ImVec2(bar.x + width, top + static_cast<float>(table.rows.size() + 1) * row_height));
    };
    const ImRect before = table_rect();
    // The second test covers the part of the toolbar that the margin misses: with an item spacing
    // of 4 the bar begins 26 above the table, while the margin reaches up only 24.
    const bool hovered =
        ImGui::IsMouseHoveringRect(ImVec2(before.Min.x - kHoverMargin, before.Min.y - kHoverMargin),
                                   ImVec2(before.Max.x + kHoverMargin, before.Max.y + kHoverMargin), false) ||
        ImGui::IsMouseHoveringRect(bar, ImVec2(bar.x + width, bar.y + kToolbarHeight), false);
    const std::size_t columns = std::max<std::size_t>(1, table.header.size());
    table_toolbar(table_id, hovered, colors, table, result.changed, columns, result.remove);

    // The table as the toolbar left it.
    const std::size_t shown_columns = std::max<std::size_t>(1, table.header.size());
    const std::size_t body_rows = table.rows.size();
    const float w = width / static_cast<float>(shown_columns);
    const ImRect rect = table_rect();
    // The whole grid is reserved as one item before the cells are placed over it. The result of
    // ItemAdd is not used, so the cell fields are submitted even when the table is scrolled out of
    // view.
    ImGui::SetCursorScreenPos(rect.Min);
    ImGui::ItemSize(rect);
    ImGui::ItemAdd(rect, table_id);

    paint_table(ImGui::GetWindowDrawList(), rect, body_rows, shown_columns, row_height, colors);

    for (std::size_t r = 0; r <= body_rows; ++r) {
        // A reference, so the fields write straight into the table.
        std::vector<std::string>& cells = (r == 0) ? table.header : table.rows[r - 1];
        // A row shorter than the header shows just the cells it has, and cells beyond the header's
        // columns are not shown.
        for (std::size_t c = 0; c < shown_columns && c < cells.size(); ++c) {
            const float left = rect.Min.x + static_cast<float>(c) * w;
            const float row_top = rect.Min.y + static_cast<float>(r) * row_height;
            // For a width of 600, three columns and a row height of 38, the cell in row 1, column
            // 2 spans 414 to 586 across and 42 to 72 down, measured from the table's corner.
            const ImRect cell(ImVec2(left + kCellInsetX, row_top + kCellInsetY),
                              ImVec2(left + w - kCellInsetX, row_top + row_height - kCellInsetY));
            if (cell_field(text_field_sub_id(table_id, r, c), cells[c], cell, r == 0, font_size, colors))
                result.changed = true;
        }
    }
    // Each cell moved the cursor, so it is put back under the table before the lower margin is
    // added.
    ImGui::SetCursorScreenPos(ImVec2(rect.Min.x, rect.Max.y));
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    result.grid = rect;
    return result;
}

// Keeps the proportions and never enlarges. An image of 1200 by 800 in a column of 600 has the
// factors 1, 0.5 and 0.7, so it becomes 600 by 400. A size that is zero or negative gives an empty
// result.
ImVec2 fitted_image_size(float width, float height, float max_width) {
    if (width <= 0.0f || height <= 0.0f) return ImVec2(0.0f, 0.0f);
    const float scale = std::min({1.0f, std::max(max_width, 1.0f) / width, kMaxImageHeight / height});
    return ImVec2(width * scale, height * scale);
}

// The finite checks come before the clamps, because a NaN would pass through a clamp and has no
// defined conversion to an integer. A column of 700.5 at scale 1.5 gives 1050.75, rounded up to
// 1051, with a height of 840. The upper limits keep a side at 32768 or less.
PixelSize picture_box(float column_width, float pixels_per_point) {
    const float s = std::isfinite(pixels_per_point) ? std::clamp(pixels_per_point, 1.0f, 4.0f) : 1.0f;
    const auto pixels = [s](float points) {
        const float p = std::ceil((std::isfinite(points) ? std::clamp(points, 1.0f, 8192.0f) : 1.0f) * s);
        return static_cast<std::uint32_t>(p);
    };
    return {pixels(column_width), pixels(kMaxImageHeight)};
}

// The text starts at the region's corner and wraps at `width`; the region's other edges do not
// clip it.
void missing_image_label(float width, std::string_view target, Rgba muted_text, const ImRect& region,
                         float font_size) {
    const std::string text = missing_image_text(target);
    ImFont* font = font_for(FontFamily::Proportional, font_size);
    ImGui::GetWindowDrawList()->AddText(font, font_size, region.Min, to_im_color(muted_text), text.c_str(),
                                        text.c_str() + text.size(), std::max(width, 1.0f));
}

// Returns the rectangle of the picture or notice without the margins, or an empty one if the block
// is no image.
ImRect image_block_view(const EditorBlock& block, std::uint64_t generation, std::size_t index, float width,
                        float font_size, const BlockViewContext& context,
                        std::optional<std::size_t>& pending_removal) {
    const auto* image = std::get_if<EditorBlock::Image>(&block.kind);
    if (!image) return ImRect();
    const std::string alt = image->alt;
    const std::string target = image->target;
    const std::optional<std::filesystem::path> path = vault_image_path(context.note_folder, block, context.vault_root);
    const ImGuiID id = image_block_id(generation, index);

    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    // Stays empty if the path was not resolved, no pictures were supplied or this path is not
    // among them; each case leads to the notice.
    std::optional<Picture> picture;
    if (path && context.pictures)
        if (auto it = context.pictures->find(*path); it != context.pictures->end()) picture = it->second;

    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    ImRect bb;
    if (picture) {
        // Laid out at the file's own size; the texture may hold fewer pixels.
        const ImVec2 size =
            fitted_image_size(static_cast<float>(picture->size.width), static_cast<float>(picture->size.height), width);
        bb = ImRect(pos, ImVec2(pos.x + size.x, pos.y + size.y));
    } else {
        // The text wraps inside the margins: a width of 600 leaves 572 for it, and adding both
        // margins again restores 600.
        const float inner = std::max(width - 2.0f * kNoticeMargin, 1.0f);
        const std::string text = missing_image_text(target);
        ImFont* font = font_for(FontFamily::Proportional, font_size);
        const ImVec2 label = font->CalcTextSizeA(font_size, FLT_MAX, inner, text.c_str(), text.c_str() + text.size());
        bb = ImRect(pos, ImVec2(pos.x + inner + 2.0f * kNoticeMargin, pos.y + label.y + 2.0f * kNoticeMargin));
    }
    ImGui::ItemSize(bb);
    bool hovered = false;
    if (ImGui::ItemAdd(bb, id)) {
        bool held = false;
        // The press result is not used here. The call makes the image the hovered and active item,
        // which the editor needs to place the caret after a click.
        ImGui::ButtonBehavior(bb, id, &hovered, &held, ImGuiButtonFlags_MouseButtonLeft);
        if (picture) {
            dl->AddImageRounded(picture->texture.id, bb.Min, bb.Max, ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE,
                                kImageRounding);
        } else {
            dl->AddRectFilled(bb.Min, bb.Max, to_im_color(context.colors.code_bg), kImageRounding);
            const ImRect content(ImVec2(bb.Min.x + kNoticeMargin, bb.Min.y + kNoticeMargin),
                                 ImVec2(bb.Max.x - kNoticeMargin, bb.Max.y - kNoticeMargin));
            missing_image_label(content.GetWidth(), target, context.colors.muted_text, content, font_size);
        }
    }
    if (hovered) {
        show_hover_text(alt.empty() ? target : alt + " \u2014 " + target);
        // A box of 26 by 26 with a corner radius of 13 is a circle. It is only painted and is no
        // item of its own, so a click on it goes to the image.
        const ImVec2 b0(bb.Max.x - 34.0f, bb.Min.y + 8.0f);
        const ImVec2 b1(bb.Max.x - 8.0f, bb.Min.y + 34.0f);
        dl->AddRectFilled(b0, b1, IM_COL32(0, 0, 0, 150), 13.0f);
        const char* dots = "\u22EF";
        ImFont* font = font_for(FontFamily::Proportional, 15.0f);
        const ImVec2 ts = font->CalcTextSizeA(15.0f, FLT_MAX, 0.0f, dots);
        dl->AddText(font, 15.0f, ImVec2(0.5f * (b0.x + b1.x - ts.x), 0.5f * (b0.y + b1.y - ts.y)),
                    IM_COL32_WHITE, dots);
    }
    // Without an id the popup belongs to the last item submitted, the image; another item added in
    // between would take it over.
    if (ImGui::BeginPopupContextItem(nullptr, ImGuiPopupFlags_MouseButtonRight)) {
        // A target outside the vault is never shown in the file manager.
        std::vector<Action> dropped;
        // Without a resolved path or a queue, the menu's actions go into a local list that is
        // discarded. A removal is unaffected, as it has its own parameter.
        std::vector<Action>& actions = (path && context.actions) ? *context.actions : dropped;
        image_context_menu(pending_removal, index, actions, path.value_or(std::filesystem::path()));
        ImGui::EndPopup();
    }
    ImGui::Dummy(ImVec2(0.0f, 6.0f));
    return bb;
}

}  // namespace qv
