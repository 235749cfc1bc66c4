/*
 * Draws a quadrant chart as SVG from the result of parse_quadrant. quadrant_svg first reserves
 * bands for the title and the axis texts, and what remains is split into four equal rectangles.
 * Painting goes from back to front: fills, quadrant texts, border lines, axis texts, points,
 * title. Whether the chart has points decides much of the layout, moving the x axis texts below
 * the quadrants and the quadrant texts to their upper edge.
 */
#include <algorithm>

#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/quadrant.hpp"
#include "editor/mermaid/svg_writer.hpp"

namespace qv {
namespace {

constexpr double kPad = 5;                     // around the quadrants
constexpr double kTitle = 20, kTitlePad = 10;  // title size and the space above and below it
constexpr double kAxis = 16, kAxisPad = 5;     // axis texts
constexpr double kQuadrant = 16;
constexpr double kPointText = 12, kPointPad = 5;

// A label's lines at (x, cy).
void label(SvgWriter& svg, double x, double cy, const std::string& text, double px, const std::string& color,
           TextAnchor anchor = TextAnchor::Middle) {
    // Takes the font from svg.theme, which must be set before the first call.
    svg.text(x, cy, label_lines(text, svg.theme->font_family, px), px, color, anchor);
}

// Text turned a quarter to the left, so that it reads upwards, centred on (x, cy) before turning.
void upward_text(SvgWriter& svg, double x, double cy, const std::string& text, double px, const std::string& color,
                 TextAnchor anchor) {
    // After the turn, a Start anchor makes the text begin at (x, cy) and run upwards from there.
    begin_rotation(svg, -90, x, cy);
    label(svg, x, cy, text, px, color, anchor);
    end_rotation(svg);
}

// Returns one of its arguments by reference, so both must outlive the use of the result.
const std::string& or_else(const std::string& color, const std::string& fallback) {
    return color.empty() ? fallback : color;
}

}  // namespace

Result<std::string> quadrant_svg(const std::vector<SourceLine>& lines, const MermaidTheme& th) {
    auto parsed = parse_quadrant(lines);
    if (!parsed) return Error{parsed.error()};
    const QuadrantChart& q = *parsed;
    const bool points = !q.points.empty();
    const double line_h = kAxis * 1.5;
    // 20 * 1.5 for the line plus 10 above and below makes 50; an axis band is 24 + 10 = 34.
    const double title_h = q.title.empty() ? 0 : kTitle * 1.5 + 2 * kTitlePad;
    const bool x_axis = !q.x_left.empty() || !q.x_right.empty();
    const bool y_axis = !q.y_bottom.empty() || !q.y_top.empty();
    const double x_band = x_axis ? line_h + 2 * kAxisPad : 0, y_band = y_axis ? line_h + 2 * kAxisPad : 0;
    // with points the x axis goes below the quadrants, else above them
    const double x0 = kPad + y_band, y0 = kPad + title_h + (x_axis && !points ? x_band : 0);
    // The floor of 100 keeps the plot positive: with title and both axes, 56 by 6 remain.
    const double width = std::max(th.quadrant_width, 100.0), height = std::max(th.quadrant_height, 100.0);
    // The x band is taken off the height wherever it lies; only y0 depends on its side.
    const double w = width - 2 * kPad - y_band, h = height - 2 * kPad - title_h - x_band;
    const double hw = w / 2, hh = h / 2;

    SvgWriter svg;
    svg.theme = &th;
    // quadrant-1 is top right, then counter-clockwise
    const Point origin[4] = {{x0 + hw, y0}, {x0, y0}, {x0, y0 + hh}, {x0 + hw, y0 + hh}};
    for (int i = 0; i < 4; ++i) svg.rect(origin[i].x, origin[i].y, hw, hh, th.quadrant_fills[i], {}, 0);
    for (int i = 0; i < 4; ++i) {
        if (q.quadrants[i].empty()) continue;
        // 10 less than the quadrant's width leaves 5 free on either side.
        TextBox box = wrapped_box(th, q.quadrants[i], kQuadrant, hw - 10);
        // With points the text moves to the top, 5 below the edge, which leaves the middle to the
        // points.
        double cy = points ? origin[i].y + 5 + box.h / 2 : origin[i].y + hh / 2;
        svg.text(origin[i].x + hw / 2, cy, box.lines, kQuadrant, or_else(th.quadrant_texts[i], th.primary_text_color));
    }
    svg.line(x0 + hw, y0, x0 + hw, y0 + h, th.quadrant_inner_border, 1);
    svg.line(x0, y0 + hh, x0 + w, y0 + hh, th.quadrant_inner_border, 1);
    // Drawn after the inner lines, so the border covers their ends.
    svg.rect(x0, y0, w, h, {}, th.quadrant_border, 2);

    // axis texts: centred on their half without points, else from its start
    const TextAnchor anchor = points ? TextAnchor::Start : TextAnchor::Middle;
    const double along = points ? kAxisPad : hw / 2;
    const double x_text_y = points ? y0 + h + kAxisPad + line_h / 2 : kPad + title_h + kAxisPad + line_h / 2;
    const std::string& x_ink = or_else(th.quadrant_x_text, th.primary_text_color);
    const std::string& y_ink = or_else(th.quadrant_y_text, th.primary_text_color);
    if (!q.x_left.empty()) label(svg, x0 + along, x_text_y, q.x_left, kAxis, x_ink, anchor);
    if (!q.x_right.empty()) label(svg, x0 + hw + along, x_text_y, q.x_right, kAxis, x_ink, anchor);
    const double y_text_x = kPad + kAxisPad + line_h / 2;
    const double y_along = points ? kAxisPad : hh / 2;
    // y grows downwards, so the lower half starts at y0 + h and moving along the axis subtracts.
    if (!q.y_bottom.empty())
        upward_text(svg, y_text_x, y0 + h - y_along, q.y_bottom, kAxis, y_ink, anchor);
    if (!q.y_top.empty()) upward_text(svg, y_text_x, y0 + hh - y_along, q.y_top, kAxis, y_ink, anchor);

    // Sets all four fields, so resolved_style leaves no radius or stroke width negative.
    const PointStyle theme_style{th.quadrant_point, th.quadrant_point, 5, 0};
    for (const auto& p : q.points) {
        PointStyle s = resolved_style(q, p, theme_style);
        // 1 - p.y turns the upward axis round. With x0 = 39, y0 = 55, w = 456 and h = 406, the
        // point [0.3, 0.6] lands at (175.8, 217.4).
        double cx = x0 + p.x * w, cy = y0 + (1 - p.y) * h;
        svg.circle(cx, cy, s.radius, s.fill, s.stroke_width > 0 ? s.stroke : "", s.stroke_width);
        label(svg, cx, cy + s.radius + kPointPad + kPointText * 0.75, p.label, kPointText,
              or_else(th.quadrant_point_text, th.primary_text_color));
    }
    // The middle is at 10 + 15 = 25, half of the title's 50.
    if (!q.title.empty())
        label(svg, width / 2, kTitlePad + kTitle * 0.75, q.title, kTitle, or_else(th.quadrant_title, th.text_color));
    return svg.finish(width, height);
}

}  // namespace qv
