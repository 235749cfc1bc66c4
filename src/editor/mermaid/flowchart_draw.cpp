/*
 * Turns flowchart source lines into a finished SVG string in three passes over the same data:
 * parse, measure and lay out, then paint. Labels, edge labels and titles are measured once and
 * kept in vectors parallel to the parsed nodes, edges and subgraphs, so one index reaches the
 * source item, its text box and its placement. SVG paints later elements over earlier ones, so
 * frames come first, then lines, line labels and nodes. A parse or layout error is handed back
 * before any drawing starts.
 */
#include <cmath>
#include <cstdlib>

#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/flowchart_shapes.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;  // around the whole diagram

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
        // Measured with the same bold flag that the node loop later draws with, so the box fits
        // the text.
        labels.push_back(text_box(theme, n.label, 0, style_bold(n.style)));
        LayoutNode ln;
        flow_node_size(n, labels.back(), fc.dir, ln.width, ln.height);
        ln.shape = flow_layout_shape(n.shape);
        ln.cluster = n.subgraph;
        g.nodes.push_back(ln);
    }
    std::vector<TextBox> edge_labels;
    for (const auto& e : fc.edges) {
        // An edge without text still gets an entry, or later edges would read the wrong box; the
        // label loop skips it by its empty lines.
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
        // Room for the title: a 50 by 20 text reserves 66 by 24. The 4 lies above the text, as the
        // drawing puts its centre at c.y + 4 + 10.
        LayoutCluster c{s.parent, titles.back().w + 16, titles.back().h + 4};
        c.dir = s.dir;
        g.clusters.push_back(c);
    }
    auto placed = layout_graph_with_margin(g, kPad);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;

    SvgWriter svg;
    svg.theme = &theme;
    for (std::size_t i = 0; i < pl.clusters.size(); ++i) {
        const auto& c = pl.clusters[i];
        const FlowStyle& st = fc.subgraphs[i].style;
        svg.rect(c.x, c.y, c.width, c.height, st.fill.empty() ? theme.cluster_fill : st.fill,
                 st.stroke.empty() ? theme.cluster_stroke : st.stroke,
                 style_width(st.stroke_width, 1), 0,
                 st.dash.empty() ? std::string() : "stroke-dasharray:" + st.dash);
        svg.text(c.x + c.width / 2, c.y + 4 + titles[i].h / 2, styled_lines(titles[i].lines, st), theme.font_size,
                 st.color.empty() ? theme.text_color : st.color, TextAnchor::Middle, style_bold(st));
    }
    for (std::size_t i = 0; i < fc.edges.size(); ++i) {
        const FlowEdge& e = fc.edges[i];
        // An invisible edge has taken part in the layout and so still shapes the placement; it
        // just leaves no line or label.
        if (e.line == LineStyle::Invisible) continue;
        EdgeLook look;
        look.color = e.style.stroke.empty() ? theme.line_color : e.style.stroke;
        look.width = e.line == LineStyle::Thick ? 3.5 : e.line == LineStyle::Dotted ? 2 : 1;
        if (!e.style.stroke_width.empty()) look.width = style_width(e.style.stroke_width, look.width);
        look.dash = e.line == LineStyle::Dotted ? "3" : "";
        if (!e.style.dash.empty()) look.dash = e.style.dash;
        look.end = mark_of(e.end);
        look.start = mark_of(e.start);
        draw_edge(svg, pl.edges[i].points, look, theme.background);
    }
    // A loop of its own after all lines, so that no later edge runs across a label already drawn.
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
        auto at = draw_flow_shape(svg, theme, n, pl.nodes[i], labels[i], shape_css(n.style, theme.node_fill, theme.node_stroke));
        // No point returned means no text for this node.
        if (at)
            svg.text(at->x, at->y, styled_lines(labels[i].lines, n.style), theme.font_size,
                     n.style.color.empty() ? theme.primary_text_color : n.style.color, TextAnchor::Middle,
                     style_bold(n.style));
    }
    // A placement 100 wide gives a picture 116 wide: kPad on both sides.
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
