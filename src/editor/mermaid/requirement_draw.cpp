/*
 * Turns the source lines of a requirement diagram into SVG text, with a box per node and a line
 * per relation. requirement_svg parses first, then resolves styles, measures boxes and label
 * texts, has the graph laid out, and writes edges, edge labels and boxes in that order. Styles and
 * boxes share the index of the parsed nodes, labels that of the relations, and the placement is
 * read with these same indexes. A parse or layout error is passed on in place of a picture.
 */
#include <algorithm>
#include <cmath>

#include "editor/mermaid/colors.hpp"
#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/requirement.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;      // around the picture
constexpr double kInset = 12;   // text inside a box
constexpr double kGap = 8;      // between the title part and the fields

// Texts and sizes of one node, measured before layout and used again for drawing, so that text and
// box agree. title_h reaches from the top of the box to the separator above the fields.
struct ReqBox {
    TextBox kind, name;
    std::vector<TextBox> fields;
    double w = 0, h = 0, title_h = 0;
};

// Field lines in the order they are drawn. Unset fields are left out, and an Unknown node yields
// none, so its box is the title part alone.
std::vector<std::string> field_texts(const ReqNode& n) {
    std::vector<std::string> out;
    // "Key: value", in the value's backticks where it is a Markdown string
    auto add = [&](const char* key, const std::string& v) {
        if (v.empty()) return;
        // The value's opening backtick is dropped and a new one put before the key; the value's
        // own closing backtick then ends the joined string, so key and value form one Markdown
        // string.
        if (is_markdown_label(v)) out.push_back("`" + std::string(key) + ": " + v.substr(1));
        else out.push_back(std::string(key) + ": " + v);
    };
    if (n.kind == ReqKind::Element) {
        add("Type", n.type);
        add("Doc Ref", n.docref);
    } else if (n.kind != ReqKind::Unknown) {
        add("ID", n.id);
        add("Text", n.text);
        add("Risk", n.risk);
        add("Verification", n.verify);
    }
    return out;
}

ReqBox measure(const MermaidTheme& t, const ReqNode& n, bool bold) {
    ReqBox b;
    std::string kind = req_kind_title(n.kind);
    if (!kind.empty()) b.kind = text_box(t, kind);
    // Markdown strings as one line each, as the box grows to its texts
    b.name = text_box(t, n.markdown_name && !is_markdown_label(n.name) ? "`" + n.name + "`" : n.name, 0, true, 0);
    for (const auto& f : field_texts(n)) b.fields.push_back(text_box(t, f, 0, bold, 0));
    double w = std::max(b.kind.w, b.name.w);
    double fh = 0;
    for (const auto& f : b.fields) {
        w = std::max(w, f.w);
        fh += f.h;
    }
    // One gap above the title texts and one below: kind and name of height 20 each give 56.
    b.title_h = b.kind.h + b.name.h + 2 * kGap;
    // 12 on both sides of the widest text, but at least 120 in all: a text 150 wide gives 174, one
    // 80 wide gives 104 and so 120.
    b.w = std::max(w + 2 * kInset, 120.0);
    b.h = b.title_h + (b.fields.empty() ? 0 : fh + 2 * kGap);
    return b;
}

// The circle with a cross where a "contains" line leaves the containing box.
void contains_mark(SvgWriter& svg, const std::vector<Point>& pts, const std::string& color, std::string_view bg) {
    if (pts.size() < 2) return;
    Point a = pts[0];
    Point b = pts[1];
    // Skips points less than 1 away from the start, so the direction comes from a segment long
    // enough to have a clear one.
    for (std::size_t k = 1; k < pts.size() && std::hypot(b.x - a.x, b.y - a.y) < 1; ++k) b = pts[k];
    double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len < 1e-6) return;
    Point d{(b.x - a.x) / len, (b.y - a.y) / len};
    const double r = 8;
    // The centre lies one radius along the line, so the circle touches the box at the start point.
    // For a line going straight down from (0,0) it is (0,8), and the cross runs from (0,0) to
    // (0,16) and from (8,8) to (-8,8).
    Point c{a.x + d.x * r, a.y + d.y * r};
    svg.circle(c.x, c.y, r, bg, color, 1);
    svg.line(c.x - d.x * r, c.y - d.y * r, c.x + d.x * r, c.y + d.y * r, color, 1);
    svg.line(c.x + d.y * r, c.y - d.x * r, c.x - d.y * r, c.y + d.x * r, color, 1);
}

}  // namespace

Result<std::string> requirement_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_requirement_diagram(lines);
    if (!parsed) return Error{parsed.error()};
    const RequirementDiagram& d = *parsed;
    // Needs at least one source line, as the error takes its number from the first.
    if (d.nodes.empty()) return syntax_error(lines[0].number, "mindestens eine Anforderung oder ein Element erwartet");

    std::vector<FlowStyle> styles;
    std::vector<ReqBox> boxes;
    LayoutGraph g;
    g.dir = d.dir;
    g.rank_sep = 60;
    g.node_sep = 60;
    for (const auto& n : d.nodes) {
        styles.push_back(req_node_style(d, n));
        // The style has to be resolved before measuring, since bold text takes a different width.
        boxes.push_back(measure(t, n, style_bold(styles.back())));
        g.nodes.push_back({boxes.back().w, boxes.back().h, LayoutShape::Box, -1});
    }
    std::vector<TextBox> labels;
    for (const auto& r : d.relations) {
        labels.push_back(text_box(t, "<<" + std::string(req_relation_name(r.kind)) + ">>"));
        g.edges.push_back(labelled_edge(r.from, r.to, labels.back()));
    }
    auto placed = layout_graph_with_margin(g, kPad);
    if (!placed) return Error{placed.error()};
    const GraphPlacement& pl = *placed;

    SvgWriter svg;
    svg.theme = &t;
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        bool contains = d.relations[i].kind == ReqRelKind::Contains;
        EdgeLook look;
        look.color = t.line_color;
        look.dash = contains ? "" : "10,7";
        look.end = contains ? EndMark::None : EndMark::OpenArrow;
        draw_edge(svg, pl.edges[i].points, look, t.background);
        if (contains) contains_mark(svg, pl.edges[i].points, t.line_color, t.background);
    }
    // A second pass over the relations, so that no edge is drawn across a label written earlier.
    // Edges without a label position are skipped.
    for (std::size_t i = 0; i < d.relations.size(); ++i)
        if (pl.edges[i].label_center) draw_edge_label(svg, *pl.edges[i].label_center, labels[i], t.text_color);
    for (std::size_t i = 0; i < d.nodes.size(); ++i) {
        const ReqBox& b = boxes[i];
        const FlowStyle& st = styles[i];
        const bool bold = style_bold(st);
        const NodePlace& p = pl.nodes[i];
        double x = p.cx - p.width / 2, y = p.cy - p.height / 2;
        const std::string& fill = st.fill.empty() ? t.node_fill : st.fill;
        const std::string& stroke = st.stroke.empty() ? t.node_stroke : st.stroke;
        // a fill of its own without a text colour: a text colour that reads on it
        const std::string ink = !st.color.empty() ? st.color
                                : st.fill.empty() ? t.primary_text_color
                                                  : readable_text(st.fill, t.primary_text_color);
        svg.rect(x, y, p.width, p.height, fill, stroke, style_width(st.stroke_width, 1), 0,
                 st.dash.empty() ? std::string() : "stroke-dasharray:" + st.dash);
        double ty = y + kGap;
        if (!b.kind.lines.empty()) {
            svg.text(p.cx, ty + b.kind.h / 2, b.kind.lines, t.font_size, ink, TextAnchor::Middle, bold);
            ty += b.kind.h;
        }
        svg.text(p.cx, ty + b.name.h / 2, b.name.lines, t.font_size, ink, TextAnchor::Middle, true);
        // Without fields there is no separator either; measure left out their height in the same
        // case.
        if (b.fields.empty()) continue;
        double sep = y + b.title_h;
        svg.line(x, sep, x + p.width, sep, stroke, style_width(st.stroke_width, 1));
        ty = sep + kGap;
        for (const auto& f : b.fields) {
            svg.text(x + kInset, ty + f.h / 2, f.lines, t.font_size, ink, TextAnchor::Start, bold);
            ty += f.h;
        }
    }
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
