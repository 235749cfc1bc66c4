#include <algorithm>
#include <cmath>

#include "editor/mermaid/c4.hpp"
#include "editor/mermaid/colors.hpp"
#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kShapeW = 216;
constexpr double kShapePad = 10;
constexpr double kShapeGapX = 50, kShapeGapY = 60;
constexpr double kBoundaryPad = 20, kBoundaryGap = 30;
constexpr double kTypePx = 12, kLabelPx = 16, kTechnPx = 12, kDescrPx = 14, kRelPx = 12;
constexpr double kPersonIcon = 48;
constexpr double kMargin = 20;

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
    return {"#1168BD", "#3C7FC0", "#FFFFFF"};
}

std::string type_text(const C4Element& e) {
    static const char* shapes[] = {"person", "system", "container", "component"};
    std::string s = std::string(e.external ? "external_" : "") + shapes[static_cast<int>(e.shape)];
    if (e.form == C4Form::Database) s += "_db";
    if (e.form == C4Form::Queue) s += "_queue";
    return "<<" + s + ">>";
}

struct ShapeText {
    TextBox type, label, techn, descr;
    double h = 0;
};

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    Point center() const { return {x + w / 2, y + h / 2}; }
};

struct BoundaryText {
    TextBox label, type, descr;
    double h = 0;
};

// Everything inside one boundary (or the whole diagram for -1), in the order written.
struct Group {
    std::vector<std::size_t> shapes;
    std::vector<std::size_t> boundaries;
};

class C4Layout {
public:
    C4Layout(const C4Diagram& d, const MermaidTheme& t) : d_(d) {
        groups_.resize(d.boundaries.size() + 1);
        for (std::size_t i = 0; i < d.elements.size(); ++i) group(d.elements[i].boundary).shapes.push_back(i);
        for (std::size_t i = 0; i < d.boundaries.size(); ++i) group(d.boundaries[i].parent).boundaries.push_back(i);
        const double text_w = kShapeW - 2 * kShapePad;
        for (const auto& e : d.elements) {
            ShapeText s;
            s.type = text_box(t, type_text(e), kTypePx);
            s.label = wrapped_box(t, e.label, kLabelPx, text_w, true);
            if (!e.techn.empty()) s.techn = wrapped_box(t, "[" + e.techn + "]", kTechnPx, text_w);
            if (!e.descr.empty()) s.descr = wrapped_box(t, e.descr, kDescrPx, text_w);
            s.h = kShapePad + s.type.h + (e.shape == C4Shape::Person ? kPersonIcon : 4) + s.label.h + s.techn.h +
                  (s.descr.h > 0 ? s.descr.h + 6 : 0) + kShapePad;
            if (e.form == C4Form::Database) s.h += 20;
            s.h = std::max(s.h, 80.0);
            texts_.push_back(std::move(s));
        }
        for (const auto& b : d.boundaries) {
            BoundaryText bt;
            bt.label = text_box(t, b.label, kLabelPx, true);
            if (!b.type.empty()) bt.type = text_box(t, "[" + b.type + "]", kTypePx);
            if (!b.descr.empty()) bt.descr = wrapped_box(t, b.descr, kTypePx, 400);
            bt.h = bt.label.h + bt.type.h + bt.descr.h + 8;
            btexts_.push_back(std::move(bt));
        }
        shape_rects_.resize(d.elements.size());
        boundary_rects_.resize(d.boundaries.size());
        sizes_.resize(d.boundaries.size());
    }

    // Places everything; gives the size of the top level.
    Rect run(double x, double y) {
        double w = 0, h = 0;
        measure(-1, w, h);
        place(-1, x, y);
        return {x, y, w, h};
    }

    const std::vector<Rect>& shapes() const { return shape_rects_; }
    const std::vector<Rect>& boundaries() const { return boundary_rects_; }
    const std::vector<ShapeText>& texts() const { return texts_; }
    const std::vector<BoundaryText>& boundary_texts() const { return btexts_; }

private:
    Group& group(int b) { return groups_[static_cast<std::size_t>(b + 1)]; }

    double frame_top(int b) const { return b < 0 ? 0 : kBoundaryPad / 2 + btexts_[b].h; }
    double frame_pad(int b) const { return b < 0 ? 0 : kBoundaryPad; }

    // Rows of shapes, then rows of boundaries; sizes are kept for `place`.
    void measure(int b, double& w, double& h) {
        Group& g = group(b);
        const std::size_t per_row = static_cast<std::size_t>(d_.shapes_in_row);
        const std::size_t bper_row = static_cast<std::size_t>(d_.boundaries_in_row);
        double content_w = 0, content_h = 0;
        for (std::size_t i = 0; i < g.shapes.size(); i += per_row) {
            std::size_t n = std::min(per_row, g.shapes.size() - i);
            double row_h = 0;
            for (std::size_t k = 0; k < n; ++k) row_h = std::max(row_h, texts_[g.shapes[i + k]].h);
            content_w = std::max(content_w, static_cast<double>(n) * kShapeW + static_cast<double>(n - 1) * kShapeGapX);
            content_h += (content_h > 0 ? kShapeGapY : 0) + row_h;
        }
        for (std::size_t bi : g.boundaries) measure(static_cast<int>(bi), sizes_[bi].first, sizes_[bi].second);
        for (std::size_t i = 0; i < g.boundaries.size(); i += bper_row) {
            std::size_t n = std::min(bper_row, g.boundaries.size() - i);
            double row_w = 0, row_h = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const auto& s = sizes_[g.boundaries[i + k]];
                row_w += (k > 0 ? kBoundaryGap : 0) + s.first;
                row_h = std::max(row_h, s.second);
            }
            content_w = std::max(content_w, row_w);
            content_h += (content_h > 0 ? kBoundaryGap + 10 : 0) + row_h;
        }
        if (b >= 0) {
            const BoundaryText& bt = btexts_[b];
            double title_w = std::max({bt.label.w, bt.type.w, bt.descr.w});
            w = std::max(content_w, title_w) + 2 * frame_pad(b);
            h = frame_top(b) + content_h + frame_pad(b) + 4;
            w = std::max(w, 120.0);
        } else {
            w = content_w;
            h = content_h;
        }
    }

    void place(int b, double x, double y) {
        Group& g = group(b);
        if (b >= 0) boundary_rects_[b] = {x, y, sizes_[b].first, sizes_[b].second};
        const std::size_t per_row = static_cast<std::size_t>(d_.shapes_in_row);
        const std::size_t bper_row = static_cast<std::size_t>(d_.boundaries_in_row);
        double cx = x + frame_pad(b), cy = y + frame_top(b);
        for (std::size_t i = 0; i < g.shapes.size(); i += per_row) {
            std::size_t n = std::min(per_row, g.shapes.size() - i);
            double row_h = 0;
            for (std::size_t k = 0; k < n; ++k) {
                std::size_t s = g.shapes[i + k];
                shape_rects_[s] = {cx + static_cast<double>(k) * (kShapeW + kShapeGapX), cy, kShapeW, texts_[s].h};
                row_h = std::max(row_h, texts_[s].h);
            }
            cy += row_h + kShapeGapY;
        }
        if (!g.shapes.empty() && !g.boundaries.empty()) cy += kBoundaryGap + 10 - kShapeGapY;
        else if (!g.shapes.empty()) cy -= kShapeGapY;
        for (std::size_t i = 0; i < g.boundaries.size(); i += bper_row) {
            std::size_t n = std::min(bper_row, g.boundaries.size() - i);
            double bx = cx, row_h = 0;
            for (std::size_t k = 0; k < n; ++k) {
                std::size_t bi = g.boundaries[i + k];
                place(static_cast<int>(bi), bx, cy);
                bx += sizes_[bi].first + kBoundaryGap;
                row_h = std::max(row_h, sizes_[bi].second);
            }
            cy += row_h + kBoundaryGap + 10;
        }
    }

    const C4Diagram& d_;
    std::vector<Group> groups_;
    std::vector<ShapeText> texts_;
    std::vector<BoundaryText> btexts_;
    std::vector<Rect> shape_rects_, boundary_rects_;
    std::vector<std::pair<double, double>> sizes_;  // of the boundaries
};

// Where the line from the centre of `r` towards `p` leaves `r`.
Point border_point(const Rect& r, Point p) {
    Point c = r.center();
    double dx = p.x - c.x, dy = p.y - c.y;
    if (std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9) return c;
    double sx = std::fabs(dx) > 1e-9 ? (r.w / 2) / std::fabs(dx) : 1e18;
    double sy = std::fabs(dy) > 1e-9 ? (r.h / 2) / std::fabs(dy) : 1e18;
    double s = std::min({sx, sy, 1.0});
    return {c.x + dx * s, c.y + dy * s};
}

void draw_person_icon(SvgWriter& svg, double cx, double top, const std::string& color) {
    svg.circle(cx, top + 12, 10, color, {}, 0, "fill-opacity:0.9");
    std::string d = "M" + svg_num(cx - 20) + "," + svg_num(top + 44) + " L" + svg_num(cx - 20) + "," + svg_num(top + 36) +
                    " Q" + svg_num(cx - 20) + "," + svg_num(top + 24) + " " + svg_num(cx - 8) + "," + svg_num(top + 24) +
                    " L" + svg_num(cx + 8) + "," + svg_num(top + 24) + " Q" + svg_num(cx + 20) + "," + svg_num(top + 24) +
                    " " + svg_num(cx + 20) + "," + svg_num(top + 36) + " L" + svg_num(cx + 20) + "," + svg_num(top + 44) + " Z";
    svg.path(d, color, {}, 0, {}, "fill-opacity:0.9");
}

void draw_shape(SvgWriter& svg, const Rect& r, const C4Element& e, const std::string& bg, const std::string& border) {
    if (e.form == C4Form::Database) {
        double ry = 10;
        std::string d = "M" + svg_num(r.x) + "," + svg_num(r.y + ry) + " A" + svg_num(r.w / 2) + "," + svg_num(ry) + " 0 0 1 " +
                        svg_num(r.x + r.w) + "," + svg_num(r.y + ry) + " L" + svg_num(r.x + r.w) + "," + svg_num(r.y + r.h - ry) +
                        " A" + svg_num(r.w / 2) + "," + svg_num(ry) + " 0 0 1 " + svg_num(r.x) + "," + svg_num(r.y + r.h - ry) + " Z";
        svg.path(d, bg, border, 1);
        std::string rim = "M" + svg_num(r.x) + "," + svg_num(r.y + ry) + " A" + svg_num(r.w / 2) + "," + svg_num(ry) +
                          " 0 0 0 " + svg_num(r.x + r.w) + "," + svg_num(r.y + ry);
        svg.path(rim, {}, border, 1);
        return;
    }
    if (e.form == C4Form::Queue) {
        double rx = 10;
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
    const double top = title.h > 0 ? title.h + 20 : 0;
    C4Layout layout(d, t);
    Rect all = layout.run(0, top);
    const auto& rects = layout.shapes();
    const auto& brects = layout.boundaries();

    auto find = [&](const std::string& alias) -> const Rect* {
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
    std::vector<RelPlace> rels;
    Bounds bounds;
    bounds.add(all.x, 0, std::max(all.w, title.w), all.y + all.h);
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        const C4Relation& r = d.relations[i];
        const Rect* ra = find(r.from);
        const Rect* rb = find(r.to);
        if (!ra) return syntax_error(r.line, "unbekannter Name „" + r.from + "“");
        if (!rb) return syntax_error(r.line, "unbekannter Name „" + r.to + "“");
        RelPlace p;
        p.a = border_point(*ra, rb->center());
        p.b = border_point(*rb, ra->center());
        std::string text = dynamic ? std::to_string(i + 1) + ": " + r.label : r.label;
        p.label = wrapped_box(t, text, kRelPx, 200);
        if (!r.techn.empty()) p.techn = wrapped_box(t, "[" + r.techn + "]", kRelPx, 200);
        p.label_at = {(p.a.x + p.b.x) / 2 + r.offset_x, (p.a.y + p.b.y) / 2 + r.offset_y};
        double w = std::max(p.label.w, p.techn.w), h = p.label.h + p.techn.h;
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
        const Rect& r = brects[i];
        const BoundaryText& bt = layout.boundary_texts()[i];
        bool node = b.kind == C4BoundaryKind::Node;
        svg.rect(r.x, r.y, r.w, r.h, b.bg.empty() ? std::string() : b.bg, b.border.empty() ? line : b.border, 1, 2.5,
                 node ? std::string() : "stroke-dasharray:7,7");
        const std::string& text = b.font.empty() ? ink : b.font;
        TextAnchor anchor = b.align == C4Align::Left ? TextAnchor::Start : b.align == C4Align::Right ? TextAnchor::End : TextAnchor::Middle;
        double x = b.align == C4Align::Left ? r.x + 10 : b.align == C4Align::Right ? r.x + r.w - 10 : r.x + r.w / 2;
        double y = r.y + kBoundaryPad / 2;
        svg.text(x, y + bt.label.h / 2, bt.label.lines, kLabelPx, text, anchor, true);
        y += bt.label.h;
        if (bt.type.h > 0) {
            svg.text(x, y + bt.type.h / 2, bt.type.lines, kTypePx, text, anchor);
            y += bt.type.h;
        }
        if (bt.descr.h > 0) svg.text(x, y + bt.descr.h / 2, bt.descr.lines, kTypePx, text, anchor);
    }

    for (std::size_t i = 0; i < d.elements.size(); ++i) {
        const C4Element& e = d.elements[i];
        const Rect& r = rects[i];
        const ShapeText& st = layout.texts()[i];
        Colors c = colors_of(e);
        std::string bg = e.bg.empty() ? c.bg : e.bg, border = e.border.empty() ? c.border : e.border;
        std::string font = !e.font.empty() ? e.font : e.bg.empty() ? std::string(c.font) : readable_text(bg, c.font);
        draw_shape(svg, r, e, bg, border);
        double cx = r.x + r.w / 2;
        double y = r.y + kShapePad + (e.form == C4Form::Database ? 14 : 0);
        svg.text(cx, y + st.type.h / 2, st.type.lines, kTypePx, font);
        y += st.type.h;
        if (e.shape == C4Shape::Person) {
            draw_person_icon(svg, cx, y, font);
            y += kPersonIcon;
        } else {
            y += 4;
        }
        svg.text(cx, y + st.label.h / 2, st.label.lines, kLabelPx, font, TextAnchor::Middle, true);
        y += st.label.h;
        if (st.techn.h > 0) {
            svg.text(cx, y + st.techn.h / 2, st.techn.lines, kTechnPx, font);
            y += st.techn.h;
        }
        if (st.descr.h > 0) svg.text(cx, y + 6 + st.descr.h / 2, st.descr.lines, kDescrPx, font);
    }

    // lines over the shapes, so that one passing a shape is seen to pass it
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        const C4Relation& r = d.relations[i];
        EdgeLook look;
        look.color = r.line_color.empty() ? line : r.line_color;
        look.end = r.backward ? EndMark::None : EndMark::Arrow;
        look.start = r.backward || r.both ? EndMark::Arrow : EndMark::None;
        draw_edge(svg, {rels[i].a, rels[i].b}, look, t.background);
    }

    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        const C4Relation& r = d.relations[i];
        const RelPlace& p = rels[i];
        const std::string& color = r.text_color.empty() ? ink : r.text_color;
        double h = p.label.h + p.techn.h;
        double y = p.label_at.y - h / 2;
        svg.text(p.label_at.x, y + p.label.h / 2, p.label.lines, kRelPx, color);
        if (p.techn.h > 0) svg.text(p.label_at.x, y + p.label.h + p.techn.h / 2, p.techn.lines, kRelPx, color);
    }

    double dx = kMargin - bounds.x0, dy = kMargin - bounds.y0;
    svg.body = "<g transform=\"translate(" + svg_num(dx) + " " + svg_num(dy) + ")\">\n" + svg.body + "</g>\n";
    return svg.finish(bounds.x1 - bounds.x0 + 2 * kMargin, bounds.y1 - bounds.y0 + 2 * kMargin);
}

}  // namespace qv
