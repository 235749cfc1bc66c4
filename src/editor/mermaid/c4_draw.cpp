/*
 * Turns the source lines of a C4 diagram into SVG text. c4_svg parses them, lets layout_c4 place
 * the boxes below the title, and resolves the names in each relation to boxes. It then draws in
 * layers: boundaries, elements, relation lines and finally relation labels. All drawing uses
 * layout coordinates, while Bounds gathers the total extent including labels; at the end the body
 * is shifted so that this extent begins at the margin. A parse error or an unknown name returns an
 * Error before any drawing starts.
 */
#include <algorithm>
#include <cmath>

#include "editor/mermaid/c4.hpp"
#include "editor/mermaid/colors.hpp"
#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_layout.hpp"

namespace qv {
namespace {

using namespace c4_size;
constexpr double kRelPx = 12;
constexpr double kMargin = 20;

// Holds pointers to string literals, so copies stay valid for the whole run.
struct Colors {
    const char* bg;
    const char* border;
    const char* font;
};

// C4's own colours: the same in every theme.
Colors colors_of(const C4Element& e) {
    switch (e.shape) {
        case C4Shape::Person: return e.external ? Colors{"#686868", "#8A8A8A", "#FFFFFF"} : Colors{"#08427B", "#073B6F", "#FFFFFF"};
        case C4Shape::System: return e.external ? Colors{"#999999", "#8A8A8A", "#FFFFFF"} : Colors{"#1168BD", "#3C7FC0", "#FFFFFF"};
        case C4Shape::Container:
            return e.external ? Colors{"#B3B3B3", "#A6A6A6", "#FFFFFF"} : Colors{"#438DD5", "#3C7FC0", "#FFFFFF"};
        case C4Shape::Component:
            return e.external ? Colors{"#CCCCCC", "#BFBFBF", "#000000"} : Colors{"#85BBF0", "#78A8D8", "#000000"};
    }
    // Reached only for a value outside the enum; it repeats the colours of an internal system.
    return {"#1168BD", "#3C7FC0", "#FFFFFF"};
}

// Where the line from the centre of `r` towards `p` leaves `r`.
Point border_point(const C4Box& r, Point p) {
    Point c = r.center();
    double dx = p.x - c.x, dy = p.y - c.y;
    // With both centres in one spot there is no direction to follow, as for a relation from an
    // element to itself; the centre is returned.
    if (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) return c;
    double sx = std::fabs(dx) > 1e-9 ? (r.w / 2) / std::fabs(dx) : 1e18;
    double sy = std::fabs(dy) > 1e-9 ? (r.h / 2) / std::fabs(dy) : 1e18;
    // The smaller factor belongs to the side the line hits first. For a box 216 × 100 and a point
    // 300 to the right of its centre, sx is 108 / 300 = 0.36 and the result lies 108 right of the
    // centre, on the edge. The cap at 1 returns `p` itself when it lies inside the box.
    double s = std::min({sx, sy, 1.0});
    return {c.x + dx * s, c.y + dy * s};
}

void draw_person_icon(SvgWriter& svg, double cx, double top, const std::string& color) {
    // The head spans top + 2 to top + 22 and the shoulders below it top + 24 to top + 44, so the
    // icon fits the 48 points of person_icon that the caller moves on by.
    svg.circle(cx, top + 12, 10, color, {}, 0, "fill-opacity:0.9");
    std::string d = "M" + svg_num(cx - 20) + "," + svg_num(top + 44) + " L" + svg_num(cx - 20) + "," + svg_num(top + 36) +
                    " Q" + svg_num(cx - 20) + "," + svg_num(top + 24) + " " + svg_num(cx - 8) + "," + svg_num(top + 24) +
                    " L" + svg_num(cx + 8) + "," + svg_num(top + 24) + " Q" + svg_num(cx + 20) + "," + svg_num(top + 24) +
                    " " + svg_num(cx + 20) + "," + svg_num(top + 36) + " L" + svg_num(cx + 20) + "," + svg_num(top + 44) + " Z";
    svg.path(d, color, {}, 0, {}, "fill-opacity:0.9");
}

void draw_shape(SvgWriter& svg, const C4Box& r, const C4Element& e, const std::string& bg, const std::string& border) {
    if (e.form == C4Form::Database) {
        double ry = 10;
        // An upright cylinder: the upper arc bulges up and the lower one down, both staying within
        // the box because the sides start and end `ry` inside it.
        std::string d = "M" + svg_num(r.x) + "," + svg_num(r.y + ry) + " A" + svg_num(r.w / 2) + "," + svg_num(ry) + " 0 0 1 " +
                        svg_num(r.x + r.w) + "," + svg_num(r.y + ry) + " L" + svg_num(r.x + r.w) + "," + svg_num(r.y + r.h - ry) +
                        " A" + svg_num(r.w / 2) + "," + svg_num(ry) + " 0 0 1 " + svg_num(r.x) + "," + svg_num(r.y + r.h - ry) + " Z";
        svg.path(d, bg, border, 1);
        // The opposite sweep flag makes this arc bulge downwards, completing the visible ellipse
        // of the lid. Its lowest point is 20 below the box's top.
        std::string rim = "M" + svg_num(r.x) + "," + svg_num(r.y + ry) + " A" + svg_num(r.w / 2) + "," + svg_num(ry) +
                          " 0 0 0 " + svg_num(r.x + r.w) + "," + svg_num(r.y + ry);
        svg.path(rim, {}, border, 1);
        return;
    }
    if (e.form == C4Form::Queue) {
        double rx = 10;
        // The same cylinder lying on its side: the ends bulge left and right, and the extra arc
        // further down closes the ellipse at the right end.
        std::string d = "M" + svg_num(r.x + rx) + "," + svg_num(r.y) + " L" + svg_num(r.x + r.w - rx) + "," + svg_num(r.y) +
                        " A" + svg_num(rx) + "," + svg_num(r.h / 2) + " 0 0 1 " + svg_num(r.x + r.w - rx) + "," +
                        svg_num(r.y + r.h) + " L" + svg_num(r.x + rx) + "," + svg_num(r.y + r.h) + " A" + svg_num(rx) + "," +
                        svg_num(r.h / 2) + " 0 0 1 " + svg_num(r.x + rx) + "," + svg_num(r.y) + " Z";
        svg.path(d, bg, border, 1);
        std::string rim = "M" + svg_num(r.x + r.w - rx) + "," + svg_num(r.y) + " A" + svg_num(rx) + "," + svg_num(r.h / 2) +
                          " 0 0 0 " + svg_num(r.x + r.w - rx) + "," + svg_num(r.y + r.h);
        svg.path(rim, {}, border, 1);
        return;
    }
    svg.rect(r.x, r.y, r.w, r.h, bg, border, 0.5, 2.5);
}

struct Bounds {
    // Starting from zeros means the origin is always part of the extent; x0 and y0 can only become
    // negative.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    void add(double x, double y, double w, double h) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x + w), y1 = std::max(y1, y + h);
    }
};

}  // namespace

Result<std::string> c4_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_c4(lines);
    if (!parsed) return Error{parsed.error()};
    C4Diagram d = std::move(*parsed);
    const bool dynamic = d.kind == "C4Dynamic";

    TextBox title = d.title.empty() ? TextBox{} : text_box(t, d.title, 18, true);
    // Leaves 20 points between title and diagram; without a title the layout starts at 0.
    const double top = title.h > 0 ? title.h + 20 : 0;
    const C4Placement layout = layout_c4(d, t, top);
    const C4Box& all = layout.all;
    const auto& rects = layout.elements;
    const auto& brects = layout.boundaries;

    // Elements are searched before boundaries, and the first match wins when an alias occurs
    // twice. The pointers refer into `layout`, which stays unchanged until the function ends.
    auto find = [&](const std::string& alias) -> const C4Box* {
        for (std::size_t i = 0; i < d.elements.size(); ++i)
            if (d.elements[i].alias == alias) return &rects[i];
        for (std::size_t i = 0; i < d.boundaries.size(); ++i)
            if (d.boundaries[i].alias == alias) return &brects[i];
        return nullptr;
    };

    struct RelPlace {
        Point a, b;
        Point label_at;
        TextBox label, techn;
    };
    // Runs parallel to d.relations: each pass of the loop adds one entry or leaves the function,
    // so the same index fits both lists later.
    std::vector<RelPlace> rels;
    Bounds bounds;
    // Starts at y 0 instead of all.y to take in the title above the boxes, and uses the title's
    // width if that is larger.
    bounds.add(all.x, 0, std::max(all.w, title.w), all.y + all.h);
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        const C4Relation& r = d.relations[i];
        const C4Box* ra = find(r.from);
        const C4Box* rb = find(r.to);
        if (!ra) return syntax_error(r.line, "unbekannter Name „" + r.from + "“");
        if (!rb) return syntax_error(r.line, "unbekannter Name „" + r.to + "“");
        RelPlace p;
        // Both ends aim at the other box's centre, so the line would join the two centres if
        // extended.
        p.a = border_point(*ra, rb->center());
        p.b = border_point(*rb, ra->center());
        // Dynamic diagrams number their relations in source order: the third one labelled "Sends"
        // becomes "3: Sends".
        std::string text = dynamic ? std::to_string(i + 1) + ": " + r.label : r.label;
        p.label = wrapped_box(t, text, kRelPx, 200);
        if (!r.techn.empty()) p.techn = wrapped_box(t, "[" + r.techn + "]", kRelPx, 200);
        // The midpoint of the visible line, moved by the relation's offset: ends (100, 50) and
        // (300, 150) with offset (0, -20) put the label at (200, 80).
        p.label_at = {(p.a.x + p.b.x) / 2 + r.offset_x, (p.a.y + p.b.y) / 2 + r.offset_y};
        double w = std::max(p.label.w, p.techn.w), h = p.label.h + p.techn.h;
        // A wide or shifted label can reach beyond all boxes, and would be cut off if it were not
        // counted here.
        bounds.add(p.label_at.x - w / 2, p.label_at.y - h / 2, w, h);
        rels.push_back(std::move(p));
    }

    SvgWriter svg;
    svg.theme = &t;
    const std::string& ink = t.text_color;
    const std::string& line = t.line_color;
    if (title.h > 0) svg.text(std::max(all.w, title.w) / 2, title.h / 2 + 5, title.lines, 18, ink, TextAnchor::Middle, true);

    for (std::size_t i = 0; i < d.boundaries.size(); ++i) {
        const C4Boundary& b = d.boundaries[i];
        const C4Box& r = brects[i];
        const C4BoundaryText& bt = layout.boundary_texts[i];
        bool node = b.kind == C4BoundaryKind::Node;
        svg.rect(r.x, r.y, r.w, r.h, b.bg.empty() ? std::string() : b.bg, b.border.empty() ? line : b.border, 1, 2.5,
                 node ? std::string() : "stroke-dasharray:7,7");
        const std::string& text = b.font.empty() ? ink : b.font;
        TextAnchor anchor = b.align == C4Align::Left ? TextAnchor::Start : b.align == C4Align::Right ? TextAnchor::End : TextAnchor::Middle;
        double x = b.align == C4Align::Left ? r.x + 10 : b.align == C4Align::Right ? r.x + r.w - 10 : r.x + r.w / 2;
        // `y` runs down the title block; each text is placed at half its own height, then `y`
        // moves on by that height.
        double y = r.y + boundary_pad / 2;
        svg.text(x, y + bt.label.h / 2, bt.label.lines, label_px, text, anchor, true);
        y += bt.label.h;
        if (bt.type.h > 0) {
            svg.text(x, y + bt.type.h / 2, bt.type.lines, type_px, text, anchor);
            y += bt.type.h;
        }
        if (bt.descr.h > 0) svg.text(x, y + bt.descr.h / 2, bt.descr.lines, type_px, text, anchor);
    }

    for (std::size_t i = 0; i < d.elements.size(); ++i) {
        const C4Element& e = d.elements[i];
        const C4Box& r = rects[i];
        const C4ElementText& st = layout.element_texts[i];
        Colors c = colors_of(e);
        std::string bg = e.bg.empty() ? c.bg : e.bg, border = e.border.empty() ? c.border : e.border;
        // An explicit font colour wins. The default font colour suits the default fill only, so
        // with a custom fill readable_text picks one for that background.
        std::string font = !e.font.empty() ? e.font : e.bg.empty() ? std::string(c.font) : readable_text(bg, c.font);
        draw_shape(svg, r, e, bg, border);
        double cx = r.x + r.w / 2;
        // In a database the text starts 10 + 14 = 24 below the top, clear of the lid that reaches
        // down to 20.
        double y = r.y + shape_pad + (e.form == C4Form::Database ? database_rim : 0);
        svg.text(cx, y + st.type.h / 2, st.type.lines, type_px, font);
        y += st.type.h;
        if (e.shape == C4Shape::Person) {
            draw_person_icon(svg, cx, y, font);
            y += person_icon;
        } else {
            y += 4;
        }
        svg.text(cx, y + st.label.h / 2, st.label.lines, label_px, font, TextAnchor::Middle, true);
        y += st.label.h;
        if (st.techn.h > 0) {
            svg.text(cx, y + st.techn.h / 2, st.techn.lines, techn_px, font);
            y += st.techn.h;
        }
        if (st.descr.h > 0) svg.text(cx, y + 6 + st.descr.h / 2, st.descr.lines, descr_px, font);
    }

    // lines over the shapes, so that one passing a shape is seen to pass it
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        const C4Relation& r = d.relations[i];
        EdgeLook look;
        look.color = r.line_color.empty() ? line : r.line_color;
        // A plain relation has its arrow at `to`, a backward one only at `from`, and one with
        // `both` set at either end unless it is also backward.
        look.end = r.backward ? EndMark::None : EndMark::Arrow;
        look.start = r.backward || r.both ? EndMark::Arrow : EndMark::None;
        draw_edge(svg, {rels[i].a, rels[i].b}, look, t.background);
    }

    // A separate pass after all lines, so that no relation line is drawn across another relation's
    // label.
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        const C4Relation& r = d.relations[i];
        const RelPlace& p = rels[i];
        const std::string& color = r.text_color.empty() ? ink : r.text_color;
        double h = p.label.h + p.techn.h;
        // Centres label and technology together on label_at, matching the area added to the bounds
        // earlier.
        double y = p.label_at.y - h / 2;
        svg.text(p.label_at.x, y + p.label.h / 2, p.label.lines, kRelPx, color);
        if (p.techn.h > 0) svg.text(p.label_at.x, y + p.label.h + p.techn.h / 2, p.techn.lines, kRelPx, color);
    }

    // If the extent runs from x -30 to 470, dx is 50: the leftmost point lands at 20, and the
    // width of 500 + 40 = 540 leaves the same margin on the right.
    double dx = kMargin - bounds.x0, dy = kMargin - bounds.y0;
    shift_body(svg, dx, dy);
    return svg.finish(bounds.x1 - bounds.x0 + 2 * kMargin, bounds.y1 - bounds.y0 + 2 * kMargin);
}

}  // namespace qv
