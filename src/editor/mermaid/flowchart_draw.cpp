#include <cmath>

#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;           // around the whole diagram
constexpr double kLineHeight = 24;   // one text line at 16 px

struct Measured {
    std::vector<std::string> lines;
    double w = 0, h = 0;
};

Measured measure(const MermaidTheme& t, std::string_view label) {
    Measured m;
    m.lines = label_lines(label);
    m.w = lines_width(t.font_family, m.lines, t.font_size);
    m.h = kLineHeight * static_cast<double>(m.lines.size());
    return m;
}

LayoutShape layout_shape(NodeShape s) {
    switch (s) {
        case NodeShape::Diamond: return LayoutShape::Diamond;
        case NodeShape::Circle:
        case NodeShape::DoubleCircle: return LayoutShape::Circle;
        case NodeShape::Hexagon: return LayoutShape::Hexagon;
        case NodeShape::Parallelogram:
        case NodeShape::ParallelogramAlt: return LayoutShape::Parallelogram;
        case NodeShape::Trapezoid: return LayoutShape::Trapezium;
        case NodeShape::TrapezoidAlt: return LayoutShape::InvTrapezium;
        default: return LayoutShape::Box;
    }
}

void node_size(NodeShape s, const Measured& m, double& w, double& h) {
    switch (s) {
        case NodeShape::Diamond: w = h = m.w + m.h + 30; break;
        case NodeShape::Circle: w = h = std::max(m.w, m.h) + 16; break;
        case NodeShape::DoubleCircle: w = h = std::max(m.w, m.h) + 26; break;
        case NodeShape::Stadium: h = m.h + 30; w = m.w + h; break;
        case NodeShape::Cylinder: w = m.w + 40; h = m.h + 30 + 16; break;
        case NodeShape::Hexagon:
        case NodeShape::Parallelogram:
        case NodeShape::ParallelogramAlt:
        case NodeShape::Trapezoid:
        case NodeShape::TrapezoidAlt: h = m.h + 30; w = m.w + 40 + h; break;
        case NodeShape::Subroutine: w = m.w + 76; h = m.h + 30; break;
        case NodeShape::Asymmetric: h = m.h + 30; w = m.w + 60 + h / 2; break;
        default: w = m.w + 60; h = m.h + 30; break;
    }
}

std::string width_of(const std::string& v, double dflt) {
    if (v.empty()) return svg_num(dflt);
    std::string s = v;
    if (s.ends_with("px")) s.resize(s.size() - 2);
    return s;
}

void draw_node(SvgWriter& svg, const MermaidTheme& t, const FlowNode& n, const NodePlace& p, const Measured& m) {
    std::string fill = n.style.fill.empty() ? t.node_fill : n.style.fill;
    std::string stroke = n.style.stroke.empty() ? t.node_stroke : n.style.stroke;
    std::string sw = width_of(n.style.stroke_width, 1);
    std::string extra = n.style.dash.empty() ? std::string() : "stroke-dasharray:" + n.style.dash;
    std::string style = "fill:" + fill + ";stroke:" + stroke + ";stroke-width:" + sw + (extra.empty() ? "" : ";" + extra);
    double x = p.cx - p.width / 2, y = p.cy - p.height / 2, w = p.width, h = p.height;
    auto poly = [&](std::vector<Point> pts) {
        std::string s;
        for (auto& q : pts) s += svg_num(q.x) + "," + svg_num(q.y) + " ";
        svg.element("polygon", {{"points", s}, {"style", style}});
    };
    auto rect = [&](double rx) {
        svg.element("rect", {{"x", svg_num(x)}, {"y", svg_num(y)}, {"width", svg_num(w)}, {"height", svg_num(h)},
                             {"rx", rx > 0 ? svg_num(rx) : std::string()}, {"style", style}});
    };
    switch (n.shape) {
        case NodeShape::Rect: rect(0); break;
        case NodeShape::Round: rect(5); break;
        case NodeShape::Stadium: rect(h / 2); break;
        case NodeShape::Subroutine:
            rect(0);
            svg.element("line", {{"x1", svg_num(x + 8)}, {"y1", svg_num(y)}, {"x2", svg_num(x + 8)}, {"y2", svg_num(y + h)}, {"style", style}});
            svg.element("line", {{"x1", svg_num(x + w - 8)}, {"y1", svg_num(y)}, {"x2", svg_num(x + w - 8)}, {"y2", svg_num(y + h)}, {"style", style}});
            break;
        case NodeShape::Cylinder: {
            double ry = 8, rx = w / 2;
            std::string d = "M" + svg_num(x) + "," + svg_num(y + ry) + " a" + svg_num(rx) + "," + svg_num(ry) +
                            " 0 0 0 " + svg_num(w) + ",0 a" + svg_num(rx) + "," + svg_num(ry) + " 0 0 0 " +
                            svg_num(-w) + ",0 l0," + svg_num(h - 2 * ry) + " a" + svg_num(rx) + "," + svg_num(ry) +
                            " 0 0 0 " + svg_num(w) + ",0 l0," + svg_num(-(h - 2 * ry));
            svg.element("path", {{"d", d}, {"style", style}});
            break;
        }
        case NodeShape::Circle: svg.element("circle", {{"cx", svg_num(p.cx)}, {"cy", svg_num(p.cy)}, {"r", svg_num(w / 2)}, {"style", style}}); break;
        case NodeShape::DoubleCircle:
            svg.element("circle", {{"cx", svg_num(p.cx)}, {"cy", svg_num(p.cy)}, {"r", svg_num(w / 2)}, {"style", style}});
            svg.element("circle", {{"cx", svg_num(p.cx)}, {"cy", svg_num(p.cy)}, {"r", svg_num(w / 2 - 5)}, {"style", style}});
            break;
        case NodeShape::Diamond: poly({{p.cx, y}, {x + w, p.cy}, {p.cx, y + h}, {x, p.cy}}); break;
        case NodeShape::Hexagon: {
            double q = h / 4;
            poly({{x + q, y}, {x + w - q, y}, {x + w, p.cy}, {x + w - q, y + h}, {x + q, y + h}, {x, p.cy}});
            break;
        }
        case NodeShape::Parallelogram: poly({{x + h / 2, y}, {x + w, y}, {x + w - h / 2, y + h}, {x, y + h}}); break;
        case NodeShape::ParallelogramAlt: poly({{x, y}, {x + w - h / 2, y}, {x + w, y + h}, {x + h / 2, y + h}}); break;
        case NodeShape::Trapezoid: poly({{x + h / 2, y}, {x + w - h / 2, y}, {x + w, y + h}, {x, y + h}}); break;
        case NodeShape::TrapezoidAlt: poly({{x, y}, {x + w, y}, {x + w - h / 2, y + h}, {x + h / 2, y + h}}); break;
        case NodeShape::Asymmetric: poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x + h / 2, p.cy}}); break;
    }
    double tx = p.cx + (n.shape == NodeShape::Asymmetric ? h / 4 : 0);
    svg.text(tx, p.cy, m.lines, t.font_size, n.style.color.empty() ? t.primary_text_color : n.style.color);
}

EndMark mark_of(ArrowEnd a) {
    switch (a) {
        case ArrowEnd::Arrow: return EndMark::Arrow;
        case ArrowEnd::Circle: return EndMark::Circle;
        case ArrowEnd::Cross: return EndMark::Cross;
        default: return EndMark::None;
    }
}

}  // namespace

Result<std::string> flowchart_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme) {
    auto parsed = parse_flowchart(lines);
    if (!parsed) return Error{parsed.error()};
    const Flowchart& fc = *parsed;

    LayoutGraph g;
    g.dir = fc.dir;
    std::vector<Measured> labels;
    for (const auto& n : fc.nodes) {
        labels.push_back(measure(theme, n.label));
        LayoutNode ln;
        node_size(n.shape, labels.back(), ln.width, ln.height);
        ln.shape = layout_shape(n.shape);
        ln.cluster = n.subgraph;
        g.nodes.push_back(ln);
    }
    std::vector<Measured> edge_labels;
    for (const auto& e : fc.edges) {
        edge_labels.push_back(e.label.empty() ? Measured{} : measure(theme, e.label));
        LayoutEdge le;
        le.from = e.from;
        le.to = e.to;
        le.label_width = edge_labels.back().w;
        le.label_height = edge_labels.back().h;
        le.min_len = e.length;
        g.edges.push_back(le);
    }
    std::vector<Measured> titles;
    for (const auto& s : fc.subgraphs) {
        titles.push_back(measure(theme, s.title));
        g.clusters.push_back({s.parent, titles.back().w + 16, titles.back().h + 4});
    }
    auto placed = layout_graph(g);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;
    auto shift = [&](double& x, double& y) {
        x += kPad;
        y += kPad;
    };
    for (auto& n : pl.nodes) shift(n.cx, n.cy);
    for (auto& e : pl.edges) {
        for (auto& p : e.points) shift(p.x, p.y);
        if (e.label_center) shift(e.label_center->x, e.label_center->y);
    }
    for (auto& c : pl.clusters) shift(c.x, c.y);

    SvgWriter svg;
    svg.theme = &theme;
    for (std::size_t i = 0; i < pl.clusters.size(); ++i) {
        const auto& c = pl.clusters[i];
        svg.rect(c.x, c.y, c.width, c.height, theme.cluster_fill, theme.cluster_stroke, 1);
        svg.text(c.x + c.width / 2, c.y + 4 + titles[i].h / 2, titles[i].lines, theme.font_size, theme.text_color);
    }
    for (std::size_t i = 0; i < fc.edges.size(); ++i) {
        const FlowEdge& e = fc.edges[i];
        if (e.line == LineStyle::Invisible) continue;
        EdgeLook look;
        look.color = e.style.stroke.empty() ? theme.line_color : e.style.stroke;
        look.width = e.line == LineStyle::Thick ? 3.5 : e.line == LineStyle::Dotted ? 2 : 1;
        if (!e.style.stroke_width.empty()) look.width = std::atof(width_of(e.style.stroke_width, look.width).c_str());
        if (!(look.width > 0 && look.width < 50)) look.width = 1;
        look.dash = e.line == LineStyle::Dotted ? "3" : "";
        if (!e.style.dash.empty()) look.dash = e.style.dash;
        look.end = mark_of(e.end);
        look.start = mark_of(e.start);
        draw_edge(svg, pl.edges[i].points, look, theme.background);
    }
    for (std::size_t i = 0; i < fc.edges.size(); ++i) {
        const auto& m = edge_labels[i];
        if (m.lines.empty() || !pl.edges[i].label_center) continue;
        Point c = *pl.edges[i].label_center;
        svg.rect(c.x - m.w / 2, c.y - m.h / 2, m.w, m.h, theme.edge_label_bg, {}, 0, 0,
                 "fill-opacity:" + svg_num(theme.edge_label_opacity));
        const FlowStyle& st = fc.edges[i].style;
        svg.text(c.x, c.y, m.lines, theme.font_size, st.color.empty() ? theme.text_color : st.color);
    }
    for (std::size_t i = 0; i < fc.nodes.size(); ++i) draw_node(svg, theme, fc.nodes[i], pl.nodes[i], labels[i]);
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
