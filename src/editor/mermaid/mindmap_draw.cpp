/*
 * Draws a mindmap as SVG in four passes over the parsed nodes: labels are wrapped and measured,
 * node sizes are derived from them, layout_mindmap places the sized nodes, and the branches and
 * then the nodes are written. The vectors of texts and places run parallel to the node list, so
 * one index serves all three. The space that size_node reserves for an icon is what the drawing
 * pass later divides between icon and label, so the two must change together.
 */
#include <algorithm>
#include <cmath>

#include "editor/mermaid/chart_draw.hpp"
#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/mindmap.hpp"
#include "editor/mermaid/svg_writer.hpp"

namespace qv {
namespace {

constexpr double kText = 16;
constexpr double kWrap = 200;   // labels break into lines of at most this width
constexpr double kIcon = 22;    // the icon placeholder's side
constexpr double kMargin = 15;

// These shapes stack the icon over the label; the others put it to the left.
bool icon_above(MindShape s) { return s == MindShape::Circle || s == MindShape::Bang || s == MindShape::Cloud; }

// The size of a node around its label (and icon).
void size_node(const MindNode& node, const TextBox& text, MindPlace& place) {
    double tw = text.w, th = text.h;
    // The gaps of 4 and 6 return in the drawing code. A default node with a 100 × 24 label and an
    // icon has 128 × 24 of content and becomes 152 × 40.
    if (!node.icon.empty()) {
        if (icon_above(node.shape)) th += kIcon + 4, tw = std::max(tw, kIcon);
        else tw += kIcon + 6, th = std::max(th, kIcon);
    }
    switch (node.shape) {
        case MindShape::Circle: place.w = place.h = std::max(tw, th) + 30; break;
        case MindShape::Bang: place.w = tw + 60, place.h = th + 50; break;
        case MindShape::Cloud: place.w = tw + 50, place.h = th + 40; break;
        // The height comes first because the width depends on it: the two slanted ends take a
        // quarter of the height each.
        case MindShape::Hexagon: place.h = th + 20, place.w = tw + 30 + place.h / 2; break;
        default: place.w = tw + 24, place.h = th + 16;
    }
}

// Points around an ellipse, starting on the left.
std::vector<Point> ring(double cx, double cy, double rx, double ry, int count) {
    std::vector<Point> pts;
    for (int k = 0; k < count; ++k) {
        // The angle starts at pi, the left end. As y grows downwards in SVG, the points run
        // clockwise on screen, over the top first.
        double a = M_PI + 2 * M_PI * k / count;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return pts;
}

// A cloud: arcs bulging outwards between points around an ellipse.
std::string cloud_path(const MindPlace& p) {
    // Larger clouds get more arcs: 200 × 60 gives 260 / 28, so 9. The points lie 8 inside the box
    // to leave room for the bulges.
    int count = std::clamp(static_cast<int>((p.w + p.h) / 28), 8, 24);
    auto pts = ring(p.cx, p.cy, p.w / 2 - 8, p.h / 2 - 8, count);
    std::string d = "M" + svg_num(pts[0].x) + "," + svg_num(pts[0].y);
    for (int k = 1; k <= count; ++k) {
        const Point& a = pts[static_cast<std::size_t>(k - 1)];
        // The last arc wraps round to the first point.
        const Point& b = pts[static_cast<std::size_t>(k % count)];
        // An arc's radius must be at least half the distance it spans; 0.62 stays above that and
        // gives bulges a little flatter than half circles.
        double r = std::hypot(b.x - a.x, b.y - a.y) * 0.62;
        // Sweep flag 1 draws clockwise, the order of the points, so the arcs bulge outwards; with
        // 0 they would bend into the cloud.
        d += " A" + svg_num(r) + "," + svg_num(r) + " 0 0 1 " + svg_num(b.x) + "," + svg_num(b.y);
    }
    return d + " Z";
}

// A bang: a burst of spikes around an ellipse.
std::vector<Point> bang_points(const MindPlace& p) {
    int count = std::clamp(static_cast<int>((p.w + p.h) / 20), 10, 32);
    // The notches between the spikes. The insets of 16 and 14 rely on the padding in size_node:
    // even an empty label gives 60 × 50, which leaves radii of 14 and 11.
    auto inner = ring(p.cx, p.cy, p.w / 2 - 16, p.h / 2 - 14, count);
    std::vector<Point> pts;
    for (int k = 0; k < count; ++k) {
        // Each tip lies half a step past its notch, on the ellipse that fills the node's box.
        double mid = M_PI + 2 * M_PI * (k + 0.5) / count;
        pts.push_back(inner[static_cast<std::size_t>(k)]);
        pts.push_back({p.cx + p.w / 2 * std::cos(mid), p.cy + p.h / 2 * std::sin(mid)});
    }
    return pts;
}

// The icon's short name: "fa fa-book" gives "book".
std::string icon_name(const std::string& icon) {
    std::string last = icon.substr(icon.find_last_of(' ') == std::string::npos ? 0 : icon.find_last_of(' ') + 1);
    // Only the first dash of the last word counts: "fa-address-book" gives "address-book".
    std::size_t dash = last.find('-');
    return dash == std::string::npos ? last : last.substr(dash + 1);
}

// A placeholder for an icon font we do not have: a framed square with the icon name's first letter.
void icon_placeholder(SvgWriter& svg, double x, double y, const std::string& icon, const std::string& color) {
    svg.rect(x, y, kIcon, kIcon, {}, color, 1.5, 4, "stroke-dasharray:3,2");
    std::string name = icon_name(icon);
    std::string letter = name.empty() ? "?" : name.substr(0, 1);
    if (letter[0] >= 'a' && letter[0] <= 'z') letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
    // A byte from 0x80 up is part of a longer UTF-8 character, and on its own it would be invalid
    // text in the SVG.
    if (static_cast<unsigned char>(letter[0]) >= 0x80) letter = "?";
    svg.text(x + kIcon / 2, y + kIcon / 2, {letter}, 12, color, TextAnchor::Middle, true);
}

}  // namespace

Result<std::string> mindmap_svg(const std::vector<SourceLine>& lines, const MermaidTheme& th) {
    auto parsed = parse_mindmap(lines);
    if (!parsed) return Error{parsed.error()};
    const Mindmap& m = *parsed;
    const std::size_t n = m.nodes.size();
    std::vector<TextBox> texts;
    std::vector<MindPlace> places(n);
    for (std::size_t i = 0; i < n; ++i) {
        texts.push_back(wrapped_box(th, m.nodes[i].label, kText, kWrap));
        size_node(m.nodes[i], texts[i], places[i]);
    }
    // Needs the sizes filled in above and sets the centres, sides and branches that all the
    // drawing below reads.
    layout_mindmap(m, places, kMargin);
    double width = 0, height = 0;
    for (const auto& p : places) {
        // The layout keeps the margin at the left and top; this adds it at the right and bottom.
        width = std::max(width, p.cx + p.w / 2 + kMargin);
        height = std::max(height, p.cy + p.h / 2 + kMargin);
    }

    SvgWriter svg;
    svg.theme = &th;
    // The root has branch -1 and so takes colours of its own.
    auto fill_of = [&](std::size_t i) {
        return i == 0 ? th.mindmap_root_fill : cycle_color(th.scale_colors, places[i].branch);
    };
    auto text_of = [&](std::size_t i) { return i == 0 ? th.mindmap_root_text : scale_text_color(th, places[i].branch); };
    // branches first, thinner further out, so that the nodes cover their ends
    for (std::size_t i = 1; i < n; ++i) {
        const MindPlace& c = places[i];
        const std::size_t pi = static_cast<std::size_t>(m.nodes[i].parent);
        const MindPlace& p = places[pi];
        // A line from the root starts at its centre, hidden under the node drawn later; from other
        // parents it starts at the edge facing away from the root.
        Point a{pi == 0 ? p.cx : p.cx + c.side * p.w / 2, p.cy};
        Point b{c.cx - c.side * c.w / 2, c.cy};
        // Both control points sit halfway across, each at the height of its own end, so the curve
        // leaves and arrives horizontally.
        double mx = (a.x + b.x) / 2;
        // Depth 1 gives 10, depth 2 gives 7, depth 3 gives 4, and everything deeper stays at 2.
        double width_px = std::max(2.0, 13.0 - 3.0 * m.nodes[i].depth);
        svg.path(bezier_path({a, {mx, a.y}, {mx, b.y}, b}), {}, cycle_color(th.scale_colors, c.branch), width_px, {},
                 "stroke-linecap:round");
    }
    for (std::size_t i = 0; i < n; ++i) {
        const MindNode& node = m.nodes[i];
        const MindPlace& p = places[i];
        const std::string fill = fill_of(i), color = text_of(i);
        double x = p.cx - p.w / 2, y = p.cy - p.h / 2;
        switch (node.shape) {
            case MindShape::Default: scale_box(svg, x, y, p.w, p.h, fill, {}, kText, color); break;
            case MindShape::Square: svg.rect(x, y, p.w, p.h, fill, {}, 0); break;
            // The corner radius is capped at a third of the height, so a node 30 high gets 10.
            case MindShape::Rounded: svg.rect(x, y, p.w, p.h, fill, {}, 0, std::min(12.0, p.h / 3)); break;
            case MindShape::Circle: svg.circle(p.cx, p.cy, p.w / 2, fill, {}, 0); break;
            case MindShape::Hexagon: {
                double e = p.h / 4;
                svg.polygon({{x, p.cy}, {x + e, y}, {x + p.w - e, y}, {x + p.w, p.cy}, {x + p.w - e, y + p.h}, {x + e, y + p.h}},
                            fill, {}, 0);
                break;
            }
            case MindShape::Cloud: svg.path(cloud_path(p), fill, inverse_color(fill), 1.5); break;
            case MindShape::Bang: svg.polygon(bang_points(p), fill, inverse_color(fill), 1.5, "stroke-linejoin:round"); break;
        }
        double tx = p.cx, ty = p.cy;
        if (!node.icon.empty()) {
            if (icon_above(node.shape)) {
                // Icon, gap and label are centred as one block: with a label 24 high the block is
                // 50, the icon starts 25 above the centre and the label's middle lies 13 below it.
                double top = p.cy - (texts[i].h + kIcon + 4) / 2;
                icon_placeholder(svg, p.cx - kIcon / 2, top, node.icon, color);
                ty = top + kIcon + 4 + texts[i].h / 2;
            } else {
                // The same sideways: a label 100 wide makes a block of 128, so its middle moves 14
                // to the right of the centre.
                double left = p.cx - (texts[i].w + kIcon + 6) / 2;
                icon_placeholder(svg, left, p.cy - kIcon / 2, node.icon, color);
                tx = left + kIcon + 6 + texts[i].w / 2;
            }
        }
        svg.text(tx, ty, texts[i].lines, kText, color);
    }
    return svg.finish(width, height);
}

}  // namespace qv
