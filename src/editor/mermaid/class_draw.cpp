#include <cmath>

#include "editor/mermaid/class_diagram.hpp"
#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;
constexpr double kSide = 12;     // text inset in a class box
constexpr double kSection = 12;  // extra height of each box section
constexpr double kLine = 24;

struct BoxSize {
    double w = 0, head = 0, attrs = 0, methods = 0;
};

BoxSize box_size(const MermaidTheme& t, const ClassBox& c) {
    BoxSize s;
    double w = text_width(t.font_family, c.label, t.font_size, true);
    if (!c.annotation.empty()) w = std::max(w, text_width(t.font_family, "«" + c.annotation + "»", t.font_size));
    for (const auto* list : {&c.attributes, &c.methods})
        for (const auto& m : *list) w = std::max(w, text_width(t.font_family, m.text, t.font_size));
    s.w = std::max(w + 2 * kSide, 80.0);
    s.head = kLine * (c.annotation.empty() ? 1 : 2) + kSection;
    s.attrs = kLine * static_cast<double>(c.attributes.size()) + kSection;
    s.methods = kLine * static_cast<double>(c.methods.size()) + kSection;
    return s;
}

EndMark mark(ClassEnd e) {
    switch (e) {
        case ClassEnd::Inheritance: return EndMark::Triangle;
        case ClassEnd::Composition: return EndMark::FilledDiamond;
        case ClassEnd::Aggregation: return EndMark::Diamond;
        case ClassEnd::Arrow: return EndMark::Arrow;
        case ClassEnd::None: return EndMark::None;
    }
    return EndMark::None;
}

void member_rows(SvgWriter& svg, const MermaidTheme& t, const std::vector<ClassMember>& list, double x, double top) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        double cy = top + kSection / 2 + kLine * (static_cast<double>(k) + 0.5);
        const ClassMember& m = list[k];
        std::size_t before = svg.body.size();
        svg.text(x, cy, {m.text}, t.font_size, t.primary_text_color, TextAnchor::Start, false, kLine);
        if (m.is_static || m.is_abstract) {
            // style the text element just written
            std::size_t at = svg.body.find("style=\"", before);
            if (at != std::string::npos)
                svg.body.insert(at + 7, m.is_static ? "text-decoration:underline;" : "font-style:italic;");
        }
    }
}

// A cardinality text beside the end of a line, a little way in from the box.
void cardinality(SvgWriter& svg, const MermaidTheme& t, const std::vector<Point>& pts, bool at_start,
                 const std::string& text) {
    if (text.empty() || pts.size() < 2) return;
    Point tip = at_start ? pts.front() : pts.back();
    Point next = at_start ? pts[1] : pts[pts.size() - 2];
    double dx = next.x - tip.x, dy = next.y - tip.y, len = std::hypot(dx, dy);
    if (len < 0.5) dx = 0, dy = 1, len = 1;
    dx /= len;
    dy /= len;
    double w = text_width(t.font_family, text, t.font_size);
    Point c{tip.x + dx * 20 - dy * (w / 2 + 6), tip.y + dy * 20 + dx * (w / 2 + 6)};
    svg.text(c.x, c.y, {text}, t.font_size, t.text_color);
}

}  // namespace

Result<std::string> class_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_class_diagram(lines);
    if (!parsed) return Error{parsed.error()};
    const ClassDiagram& d = *parsed;
    if (d.classes.empty()) return syntax_error(lines[0].number, "mindestens eine Klasse erwartet");

    LayoutGraph g;
    g.dir = d.dir;
    g.rank_sep = 64;
    std::vector<BoxSize> sizes;
    for (const auto& c : d.classes) {
        sizes.push_back(box_size(t, c));
        const BoxSize& s = sizes.back();
        g.nodes.push_back({s.w, s.head + s.attrs + s.methods, LayoutShape::Box, -1});
    }
    std::vector<TextBox> labels;
    for (const auto& r : d.relations) {
        labels.push_back(r.label.empty() ? TextBox{} : text_box(t, r.label));
        LayoutEdge e;
        e.from = r.from;
        e.to = r.to;
        e.label_width = labels.back().w;
        e.label_height = labels.back().h;
        g.edges.push_back(e);
    }
    std::vector<TextBox> notes;
    for (const auto& n : d.notes) {
        notes.push_back(text_box(t, n.text));
        g.nodes.push_back({notes.back().w + 24, notes.back().h + 16, LayoutShape::Box, -1});
        if (n.target >= 0) {
            LayoutEdge e;
            e.from = g.nodes.size() - 1;
            e.to = static_cast<std::size_t>(n.target);
            g.edges.push_back(e);
        }
    }
    auto placed = layout_graph(g);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;
    offset_placement(pl, kPad, kPad);

    SvgWriter svg;
    svg.theme = &t;
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        const ClassRelation& r = d.relations[i];
        EdgeLook look;
        look.color = t.line_color;
        look.dash = r.dashed ? "3" : "";
        look.start = mark(r.from_end);
        look.end = mark(r.to_end);
        draw_edge(svg, pl.edges[i].points, look, t.background);
        cardinality(svg, t, pl.edges[i].points, true, r.from_card);
        cardinality(svg, t, pl.edges[i].points, false, r.to_card);
    }
    std::size_t edge = d.relations.size();
    for (const auto& n : d.notes)
        if (n.target >= 0) {
            EdgeLook look;
            look.color = t.line_color;
            look.dash = "3";
            draw_edge(svg, pl.edges[edge++].points, look, t.background);
        }
    for (std::size_t i = 0; i < d.relations.size(); ++i)
        if (pl.edges[i].label_center) draw_edge_label(svg, *pl.edges[i].label_center, labels[i], t.text_color);
    for (std::size_t i = 0; i < d.classes.size(); ++i) {
        const ClassBox& c = d.classes[i];
        const BoxSize& s = sizes[i];
        const NodePlace& p = pl.nodes[i];
        double x = p.cx - p.width / 2, y = p.cy - p.height / 2;
        svg.rect(x, y, p.width, p.height, t.node_fill, t.node_stroke, 1);
        double name_y = y + kSection / 2 + kLine / 2;
        if (!c.annotation.empty()) {
            svg.text(p.cx, name_y, {"«" + c.annotation + "»"}, t.font_size, t.primary_text_color, TextAnchor::Middle,
                     false, kLine);
            name_y += kLine;
        }
        svg.text(p.cx, name_y, {c.label}, t.font_size, t.primary_text_color, TextAnchor::Middle, true, kLine);
        double a = y + s.head, m = a + s.attrs;
        svg.line(x, a, x + p.width, a, t.node_stroke, 1);
        svg.line(x, m, x + p.width, m, t.node_stroke, 1);
        member_rows(svg, t, c.attributes, x + kSide, a);
        member_rows(svg, t, c.methods, x + kSide, m);
    }
    for (std::size_t k = 0; k < d.notes.size(); ++k) {
        const NodePlace& p = pl.nodes[d.classes.size() + k];
        svg.rect(p.cx - p.width / 2, p.cy - p.height / 2, p.width, p.height, t.note_fill, t.note_stroke, 1);
        svg.text(p.cx, p.cy, notes[k].lines, t.font_size, t.note_text);
    }
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
