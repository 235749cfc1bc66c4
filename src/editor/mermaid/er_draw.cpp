/*
 * Draws a parsed entity-relationship diagram as an SVG string, with the styles and aliases of its
 * entities. er_svg has the lines parsed, measures each entity, lets the graph layout place boxes
 * and relations, and paints lines, labels and boxes in that order. Measuring and painting share
 * their numbers through EntityBox, which is kept per entity under the same index as the layout
 * node.
 */
#include <algorithm>

#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/er.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;
constexpr double kRow = 28;
constexpr double kCell = 10;  // text inset in a cell

EndMark mark(ErCardinality c) {
    switch (c) {
        case ErCardinality::ExactlyOne: return EndMark::CrowOne;
        case ErCardinality::ZeroOrOne: return EndMark::CrowZeroOne;
        case ErCardinality::OneOrMore: return EndMark::CrowMany;
        case ErCardinality::ZeroOrMore: return EndMark::CrowZeroMany;
    }
    // Reached only by a value outside the enum, as the switch names each cardinality.
    return EndMark::None;
}

// head is the height reserved for the name, without the 8 units that follow it before the first
// row.
struct EntityBox {
    TextBox name;
    double w = 0, h = 0, head = 0;
    double cols[4] = {0, 0, 0, 0};  // widths of type, name, keys, comment
};

EntityBox entity_box(const MermaidTheme& t, const ErEntity& e) {
    EntityBox b;
    // Measured with the same bold setting er_svg draws with; otherwise a bold name could outgrow
    // its box.
    b.name = text_box(t, e.label, 0, style_bold(e.style));
    for (const auto& a : e.attributes) {
        const std::string* texts[] = {&a.type, &a.name, &a.keys, &a.comment};
        for (int c = 0; c < 4; ++c)
            if (!texts[c]->empty())
                b.cols[c] = std::max(b.cols[c], text_width(t.font_family, *texts[c], t.font_size) + 2 * kCell);
    }
    double name_w = b.name.w + 2 * kCell;
    double table_w = b.cols[0] + b.cols[1] + b.cols[2] + b.cols[3];
    b.w = std::max({name_w + 20, table_w, 100.0});
    if (table_w > 0 && table_w < b.w) {  // widen the columns to the box
        // Only columns with text take part, so the widths add up to the box again: 30, 30 and 20
        // in a box of 110 each gain 30 / 3 = 10.
        double extra = (b.w - table_w) / ((b.cols[2] > 0 ? 1 : 0) + (b.cols[3] > 0 ? 1 : 0) + 2);
        for (int c = 0; c < 4; ++c)
            if (b.cols[c] > 0) b.cols[c] += extra;
    }
    // A name of several lines makes the head grow: a text height of 50 gives 54, a height of 20
    // stays at the row height of 28.
    b.head = std::max(kRow, b.name.h + 4);
    b.h = e.attributes.empty() ? std::max(75.0, b.name.h + 40) : b.head + 8 + kRow * static_cast<double>(e.attributes.size());
    return b;
}

}  // namespace

Result<std::string> er_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_er_diagram(lines);
    if (!parsed) return Error{parsed.error()};
    const ErDiagram& d = *parsed;
    if (d.entities.empty()) return syntax_error(lines[0].number, "mindestens eine Entität erwartet");

    LayoutGraph g;
    g.dir = d.dir;
    g.rank_sep = 70;
    std::vector<EntityBox> boxes;
    for (const auto& e : d.entities) {
        boxes.push_back(entity_box(t, e));
        g.nodes.push_back({boxes.back().w, boxes.back().h, LayoutShape::Box, -1});
    }
    std::vector<TextBox> labels;
    for (const auto& r : d.relations) {
        // The empty box for a missing label keeps this list in step with the relations, which the
        // label loop below relies on.
        labels.push_back(r.label.empty() ? TextBox{} : text_box(t, r.label));
        g.edges.push_back(labelled_edge(r.from, r.to, labels.back()));
    }
    auto placed = layout_graph_with_margin(g, kPad);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;

    SvgWriter svg;
    svg.theme = &t;
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        EdgeLook look;
        look.color = t.line_color;
        look.dash = d.relations[i].identifying ? "" : "8,8";
        look.start = mark(d.relations[i].from_card);
        look.end = mark(d.relations[i].to_card);
        draw_edge(svg, pl.edges[i].points, look, t.background);
    }
    for (std::size_t i = 0; i < d.relations.size(); ++i)
        if (pl.edges[i].label_center) draw_edge_label(svg, *pl.edges[i].label_center, labels[i], t.text_color);
    for (std::size_t i = 0; i < d.entities.size(); ++i) {
        const ErEntity& e = d.entities[i];
        const EntityBox& b = boxes[i];
        const NodePlace& p = pl.nodes[i];
        double x = p.cx - p.width / 2, y = p.cy - p.height / 2;
        // The theme colours go in as the values for whatever the entity's own style leaves open.
        const BoxLook look = box_look(e.style, t.node_fill, t.node_stroke, t.primary_text_color);
        const std::string &stroke = look.stroke, &color = look.text;
        const double sw = look.width;
        svg.rect(x, y, p.width, p.height, look.fill, stroke, sw, 0, look.dash_css);
        auto name = styled_lines(b.name.lines, e.style);
        bool bold = style_bold(e.style);
        if (e.attributes.empty()) {
            svg.text(p.cx, p.cy, name, t.font_size, color, TextAnchor::Middle, bold);
            continue;
        }
        // The middle of the band above the rows, which is head + 8 high: with a head of 28 the
        // name sits 18 below the top edge and the rows begin at 36.
        svg.text(p.cx, y + 4 + b.head / 2, name, t.font_size, color, TextAnchor::Middle, bold);
        double ry = y + b.head + 8;
        for (std::size_t k = 0; k < e.attributes.size(); ++k, ry += kRow) {
            const ErAttribute& a = e.attributes[k];
            const std::string* texts[] = {&a.type, &a.name, &a.keys, &a.comment};
            double cx = x;
            for (int c = 0; c < 4; ++c) {
                if (b.cols[c] <= 0) continue;
                // Cells take the entity's border but keep the theme's row fill and text colour, so
                // a styled fill shows only in the band with the name. Row 0 counts as the first
                // and so gets the odd colour.
                svg.rect(cx, ry, b.cols[c], kRow, k % 2 == 0 ? t.er_row_odd : t.er_row_even, stroke, sw);
                svg.text(cx + kCell, ry + kRow / 2, {*texts[c]}, t.font_size, t.primary_text_color, TextAnchor::Start);
                cx += b.cols[c];
            }
        }
    }
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
