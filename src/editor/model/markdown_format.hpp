#pragma once
// Display formatting of a text block's Markdown source: a pure function from the
// text to a layout job whose runs, joined, give the text back unchanged.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "editor/model/layout_job.hpp"

namespace qv {

// What the layouter of one text block is given, filled by the block editor each frame.
struct MarkdownStyle {
    std::optional<std::size_t> cursor;  // character index, only while the block has focus
    float font_size = 16.0f;
    float line_spacing = 1.45f;
    Rgba text{30, 30, 30, 255};
    Rgba marker{140, 140, 140, 255};
    Rgba accent{40, 100, 200, 255};
    Rgba heading{0, 0, 0, 255};
    Rgba code_bg{235, 235, 235, 255};
    Rgba highlight_bg{255, 240, 150, 255};
    Rgba tag_bg{225, 235, 250, 255};
    Rgba tag_text{40, 80, 160, 255};
    Rgba quote_text{90, 90, 90, 255};
    bool hide_markdown = false;
};

// The named formats of the display rules.
TextFormat base_format(const MarkdownStyle& st);
TextFormat code_format(const MarkdownStyle& st);
TextFormat marker_format(const MarkdownStyle& st);
TextFormat list_mark_format(const MarkdownStyle& st);
TextFormat heading_format(const MarkdownStyle& st, int level);  // level 1..6
TextFormat heading_mark_format(const MarkdownStyle& st, int level);
TextFormat quote_format(const MarkdownStyle& st);
// How a hidden mark is drawn: 0.1 points, transparent, keeping `line_height`.
TextFormat hidden_format(std::optional<float> line_height);

LayoutJob layout_markdown(std::string_view text, const MarkdownStyle& style, float wrap_width);
// Appends runs covering exactly `stretch` (a part of one line) to `job`.
void layout_inline_spans(LayoutJob& job, std::string_view stretch, const TextFormat& format,
                         const MarkdownStyle& style, bool hidden);

std::string without_whitespace(std::string_view s);
std::size_t count_leading_digits(std::string_view s);

// A hash of what the layout of `text` depends on besides the text: every field of
// the style, the cursor only as the paragraph whose marks it shows.
std::uint64_t markdown_style_key(const MarkdownStyle& style, std::string_view text);
// The paragraph number of the line that holds character `cursor` (blank lines count).
std::size_t paragraph_at(std::string_view text, std::size_t cursor);

}  // namespace qv
