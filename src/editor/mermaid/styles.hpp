#pragma once
// Styles written in a diagram (classDef, class, ":::", style, linkStyle):
// read from CSS lists, keeping only plain values, and turned into SVG styles.
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Colours, strokes and font styles; empty where the diagram sets nothing.
struct FlowStyle {
    std::string fill, stroke, stroke_width, color, dash;
    std::string font_style, font_weight;  // "italic", "bold" …
};

// Reads "fill:#f9f,stroke:#333,stroke-width:4px" into a style; unknown or unsafe values are dropped.
void apply_style_list(FlowStyle& style, std::string_view list);
// Copies the values set in `from` over those of `into`.
void merge_style(FlowStyle& into, const FlowStyle& from);
// A CSS value that can only be a colour, length, keyword or dash list.
bool safe_style_value(std::string_view v);

// A stroke width of the style as a number: `fallback` when unset or unusable.
double style_width(const std::string& value, double fallback);
// The CSS text of a shape: the style's fill, stroke, width and dashes, the
// given ones where it sets none.
std::string shape_css(const FlowStyle& s, std::string_view fill, std::string_view stroke, double width = 1);
// Label lines in the style's font style (italic through a style mark), and
// whether the style asks for bold text.
std::vector<std::string> styled_lines(const std::vector<std::string>& lines, const FlowStyle& s);
bool style_bold(const FlowStyle& s);

}  // namespace qv
