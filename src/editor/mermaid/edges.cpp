/*
 * Draws a diagram edge as a curve with a mark at either end, and the label that sits on it.
 * draw_edge notes both tips and their directions, shortens the shaft to make room for the marks,
 * draws it and then paints the marks at the original tips. SVG paints in document order, so the
 * shaft has to come before its marks, and a label after its edge.
 */
#include "editor/mermaid/edges.hpp"

#include <cmath>

namespace qv {
namespace {

// A unit vector. The default points down, and end_dir falls back to it when no point lies far
// enough from the tip.
struct Dir {
    double x = 0, y = 1;
};

// Direction into the end point `pts[end]` from the neighbouring points.
Dir end_dir(const std::vector<Point>& pts, bool at_start) {
    // Needs at least one point. Points within 0.5 of the tip are passed over, which also rules out
    // a division by zero. A tip at (10,20) with a neighbour at (10,0) gives (0,1).
    std::size_t n = pts.size();
    Point tip = at_start ? pts[0] : pts[n - 1];
    for (std::size_t k = 1; k < n; ++k) {
        Point q = at_start ? pts[k] : pts[n - 1 - k];
        double dx = tip.x - q.x, dy = tip.y - q.y;
        double len = std::hypot(dx, dy);
        if (len > 0.5) return {dx / len, dy / len};
    }
    return {};
}

// The room a mark takes up along the edge; draw_edge cuts one unit less, so shaft and mark
// overlap. With 0 the line runs right to the tip.
double mark_length(EndMark m) {
    switch (m) {
        case EndMark::None: return 0;
        case EndMark::Arrow: return 8;
        case EndMark::Barb: return 6;
        case EndMark::OpenArrow: return 0;
        case EndMark::Circle: return 9;
        case EndMark::Cross: return 0;
        case EndMark::Triangle: return 16;
        case EndMark::Diamond:
        case EndMark::FilledDiamond: return 18;
        default: return 0;
    }
}

void draw_mark(SvgWriter& svg, Point tip, Dir d, EndMark m, const EdgeLook& look, std::string_view background) {
    Point n{-d.y, d.x};  // normal
    // `back` counts from the tip against the direction, `side` along the normal. For tip (100,50)
    // and direction (0,1), at(9, 4.5) is (95.5,41).
    auto at = [&](double back, double side) { return Point{tip.x - d.x * back + n.x * side, tip.y - d.y * back + n.y * side}; };
    const std::string& c = look.color;
    switch (m) {
        case EndMark::None: break;
        case EndMark::Arrow: svg.polygon({tip, at(9, 4.5), at(9, -4.5)}, c, c, 1); break;
        case EndMark::Barb: svg.polygon({tip, at(10, 6), at(5, 0), at(10, -6)}, c, c, 1); break;
        case EndMark::OpenArrow: {
            Point a = at(9, 4.5), b = at(9, -4.5);
            svg.path("M" + svg_num(a.x) + "," + svg_num(a.y) + " L" + svg_num(tip.x) + "," + svg_num(tip.y) + " L" +
                         svg_num(b.x) + "," + svg_num(b.y),
                     {}, c, 1.5);
            break;
        }
        case EndMark::Circle: {
            Point ce = at(4.5, 0);
            svg.circle(ce.x, ce.y, 4.5, c, c, 1);
            break;
        }
        case EndMark::Cross: {
            Point ce = at(5, 0);
            Point a = {ce.x + (d.x + n.x) * 4, ce.y + (d.y + n.y) * 4}, b = {ce.x - (d.x + n.x) * 4, ce.y - (d.y + n.y) * 4};
            Point e = {ce.x + (d.x - n.x) * 4, ce.y + (d.y - n.y) * 4}, f = {ce.x - (d.x - n.x) * 4, ce.y - (d.y - n.y) * 4};
            svg.line(a.x, a.y, b.x, b.y, c, 2);
            svg.line(e.x, e.y, f.x, f.y, c, 2);
            break;
        }
        case EndMark::Triangle: svg.polygon({tip, at(16, 8), at(16, -8)}, background, c, 1); break;
        case EndMark::Diamond:
        case EndMark::FilledDiamond:
            svg.polygon({tip, at(9, 5), at(18, 0), at(9, -5)}, m == EndMark::FilledDiamond ? std::string_view(c) : background, c, 1);
            break;
        case EndMark::CrowOne:
        case EndMark::CrowOneOnly:
        case EndMark::CrowZeroOne:
        case EndMark::CrowMany:
        case EndMark::CrowZeroMany: {
            // Nearest the tip stands a three-line fan or a bar, behind it a ring or a second bar.
            // The ring is filled with the background to hide the shaft running under it.
            bool many = m == EndMark::CrowMany || m == EndMark::CrowZeroMany;
            bool zero = m == EndMark::CrowZeroOne || m == EndMark::CrowZeroMany;
            if (many) {
                Point root = at(14, 0);
                for (double side : {-7.0, 0.0, 7.0}) {
                    Point e = at(0, side);
                    svg.line(root.x, root.y, e.x, e.y, c, 1);
                }
            } else {
                Point a = at(6, 6), b = at(6, -6);
                svg.line(a.x, a.y, b.x, b.y, c, 1);
            }
            if (zero) {
                Point ce = at(21, 0);
                svg.circle(ce.x, ce.y, 4, background, c, 1);
            } else {
                Point a = at(11, 6), b = at(11, -6);
                svg.line(a.x, a.y, b.x, b.y, c, 1);
            }
            break;
        }
    }
}

}  // namespace

void draw_edge(SvgWriter& svg, std::vector<Point> pts, const EdgeLook& look, std::string_view background) {
    if (pts.size() < 2) return;
    Point end_tip = pts.back(), start_tip = pts.front();
    Dir de = end_dir(pts, false), ds = end_dir(pts, true);
    double le = mark_length(look.end), ls = mark_length(look.start);
    if (le > 0) {
        pts.back().x -= de.x * (le - 1);
        pts.back().y -= de.y * (le - 1);
        // The next-to-last point follows by half the cut, so the last segment does not collapse:
        // with a cut of 17 and a straight segment of 20, 11.5 remain instead of 3. With only two
        // points it would be the start itself.
        if (pts.size() >= 4) {
            pts[pts.size() - 2].x -= de.x * (le - 1) * 0.5;
            pts[pts.size() - 2].y -= de.y * (le - 1) * 0.5;
        }
    }
    if (ls > 0) {
        pts.front().x -= ds.x * (ls - 1);
        pts.front().y -= ds.y * (ls - 1);
    }
    svg.path(bezier_path(pts), {}, look.color, look.width, look.dash);
    draw_mark(svg, end_tip, de, look.end, look, background);
    draw_mark(svg, start_tip, ds, look.start, look, background);
}

void draw_edge_label(SvgWriter& svg, Point c, const TextBox& m, std::string_view text_color) {
    if (m.lines.empty() || (m.lines.size() == 1 && m.lines[0].empty())) return;
    // Needs svg.theme to be set. A text 40 by 16 centred at (100,50) gets a box from x 78 to 122
    // and y 42 to 58.
    const MermaidTheme& t = *svg.theme;
    svg.rect(c.x - m.w / 2 - 2, c.y - m.h / 2, m.w + 4, m.h, t.edge_label_bg, {}, 0, 0,
             "fill-opacity:" + svg_num(t.edge_label_opacity));
    svg.text(c.x, c.y, m.lines, t.font_size, text_color);
}

}  // namespace qv
