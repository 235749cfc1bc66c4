/*
 * Computes where each shape and boundary frame of a C4 diagram lies, in two recursive passes over
 * the nesting. The constructor sorts elements and boundaries into levels and measures their texts,
 * which fixes the shape heights. Then measure works from the innermost boundaries outward to get
 * frame sizes, and place walks from the outside in to turn those sizes into coordinates. Both
 * passes break rows and add gaps by the same rules, so a change to one needs the matching change
 * in the other.
 */
#include <algorithm>

#include "editor/mermaid/c4.hpp"
#include "editor/mermaid/text_layout.hpp"

namespace qv {
namespace {

using namespace c4_size;
constexpr double kShapeGapX = 50, kShapeGapY = 60;
constexpr double kBoundaryGap = 30, kBoundaryRowGap = 40;

// Everything directly inside one level, in the order written.
struct Level {
    std::vector<std::size_t> shapes;
    std::vector<std::size_t> boundaries;
};

// Keeps a reference to the diagram, which must outlive this object; run moves the result out, so
// it can be called once.
class C4Layout {
public:
    C4Layout(const C4Diagram& d, const MermaidTheme& t) : d_(d) {
        // One slot more than there are boundaries: slot 0 is the top level, known elsewhere as -1,
        // and boundary 0 has slot 1.
        levels_.resize(d.boundaries.size() + 1);
        for (std::size_t i = 0; i < d.elements.size(); ++i) level(d.elements[i].boundary).shapes.push_back(i);
        for (std::size_t i = 0; i < d.boundaries.size(); ++i) level(d.boundaries[i].parent).boundaries.push_back(i);
        const double text_w = shape_width - 2 * shape_pad;
        for (const auto& e : d.elements) {
            C4ElementText s;
            s.type = text_box(t, c4_type_text(e), type_px);
            s.label = wrapped_box(t, e.label, label_px, text_w, true);
            if (!e.techn.empty()) s.techn = wrapped_box(t, "[" + e.techn + "]", techn_px, text_w);
            if (!e.descr.empty()) s.descr = wrapped_box(t, e.descr, descr_px, text_w);
            // Adds up the parts from top to bottom; the extra 6 above the description is spent
            // only when there is one.
            s.h = shape_pad + s.type.h + (e.shape == C4Shape::Person ? person_icon : 4) + s.label.h + s.techn.h +
                  (s.descr.h > 0 ? s.descr.h + 6 : 0) + shape_pad;
            if (e.form == C4Form::Database) s.h += database_rim + 6;
            s.h = std::max(s.h, 80.0);
            out_.element_texts.push_back(std::move(s));
        }
        for (const auto& b : d.boundaries) {
            C4BoundaryText bt;
            bt.label = text_box(t, b.label, label_px, true);
            if (!b.type.empty()) bt.type = text_box(t, "[" + b.type + "]", type_px);
            if (!b.descr.empty()) bt.descr = wrapped_box(t, b.descr, type_px, 400);
            bt.h = bt.label.h + bt.type.h + bt.descr.h + 8;
            out_.boundary_texts.push_back(std::move(bt));
        }
        // Sized before run, because measure holds references into boundaries while it recurses,
        // and growing the vector then would invalidate them.
        out_.elements.resize(d.elements.size());
        out_.boundaries.resize(d.boundaries.size());
    }

    C4Placement run(double top) {
        C4Box all{0, top, 0, 0};
        // Must come before place, which reads the stored frame sizes. It sets only w and h, so the
        // y of `all` stays at `top`.
        measure(-1, all);
        place(-1, 0, top);
        out_.all = all;
        return std::move(out_);
    }

private:
    Level& level(int b) { return levels_[static_cast<std::size_t>(b + 1)]; }

    double frame_top(int b) const { return b < 0 ? 0 : boundary_pad / 2 + out_.boundary_texts[b].h; }
    double frame_pad(int b) const { return b < 0 ? 0 : boundary_pad; }

    // The size of level `b` into `size` (its w and h), its boundaries' sizes on the way.
    void measure(int b, C4Box& size) {
        Level& l = level(b);
        const std::size_t per_row = static_cast<std::size_t>(d_.shapes_in_row);
        const std::size_t bper_row = static_cast<std::size_t>(d_.boundaries_in_row);
        double content_w = 0, content_h = 0;
        // The last row takes what is left over. per_row must be at least 1, or i would not
        // advance.
        for (std::size_t i = 0; i < l.shapes.size(); i += per_row) {
            std::size_t n = std::min(per_row, l.shapes.size() - i);
            double row_h = 0;
            for (std::size_t k = 0; k < n; ++k) row_h = std::max(row_h, out_.element_texts[l.shapes[i + k]].h);
            // Gaps lie between shapes only: three in a row need three widths plus 2 * 50 = 100.
            content_w = std::max(content_w, static_cast<double>(n) * shape_width + static_cast<double>(n - 1) * kShapeGapX);
            content_h += (content_h > 0 ? kShapeGapY : 0) + row_h;
        }
        // Nested frames are sized first, since the rows below add up their widths and heights.
        for (std::size_t bi : l.boundaries) measure(static_cast<int>(bi), out_.boundaries[bi]);
        for (std::size_t i = 0; i < l.boundaries.size(); i += bper_row) {
            std::size_t n = std::min(bper_row, l.boundaries.size() - i);
            double row_w = 0, row_h = 0;
            for (std::size_t k = 0; k < n; ++k) {
                const C4Box& s = out_.boundaries[l.boundaries[i + k]];
                row_w += (k > 0 ? kBoundaryGap : 0) + s.w;
                row_h = std::max(row_h, s.h);
            }
            content_w = std::max(content_w, row_w);
            content_h += (content_h > 0 ? kBoundaryRowGap : 0) + row_h;
        }
        if (b < 0) {
            size.w = content_w;
            size.h = content_h;
            return;
        }
        const C4BoundaryText& bt = out_.boundary_texts[b];
        // A long label or description can widen the frame beyond its contents, and even an empty
        // boundary gets 120.
        size.w = std::max(std::max(content_w, std::max({bt.label.w, bt.type.w, bt.descr.w})) + 2 * frame_pad(b), 120.0);
        size.h = frame_top(b) + content_h + frame_pad(b) + 4;
    }

    void place(int b, double x, double y) {
        Level& l = level(b);
        if (b >= 0) {
            out_.boundaries[b].x = x;
            out_.boundaries[b].y = y;
        }
        const std::size_t per_row = static_cast<std::size_t>(d_.shapes_in_row);
        const std::size_t bper_row = static_cast<std::size_t>(d_.boundaries_in_row);
        // The content starts inside the frame, below its texts; at the top level both offsets are
        // 0.
        double cx = x + frame_pad(b), cy = y + frame_top(b);
        for (std::size_t i = 0; i < l.shapes.size(); i += per_row) {
            std::size_t n = std::min(per_row, l.shapes.size() - i);
            double row_h = 0;
            for (std::size_t k = 0; k < n; ++k) {
                std::size_t s = l.shapes[i + k];
                double h = out_.element_texts[s].h;
                out_.elements[s] = {cx + static_cast<double>(k) * (shape_width + kShapeGapX), cy, shape_width, h};
                row_h = std::max(row_h, h);
            }
            // With 5 shapes and 4 per row, the first row is followed by 60 (4 < 5) and the second
            // by 40 (8 < 5 fails), the gap measure puts before the first boundary row.
            cy += row_h + (i + per_row < l.shapes.size() ? kShapeGapY : kBoundaryRowGap);
        }
        for (std::size_t i = 0; i < l.boundaries.size(); i += bper_row) {
            std::size_t n = std::min(bper_row, l.boundaries.size() - i);
            double bx = cx, row_h = 0;
            for (std::size_t k = 0; k < n; ++k) {
                std::size_t bi = l.boundaries[i + k];
                place(static_cast<int>(bi), bx, cy);
                // Frames in a row advance by their own measured widths, unlike shapes, which share
                // one width.
                bx += out_.boundaries[bi].w + kBoundaryGap;
                row_h = std::max(row_h, out_.boundaries[bi].h);
            }
            cy += row_h + kBoundaryRowGap;
        }
    }

    const C4Diagram& d_;
    std::vector<Level> levels_;
    C4Placement out_;
};

}  // namespace

C4Placement layout_c4(const C4Diagram& d, const MermaidTheme& theme, double top) { return C4Layout(d, theme).run(top); }

std::string c4_type_text(const C4Element& e) {
    // Indexed by the value of C4Shape, so the order here must match the enum. An external system
    // database gives "<<external_system_db>>".
    static const char* shapes[] = {"person", "system", "container", "component"};
    std::string s = std::string(e.external ? "external_" : "") + shapes[static_cast<int>(e.shape)];
    if (e.form == C4Form::Database) s += "_db";
    if (e.form == C4Form::Queue) s += "_queue";
    return "<<" + s + ">>";
}

}  // namespace qv
