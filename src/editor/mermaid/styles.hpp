#pragma once
// Styles written in a diagram (classDef, class, ":::", style, linkStyle):
// read from CSS lists, keeping only plain values, and turned into SVG styles.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// Colours, strokes and font styles; empty where the diagram sets nothing.
struct FlowStyle {
    std::string fill, stroke, stroke_width, color, dash;
    std::string font_style, font_weight;  // "italic", "bold" …
};

// Reads "fill:#f9f,stroke:#333,stroke-width:4px" into a style; unknown or
// unsafe values are dropped, colours are taken only when css_color accepts them.
void apply_style_list(FlowStyle& style, std::string_view list);
// Copies the values set in `from` over those of `into`.
void merge_style(FlowStyle& into, const FlowStyle& from);

// The names of a comma list ("a, b,c"), trimmed, empty ones left out.
std::vector<std::string> comma_list(std::string_view s);

// The styling statements of a diagram, collected as they come (they may
// stand before or after the elements they style).
struct StyleSheet {
    std::map<std::string, FlowStyle> class_defs;               // "classDef a,b fill:…"
    std::vector<std::pair<std::string, std::string>> classes;  // "class x,y k1,k2" and "cssClass "x,y" k"
    std::vector<std::pair<std::string, FlowStyle>> styles;     // "style x,y fill:…"
};
// Reads a "classDef", "cssClass" or "style" statement into the sheet, and a
// "class" statement where `class_assigns` (in class diagrams "class" declares
// a class); false when the statement is none of these.
bool read_style_statement(std::string_view statement, StyleSheet& sheet, bool class_assigns);
// The style of the element `id`: the "default" class (for nodes, not for
// edges and frames), its own classes and those the sheet gives it (appended
// to `classes`), then its style statements.
FlowStyle style_for(const StyleSheet& sheet, const std::string& id, std::vector<std::string>& classes,
                    bool with_default = true);

// A stroke width of the style as a number: `fallback` when unset or unusable.
double style_width(const std::string& value, double fallback);
// A box's colours and stroke: the style's, the given ones where it sets none.
struct BoxLook {
    std::string fill, stroke, text;
    double width = 1;
    std::string dash_css;  // "stroke-dasharray:…", or empty
};
BoxLook box_look(const FlowStyle& s, std::string_view fill, std::string_view stroke, std::string_view text);

// The CSS text of a shape: the style's fill, stroke, width and dashes, the
// given ones where it sets none.
std::string shape_css(const FlowStyle& s, std::string_view fill, std::string_view stroke, double width = 1);
// Label lines in the style's font style (italic through a style mark), and
// whether the style asks for bold text.
std::vector<std::string> styled_lines(const std::vector<std::string>& lines, const FlowStyle& s);
bool style_bold(const FlowStyle& s);

}  // namespace qv
