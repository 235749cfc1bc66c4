/*
 * Turns a press in the editor column into a caret target by comparing it with the blocks'
 * rectangles. column_click_target first looks for the span whose vertical range holds the press: a
 * text, code or table span answers at once, while a picture or a gap falls through to a choice
 * between the two neighbours. Spans must run from top to bottom, and a span's place in the vector
 * is the block number in the result.
 */
#include "editor/column_click.hpp"

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

using K = ColumnSpan::Kind;

// Splits the extent into equal cells: with extent 90 and count 3, offset 65 gives 65 / 30 = 2.17,
// so cell 2. An offset of 90 or more is held at the last cell, a negative one at 0.
std::size_t cell_of(float offset, float extent, std::size_t count) {
    if (count == 0 || extent <= 0.0f) return 0;
    const float k = std::max(0.0f, offset / (extent / static_cast<float>(count)));
    return std::min(static_cast<std::size_t>(k), count - 1);
}

float middle(const ImRect& r) { return 0.5f * (r.Min.y + r.Max.y); }

CaretTarget new_paragraph(std::size_t before) {
    CaretTarget t;
    t.kind = CaretTarget::Kind::NewParagraph;
    t.block = before;
    return t;
}

CaretTarget text_at(std::size_t block, std::size_t index) {
    CaretTarget t;
    t.block = block;
    t.index = index;
    return t;
}

}  // namespace

std::optional<CaretTarget> column_click_target(const std::vector<ColumnSpan>& spans, ImVec2 at) {
    if (spans.empty()) return std::nullopt;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const ColumnSpan& s = spans[i];
        if (at.y < s.rect.Min.y || at.y >= s.rect.Max.y) continue;
        CaretTarget t;
        t.block = i;
        switch (s.kind) {
            case K::Text:
                t.index = s.click_index;
                return t;
            case K::Code:
                t.kind = CaretTarget::Kind::Code;
                t.index = s.click_index;
                return t;
            case K::Table:
                t.kind = CaretTarget::Kind::Cell;
                t.row = cell_of(at.y - s.rect.Min.y, s.rect.GetHeight(), s.rows);
                t.column = cell_of(at.x - s.rect.Min.x, s.rect.GetWidth(), s.columns);
                return t;
            case K::Picture: break;  // beside a picture: the gap above or below it
        }
        // The break inside the switch leaves just the switch; this one ends the search.
        break;
    }
    // The gap before block k: the blocks whose middle lies above the press come first.
    std::size_t k = 0;
    while (k < spans.size() && middle(spans[k].rect) <= at.y) ++k;
    const bool text_above = k > 0 && spans[k - 1].kind == K::Text;
    const bool text_below = k < spans.size() && spans[k].kind == K::Text;
    // Below the note: the end of its last text, as the area below the blocks does.
    if (k == spans.size() && text_above) return text_at(k - 1, SIZE_MAX);
    if (text_above && text_below) {
        // In a gap from 100 to 120, a press at 108 has up 8 and down 12, so the block above wins;
        // it also wins a tie.
        const float up = at.y - spans[k - 1].rect.Max.y, down = spans[k].rect.Min.y - at.y;
        const std::size_t b = up <= down ? k - 1 : k;
        return text_at(b, spans[b].click_index);
    }
    if (text_above) return text_at(k - 1, spans[k - 1].click_index);
    if (text_below) return text_at(k, spans[k].click_index);
    return new_paragraph(k);
}

CaretTarget picture_click_target(const std::vector<ColumnSpan>& spans, std::size_t index) {
    const std::size_t below = index + 1;
    if (below < spans.size() && spans[below].kind == K::Text) return text_at(below, 0);
    return new_paragraph(below);
}

}  // namespace qv
