#pragma once
// A small SVG writer. Every text and attribute value is XML-escaped; nothing
// written here refers to anything outside the document. The writer keeps the
// box of everything drawn, so that the finished picture is never smaller than
// its contents.
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "editor/mermaid/theme.hpp"

namespace qv {

std::string xml_escape(std::string_view s);
std::string svg_num(double v);

struct Point {
    double x = 0, y = 0;
};

enum class TextAnchor { Start, Middle, End };

// The box around a set of points; empty until a point is added.
struct DrawnBounds {
    double x0 = std::numeric_limits<double>::infinity(), y0 = std::numeric_limits<double>::infinity();
    double x1 = -std::numeric_limits<double>::infinity(), y1 = -std::numeric_limits<double>::infinity();
    bool empty() const { return x0 > x1; }
    void add(double x, double y);
    void add(const DrawnBounds& other);
};

// The points that bound an SVG path ("M", "L", "C", "A" … absolute and relative).
DrawnBounds path_bounds(std::string_view d);

struct SvgWriter {
    const MermaidTheme* theme = nullptr;
    std::string body;  // everything inside the root element
    std::string defs;
    DrawnBounds drawn;  // the box of every element written so far

    // A shape element with free attributes: `attrs` are (name, value) pairs, values escaped here.
    void element(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> attrs);
    void rect(double x, double y, double w, double h, std::string_view fill, std::string_view stroke,
              double stroke_width = 1, double rx = 0, std::string_view extra_style = {});
    void line(double x1, double y1, double x2, double y2, std::string_view stroke, double width = 1,
              std::string_view dash = {});
    void path(std::string_view d, std::string_view fill, std::string_view stroke, double width = 1,
              std::string_view dash = {}, std::string_view extra = {});
    void polygon(const std::vector<Point>& pts, std::string_view fill, std::string_view stroke, double width = 1,
                 std::string_view extra_style = {});
    void circle(double cx, double cy, double r, std::string_view fill, std::string_view stroke, double width = 1,
                std::string_view extra_style = {});
    // Lines of text, centred vertically on `cy`, placed by their baselines.
    // Style marks in a line (see text_metrics.hpp) become bold or italic runs.
    void text(double x, double cy, const std::vector<std::string>& lines, double px, std::string_view color,
              TextAnchor anchor = TextAnchor::Middle, bool bold = false, double line_height = 0);
    // Everything another writer drew, on top of what this one holds.
    void append(const SvgWriter& other);

    // The whole document: size, background, font family. The size grows (and
    // the drawing moves right or down) where something was drawn outside
    // width × height, so that nothing is cut off.
    std::string finish(double width, double height) const;
};

// Moves everything written so far by (dx, dy), its drawn box with it (for
// what would otherwise stand out on the left or top of the picture).
void shift_body(SvgWriter& svg, double dx, double dy = 0);

// A path string from a list of cubic Bézier points (first point, then triples).
std::string bezier_path(const std::vector<Point>& pts);

// A label split into lines as it is drawn: at "<br>" forms and line breaks.
// A Markdown string (the label is written in backticks) becomes lines with
// style marks for **bold** and *italic* (also __ and _), broken at its line
// breaks and wrapped at `markdown_width` (Mermaid's 200 units; 0: not
// wrapped), measured in `family` at `px` pixels. Control characters of the
// text are dropped.
std::vector<std::string> label_lines(std::string_view label,
                                     std::string_view family = "Segoe UI, Helvetica, Arial, sans-serif",
                                     double px = 16, double markdown_width = 200);

// Whether a label is a Markdown string (written in backticks).
bool is_markdown_label(std::string_view label);

// A label split into lines and measured as it will be drawn (24 units a line
// at 16 px, in proportion at other sizes).
struct TextBox {
    std::vector<std::string> lines;
    double w = 0, h = 0;
};
TextBox text_box(const MermaidTheme& theme, std::string_view label, double px = 0, bool bold = false,
                 double markdown_width = 200);

}  // namespace qv
