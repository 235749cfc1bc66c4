#pragma once
// A layout job cut into rows of glyphs with the fonts of the font provider:
// breaks at "\n", wrapping at white space within the wrap width (over-long words
// are split), row heights from the largest line height in the row. Positions are
// relative to the layout's top-left corner.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/model/layout_job.hpp"
#include "editor/model/text_edit.hpp"

namespace qv {

struct RunFont {
    ImFont* font = nullptr;
    float size = 0.0f;         // drawn size
    float line_height = 0.0f;  // the format's line height, or its size
    float ascent = 0.0f;       // at the drawn size
    float descent = 0.0f;      // at the drawn size, positive below the baseline
    float scale = 0.0f;        // drawn size / size the glyphs are rendered at
    ImU32 color = 0;           // the run's text colour, straight alpha
};

// One glyph per character of the text ("\n" included, with no width).
struct GlyphBox {
    char32_t cp = 0;
    float x = 0.0f;  // from the row's left edge
    float advance = 0.0f;
    std::uint32_t run = 0;
};

struct LaidRow {
    std::size_t start = 0;  // first character
    std::size_t end = 0;    // one past the last character, its "\n" excluded
    bool newline = false;   // ends with a "\n" (at index `end`)
    float y = 0.0f;
    float height = 0.0f;
    float baseline = 0.0f;  // from the row's top
    float width = 0.0f;
};

struct TextLayoutOptions {
    std::size_t max_rows = 0;          // 0: no limit
    char32_t overflow_char = U'\u2026';  // drawn at the end of the last row when cut
};

struct TextLayout {
    LayoutJob job;
    std::vector<RunFont> fonts;  // per run of the job
    std::vector<GlyphBox> glyphs;
    std::vector<LaidRow> rows;   // never empty
    ImVec2 size{0, 0};
    std::size_t char_count = 0;
    bool truncated = false;
    std::optional<GlyphBox> overflow;  // on the last row when truncated
};

TextLayout layout_text(LayoutJob job, const TextLayoutOptions& options = {});

// The row that shows the caret.
std::size_t row_of(const TextLayout& l, TextCursor c);
float x_of(const TextLayout& l, std::size_t row, std::size_t index);
// The caret as a rectangle one point wide, also at soft wraps.
ImRect caret_rect(const TextLayout& l, TextCursor c);
// The character boundary nearest x on a row. Between two visible glyphs, hidden
// (0.1-point) glyphs there are passed: the index lands after them.
TextCursor index_on_row(const TextLayout& l, std::size_t row, float x);
TextCursor index_at(const TextLayout& l, ImVec2 local);
TextCursor row_start(const TextLayout& l, TextCursor c);
TextCursor row_end(const TextLayout& l, TextCursor c);

// Straight-alpha colour for drawing from a premultiplied one.
ImU32 to_im_color(Rgba c);

struct TextDrawOptions {
    std::optional<std::pair<std::size_t, std::size_t>> selection;  // characters [a, b)
    ImU32 selection_color = IM_COL32(80, 140, 230, 90);
};
// Draws the rows that meet `clip` (screen coordinates) at `origin`.
void draw_text_layout(ImDrawList* dl, const TextLayout& l, ImVec2 origin, const ImRect& clip,
                      const TextDrawOptions& options = {});

}  // namespace qv
