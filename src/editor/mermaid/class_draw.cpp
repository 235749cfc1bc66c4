/*
 * Turns the source lines of a class diagram into SVG text by parsing them, laying the graph out
 * and drawing the result. Texts are measured before the layout, which needs the sizes of boxes,
 * labels, notes and frames. Drawing then finds its places by index: nodes are the classes followed
 * by the notes, edges are the relations followed by the links of notes that have a target, and
 * clusters follow frame_space. Adding to the graph in another order would pair shapes with the
 * wrong places. Later shapes cover earlier ones, so frames come first, then lines and their
 * labels, then class boxes and notes.
 */
#include <cmath>

#include "editor/mermaid/class_diagram.hpp"
#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;
constexpr double kSide = 12;     // text inset in a class box
constexpr double kSection = 12;  // extra height of each box section
constexpr double kLine = 24;

// Width and section heights of a class box. The three heights add up to the node height, and head
// and attrs are also the offsets of the two separator lines.
struct BoxSize {
    double w = 0, head = 0, attrs = 0, methods = 0;
};

// The widest text sets the width and the row counts set the heights. A class with two attributes,
// one method and no annotation gets head 24 + 12 = 36, attrs 48 + 12 = 60 and methods 24 + 12 =
// 36, so 132 in height.
BoxSize box_size(const MermaidTheme& t, const ClassBox& c, bool hide_empty_members) {
    BoxSize s;
    double w = text_width(t.font_family, c.label, t.font_size, true);
    if (!c.annotation.empty()) w = std::max(w, text_width(t.font_family, "«" + c.annotation + "»", t.font_size));
    for (const auto* list : {&c.attributes, &c.methods})
        for (const auto& m : *list) w = std::max(w, text_width(t.font_family, m.text, t.font_size));
    // Texts up to 56 wide keep the minimum, since 56 + 2 * 12 = 80.
    s.w = std::max(w + 2 * kSide, 80.0);
    s.head = kLine * (c.annotation.empty() ? 1 : 2) + kSection;
    bool empty = c.attributes.empty() && c.methods.empty();
    // An empty section still takes 12. Both sections drop to 0 together, and just when the flag is
    // set and neither list has a member; with one attribute the empty method section stays.
    s.attrs = hide_empty_members && empty ? 0 : kLine * static_cast<double>(c.attributes.size()) + kSection;
    s.methods = hide_empty_members && empty ? 0 : kLine * static_cast<double>(c.methods.size()) + kSection;
    return s;
}

// A lollipop has no mark on the line because its circle is the node of the interface class.
EndMark mark(ClassEnd e) {
    switch (e) {
        case ClassEnd::Inheritance: return EndMark::Triangle;
        case ClassEnd::Composition: return EndMark::FilledDiamond;
        case ClassEnd::Aggregation: return EndMark::Diamond;
        case ClassEnd::Arrow: return EndMark::Arrow;
        case ClassEnd::Lollipop:
        case ClassEnd::None: return EndMark::None;
    }
    return EndMark::None;
}

constexpr double kInterface = 16;  // the circle of a lollipop interface

// A lollipop class that has members or an annotation is drawn as a normal box, which has room for
// them. Layout and drawing both ask this function, so node size and shape agree.
bool drawn_as_interface(const ClassBox& c) {
    return c.interface_only && c.attributes.empty() && c.methods.empty() && c.annotation.empty();
}

void member_rows(SvgWriter& svg, const MermaidTheme& t, const std::vector<ClassMember>& list, double x, double top,
                 const std::string& color) {
    for (std::size_t k = 0; k < list.size(); ++k) {
        // Centre of row k, below half of the section's extra height: 18 under the top for the
        // first row, 42 for the second.
        double cy = top + kSection / 2 + kLine * (static_cast<double>(k) + 0.5);
        const ClassMember& m = list[k];
        // The search for the style attribute starts here, so it can't hit a text written earlier.
        std::size_t before = svg.body.size();
        svg.text(x, cy, {m.text}, t.font_size, color, TextAnchor::Start, false, kLine);
        if (m.is_static || m.is_abstract) {
            // style the text element just written
            std::size_t at = svg.body.find("style=\"", before);
            // 7 is the length of style=" so the new declaration goes right behind the opening
            // quote. Underline wins when a member is both static and abstract.
            if (at != std::string::npos)
                svg.body.insert(at + 7, m.is_static ? "text-decoration:underline;" : "font-style:italic;");
        }
    }
}

// A cardinality text beside the end of a line, a little way in from the box.
void cardinality(SvgWriter& svg, const MermaidTheme& t, const std::vector<Point>& pts, bool at_start,
                 const std::string& text) {
    // A direction takes two points, so a shorter path gets no text.
    if (text.empty() || pts.size() < 2) return;
    Point tip = at_start ? pts.front() : pts.back();
    Point next = at_start ? pts[1] : pts[pts.size() - 2];
    double dx = next.x - tip.x, dy = next.y - tip.y, len = std::hypot(dx, dy);
    // A very short first segment gives no usable direction. Straight down is taken instead, which
    // also avoids dividing by zero.
    if (len < 0.5) dx = 0, dy = 1, len = 1;
    dx /= len;
    dy /= len;
    double w = text_width(t.font_family, text, t.font_size);
    // 20 along the line from the tip, then sideways by half the text width plus 6, so the text
    // clears the line. For a line going down from (100, 50) and a text 10 wide the centre is (89,
    // 70).
    Point c{tip.x + dx * 20 - dy * (w / 2 + 6), tip.y + dy * 20 + dx * (w / 2 + 6)};
    svg.text(c.x, c.y, {text}, t.font_size, t.text_color);
}

}  // namespace

Result<std::string> class_svg(const std::vector<SourceLine>& lines, const DiagramConfig& config,
                              const MermaidTheme& t) {
    // Errors of the parser and of the layout are passed on as they are. A diagram without classes
    // is an error too, reported at the first line, so the list of lines must not be empty.
    auto parsed = parse_class_diagram(lines);
    if (!parsed) return Error{parsed.error()};
    const ClassDiagram& d = *parsed;
    if (d.classes.empty()) return syntax_error(lines[0].number, "mindestens eine Klasse erwartet");
    const bool hide_empty_members = config.flag("config.class.hideEmptyMembersBox", false);
    // Namespaces nest, a frame for each part of a dotted name; in the compact
    // form only the declared ones have a frame, side by side, with their full name.
    const bool hierarchical = config.flag("config.class.hierarchicalNamespaces", true);

    LayoutGraph g;
    g.dir = d.dir;
    g.rank_sep = 64;
    // These two lists map in opposite directions. Both are filled before a frame is looked up, so
    // the lookup doesn't depend on the order of the namespaces.
    std::vector<int> frame_of(d.namespaces.size(), -1);  // namespace → its frame (a cluster), if it has one
    std::vector<std::size_t> frame_space;                // frame → namespace
    for (std::size_t k = 0; k < d.namespaces.size(); ++k)
        if (hierarchical || d.namespaces[k].declared) {
            frame_of[k] = static_cast<int>(frame_space.size());
            frame_space.push_back(k);
        }
    // the frame a class or namespace lies in: its own, else the nearest one around it
    auto frame_around = [&](int space) {
        // Climbs the parents until one has a frame; -1 means that none is around. The guard bounds
        // the climb.
        for (int guard = 0; space >= 0 && guard <= kMaxLayoutDepth + 1; ++guard) {
            if (frame_of[static_cast<std::size_t>(space)] >= 0) return frame_of[static_cast<std::size_t>(space)];
            space = d.namespaces[static_cast<std::size_t>(space)].parent;
        }
        return -1;
    };
    std::vector<TextBox> space_titles;
    for (std::size_t k : frame_space) {
        const ClassNamespace& ns = d.namespaces[k];
        // In the compact form a namespace without a title of its own shows its full dotted name,
        // since no outer frame would tell where it belongs.
        space_titles.push_back(text_box(t, hierarchical || ns.labelled ? ns.label : ns.name));
        g.clusters.push_back({hierarchical ? frame_around(ns.parent) : -1, space_titles.back().w + 16,
                              space_titles.back().h + 4});
    }
    std::vector<BoxSize> sizes;
    // One entry for each class, empty for those drawn as boxes, so that the class index fits here
    // as well.
    std::vector<TextBox> interface_names(d.classes.size());
    for (std::size_t i = 0; i < d.classes.size(); ++i) {
        const ClassBox& c = d.classes[i];
        // Circles get a size entry too, although they don't use it, to keep sizes in step with the
        // classes.
        sizes.push_back(box_size(t, c, hide_empty_members));
        const BoxSize& s = sizes.back();
        int frame = frame_around(c.space);
        if (drawn_as_interface(c)) {
            // the circle, with its name beside it (drawn outside the node, lines end at the circle)
            interface_names[i] = text_box(t, c.label);
            g.nodes.push_back({kInterface, kInterface, LayoutShape::Circle, frame});
        } else {
            g.nodes.push_back({s.w, s.head + s.attrs + s.methods, LayoutShape::Box, frame});
        }
    }
    std::vector<TextBox> labels;
    for (const auto& r : d.relations) {
        // A relation without a label still adds an entry, because labels are later read by
        // relation index.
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
        // A note goes into the frame of its class; a free note lies in none.
        int frame = n.target >= 0 ? frame_around(d.classes[static_cast<std::size_t>(n.target)].space) : -1;
        g.nodes.push_back({notes.back().w + 24, notes.back().h + 16, LayoutShape::Box, frame});
        if (n.target >= 0) {
            LayoutEdge e;
            // The note's node was added just above, so it is the last one.
            e.from = g.nodes.size() - 1;
            e.to = static_cast<std::size_t>(n.target);
            g.edges.push_back(e);
        }
    }
    auto placed = layout_graph_with_margin(g, kPad);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;

    SvgWriter svg;
    svg.theme = &t;
    for (std::size_t k = 0; k < frame_space.size(); ++k) {
        const ClusterPlace& c = pl.clusters[k];
        svg.rect(c.x, c.y, c.width, c.height, t.cluster_fill, t.cluster_stroke, 1);
        svg.text(c.x + c.width / 2, c.y + 4 + space_titles[k].h / 2, space_titles[k].lines, t.font_size, t.text_color);
    }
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
    // Links of notes start behind the relations. The counter moves on only for notes with a
    // target, the same condition under which their edges were added.
    std::size_t edge = d.relations.size();
    for (const auto& n : d.notes)
        if (n.target >= 0) {
            EdgeLook look;
            look.color = t.line_color;
            look.dash = "3";
            draw_edge(svg, pl.edges[edge++].points, look, t.background);
        }
    // A second pass, so that no line is drawn over a label.
    for (std::size_t i = 0; i < d.relations.size(); ++i)
        if (pl.edges[i].label_center) draw_edge_label(svg, *pl.edges[i].label_center, labels[i], t.text_color);
    for (std::size_t i = 0; i < d.classes.size(); ++i) {
        const ClassBox& c = d.classes[i];
        const BoxSize& s = sizes[i];
        const NodePlace& p = pl.nodes[i];
        // The layout gives centres, while rectangles and rows are placed from the top left corner.
        double x = p.cx - p.width / 2, y = p.cy - p.height / 2;
        const BoxLook look = box_look(c.style, t.node_fill, t.node_stroke, t.primary_text_color);
        const std::string &fill = look.fill, &stroke = look.stroke, &color = look.text;
        const double sw = look.width;
        if (drawn_as_interface(c)) {
            svg.circle(p.cx, p.cy, kInterface / 2, fill, stroke, sw);
            // The name starts 4 to the right of the circle and sits above it. For a centre of (50,
            // 50) and a name 20 high, it starts at x = 62 with its middle at y = 32.
            svg.text(p.cx + kInterface / 2 + 4, p.cy - kInterface / 2 - interface_names[i].h / 2, interface_names[i].lines,
                     t.font_size, color, TextAnchor::Start);
            continue;
        }
        svg.rect(x, y, p.width, p.height, fill, stroke, sw, 0, look.dash_css);
        // The first row has its middle 18 below the top. An annotation takes that row and moves
        // the name down to 42.
        double name_y = y + kSection / 2 + kLine / 2;
        if (!c.annotation.empty()) {
            svg.text(p.cx, name_y, {"«" + c.annotation + "»"}, t.font_size, color, TextAnchor::Middle, false, kLine);
            name_y += kLine;
        }
        svg.text(p.cx, name_y, styled_lines({c.label}, c.style), t.font_size, color, TextAnchor::Middle, true, kLine);
        // a is the top of the attributes, m the top of the methods; the separators lie exactly
        // there. With both sections hidden neither line is drawn.
        double a = y + s.head, m = a + s.attrs;
        if (s.attrs > 0 || s.methods > 0) {
            svg.line(x, a, x + p.width, a, stroke, sw);
            svg.line(x, m, x + p.width, m, stroke, sw);
        }
        member_rows(svg, t, c.attributes, x + kSide, a, color);
        member_rows(svg, t, c.methods, x + kSide, m, color);
    }
    for (std::size_t k = 0; k < d.notes.size(); ++k) {
        const NodePlace& p = pl.nodes[d.classes.size() + k];
        svg.rect(p.cx - p.width / 2, p.cy - p.height / 2, p.width, p.height, t.note_fill, t.note_stroke, 1);
        svg.text(p.cx, p.cy, notes[k].lines, t.font_size, t.note_text);
    }
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
