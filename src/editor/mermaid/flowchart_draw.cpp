#include <cmath>
#include <cstdlib>

#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/flowchart_shapes.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;  // around the whole diagram

std::string width_of(const std::string& v, double dflt) {
    if (v.empty()) return svg_num(dflt);
    std::string s = v;
    if (s.ends_with("px")) s.resize(s.size() - 2);
    double d = std::atof(s.c_str());
    return d > 0 && d < 50 ? svg_num(d) : svg_num(dflt);
}

std::string shape_style(const MermaidTheme& t, const FlowStyle& s) {
    std::string fill = s.fill.empty() ? t.node_fill : s.fill;
    std::string stroke = s.stroke.empty() ? t.node_stroke : s.stroke;
    std::string style = "fill:" + fill + ";stroke:" + stroke + ";stroke-width:" + width_of(s.stroke_width, 1);
    if (!s.dash.empty()) style += ";stroke-dasharray:" + s.dash;
    return style;
}

// The label's lines in the style's font style (italic through a style mark).
std::vector<std::string> styled_lines(const TextBox& m, const FlowStyle& s) {
    if (s.font_style != "italic" && s.font_style != "oblique") return m.lines;
    std::vector<std::string> out;
    for (const auto& l : m.lines) out.push_back(std::string(1, kItalicOn) + l);
    return out;
}

bool bold_of(const FlowStyle& s) { return s.font_weight == "bold" || s.font_weight == "bolder" || s.font_weight == "700"; }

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
    std::vector<TextBox> labels;
    for (const auto& n : fc.nodes) {
        labels.push_back(text_box(theme, n.label, 0, bold_of(n.style)));
        LayoutNode ln;
        flow_node_size(n, labels.back(), fc.dir, ln.width, ln.height);
        ln.shape = flow_layout_shape(n.shape);
        ln.cluster = n.subgraph;
        g.nodes.push_back(ln);
    }
    std::vector<TextBox> edge_labels;
    for (const auto& e : fc.edges) {
        edge_labels.push_back(e.label.empty() ? TextBox{} : text_box(theme, e.label));
        LayoutEdge le;
        le.from = e.from;
        le.to = e.to;
        le.tail_cluster = e.from_subgraph;
        le.head_cluster = e.to_subgraph;
        le.label_width = edge_labels.back().w;
        le.label_height = edge_labels.back().h;
        le.min_len = e.length;
        g.edges.push_back(le);
    }
    std::vector<TextBox> titles;
    for (const auto& s : fc.subgraphs) {
        titles.push_back(text_box(theme, s.title));
        LayoutCluster c{s.parent, titles.back().w + 16, titles.back().h + 4};
        c.dir = s.dir;
        g.clusters.push_back(c);
    }
    auto placed = layout_graph(g);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;
    offset_placement(pl, kPad, kPad);

    SvgWriter svg;
    svg.theme = &theme;
    for (std::size_t i = 0; i < pl.clusters.size(); ++i) {
        const auto& c = pl.clusters[i];
        const FlowStyle& st = fc.subgraphs[i].style;
        svg.rect(c.x, c.y, c.width, c.height, st.fill.empty() ? theme.cluster_fill : st.fill,
                 st.stroke.empty() ? theme.cluster_stroke : st.stroke,
                 std::atof(width_of(st.stroke_width, 1).c_str()), 0,
                 st.dash.empty() ? std::string() : "stroke-dasharray:" + st.dash);
        svg.text(c.x + c.width / 2, c.y + 4 + titles[i].h / 2, styled_lines(titles[i], st), theme.font_size,
                 st.color.empty() ? theme.text_color : st.color, TextAnchor::Middle, bold_of(st));
    }
    for (std::size_t i = 0; i < fc.edges.size(); ++i) {
        const FlowEdge& e = fc.edges[i];
        if (e.line == LineStyle::Invisible) continue;
        EdgeLook look;
        look.color = e.style.stroke.empty() ? theme.line_color : e.style.stroke;
        look.width = e.line == LineStyle::Thick ? 3.5 : e.line == LineStyle::Dotted ? 2 : 1;
        if (!e.style.stroke_width.empty()) look.width = std::atof(width_of(e.style.stroke_width, look.width).c_str());
        look.dash = e.line == LineStyle::Dotted ? "3" : "";
        if (!e.style.dash.empty()) look.dash = e.style.dash;
        look.end = mark_of(e.end);
        look.start = mark_of(e.start);
        draw_edge(svg, pl.edges[i].points, look, theme.background);
    }
    for (std::size_t i = 0; i < fc.edges.size(); ++i) {
        const auto& m = edge_labels[i];
        if (m.lines.empty() || !pl.edges[i].label_center || fc.edges[i].line == LineStyle::Invisible) continue;
        Point c = *pl.edges[i].label_center;
        svg.rect(c.x - m.w / 2, c.y - m.h / 2, m.w, m.h, theme.edge_label_bg, {}, 0, 0,
                 "fill-opacity:" + svg_num(theme.edge_label_opacity));
        const FlowStyle& st = fc.edges[i].style;
        svg.text(c.x, c.y, m.lines, theme.font_size, st.color.empty() ? theme.text_color : st.color);
    }
    for (std::size_t i = 0; i < fc.nodes.size(); ++i) {
        const FlowNode& n = fc.nodes[i];
        auto at = draw_flow_shape(svg, theme, n, pl.nodes[i], labels[i], shape_style(theme, n.style));
        if (at)
            svg.text(at->x, at->y, styled_lines(labels[i], n.style), theme.font_size,
                     n.style.color.empty() ? theme.primary_text_color : n.style.color, TextAnchor::Middle,
                     bold_of(n.style));
    }
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
