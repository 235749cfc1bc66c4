/*
 * Turns a flowchart node into geometry and SVG. A node is first sized around its measured label,
 * then given one of a few simpler outlines for the graph layout, and finally drawn into the box it
 * was placed in. Sizing and drawing agree only through matching numbers: wave height, stack
 * offset, slant, cap and lid depths appear on both sides, so a change to one usually needs the
 * same change in the other. Drawing also works out where the label's centre goes, since many
 * outlines leave their free area off the middle of the box.
 */
#include "editor/mermaid/flowchart_shapes.hpp"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

constexpr double kWave = 8;       // the wavy edge of documents and paper tape
constexpr double kStack = 6;      // offset of stacked documents and processes
constexpr double kPicture = 48;   // icons and images without a given size
constexpr double kLabelGap = 4;   // between a picture and its label

// A path text built step by step.
struct PathText {
    // The path text so far. The command methods append to it and return the object, so an outline
    // reads as one chain; a path has to begin with M.
    std::string d;
    PathText& M(double x, double y) { return add('M', {x, y}); }
    PathText& L(double x, double y) { return add('L', {x, y}); }
    PathText& Q(double x1, double y1, double x, double y) { return add('Q', {x1, y1, x, y}); }
    PathText& C(double x1, double y1, double x2, double y2, double x, double y) {
        return add('C', {x1, y1, x2, y2, x, y});
    }
    // Written out by hand rather than through add, because the two flags are 0 or 1 and not
    // coordinates. The ellipse is never rotated. With y pointing down, sweep true runs clockwise
    // on screen: from a left point to a right one it passes over the top, and with sweep false
    // under the bottom.
    PathText& A(double rx, double ry, bool large, bool sweep, double x, double y) {
        d += " A" + svg_num(rx) + "," + svg_num(ry) + " 0 " + (large ? "1 " : "0 ") + (sweep ? "1 " : "0 ") +
             svg_num(x) + "," + svg_num(y);
        return *this;
    }
    PathText& Z() {
        d += " Z";
        return *this;
    }
    // Joins the numbers of one command with commas and separates commands with a space, so M(1,
    // 2).L(3, 4) becomes "M1,2 L3,4".
    PathText& add(char cmd, std::initializer_list<double> v) {
        if (!d.empty()) d += ' ';
        d += cmd;
        bool first = true;
        for (double x : v) {
            if (!first) d += ',';
            d += svg_num(x);
            first = false;
        }
        return *this;
    }
};

// Marks for which draw_flow_shape returns no label position. flow_node_size gives these same
// shapes fixed sizes that ignore the label, so a shape added here needs a fixed size there too.
bool shows_no_label(NodeShape s) {
    switch (s) {
        case NodeShape::SmallCircle:
        case NodeShape::FramedCircle:
        case NodeShape::FilledCircle:
        case NodeShape::ForkBar:
        case NodeShape::Bolt:
        case NodeShape::CrossedCircle: return true;
        default: return false;
    }
}

// The picture's size of an icon or image node.
void picture_size(const FlowNode& n, double& w, double& h) {
    // A missing height falls back to the width and then to the default. Only an image keeps a
    // width of its own; otherwise the picture is square on its height. An image with just a width
    // of 120 becomes 120 by 120.
    h = n.picture_h > 0 ? n.picture_h : (n.picture_w > 0 ? n.picture_w : kPicture);
    w = n.shape == NodeShape::Image && n.picture_w > 0 ? n.picture_w : h;
    // Icons are square and no smaller than the default: a given height of 30 gives 48 by 48, and a
    // width given beside a height is ignored.
    if (n.shape == NodeShape::Icon) h = w = std::max(h, kPicture);
}

// A single empty line counts as no text, so a picture or hourglass without a label reserves no gap
// or line height for it.
bool has_text(const TextBox& m) { return !(m.lines.empty() || (m.lines.size() == 1 && m.lines[0].empty())); }

}  // namespace

// Shapes without a counterpart among the layout outlines, such as stadiums, cylinders and
// triangles, are laid out as their bounding box.
LayoutShape flow_layout_shape(NodeShape s) {
    switch (s) {
        case NodeShape::Diamond: return LayoutShape::Diamond;
        case NodeShape::Circle:
        case NodeShape::DoubleCircle:
        case NodeShape::SmallCircle:
        case NodeShape::FramedCircle:
        case NodeShape::FilledCircle:
        case NodeShape::CrossedCircle: return LayoutShape::Circle;
        case NodeShape::Hexagon: return LayoutShape::Hexagon;
        case NodeShape::Parallelogram:
        case NodeShape::ParallelogramAlt: return LayoutShape::Parallelogram;
        case NodeShape::Trapezoid: return LayoutShape::Trapezium;
        case NodeShape::TrapezoidAlt: return LayoutShape::InvTrapezium;
        default: return LayoutShape::Box;
    }
}

void flow_node_size(const FlowNode& n, const TextBox& m, RankDir dir, double& w, double& h) {
    // Matters only to the fork bar, which stands across the direction of flow.
    bool across = dir == RankDir::LR || dir == RankDir::RL;
    switch (n.shape) {
        // A label corner lies inside a diamond when its horizontal and vertical distances from the
        // centre add up to no more than half the side. A 60 by 20 label gives a side of 110: its
        // corner is at 30 + 10 = 40, within 55.
        case NodeShape::Diamond: w = h = m.w + m.h + 30; break;
        case NodeShape::Circle: w = h = std::max(m.w, m.h) + 16; break;
        // Ten more than a plain circle, because the inner ring is drawn 5 inside the outer one;
        // the inner ring thus has the size a plain circle would have.
        case NodeShape::DoubleCircle: w = h = std::max(m.w, m.h) + 26; break;
        // The height comes first because the two round ends have radius h / 2 and together take h
        // of the width. An 80 by 20 label gives 130 by 50, with a straight part of 80.
        case NodeShape::Stadium: h = m.h + 30; w = m.w + h; break;
        case NodeShape::Cylinder:
        // The extra 16 is the full height of the lid's ellipse, which is drawn with a vertical
        // radius of 8.
        case NodeShape::LinedCylinder: w = m.w + 40; h = m.h + 30 + 16; break;
        case NodeShape::Hexagon:
        case NodeShape::Parallelogram:
        case NodeShape::ParallelogramAlt:
        case NodeShape::Trapezoid:
        // The slanted sides take up to h / 2 at each end, so the extra h keeps m.w + 40 clear over
        // the full height. A 60 by 20 label gives h = 50 and w = 150, of which 100 stays clear.
        case NodeShape::TrapezoidAlt: h = m.h + 30; w = m.w + 40 + h; break;
        case NodeShape::Subroutine: w = m.w + 76; h = m.h + 30; break;
        // The added h / 2 is the depth of the notch cut into the left side.
        case NodeShape::Asymmetric: h = m.h + 30; w = m.w + 60 + h / 2; break;
        case NodeShape::Text: w = m.w + 16; h = m.h + 12; break;
        case NodeShape::SmallCircle:
        case NodeShape::FramedCircle:
        case NodeShape::FilledCircle: w = h = 14; break;
        case NodeShape::CrossedCircle: w = h = 60; break;
        case NodeShape::ForkBar:
            w = across ? 10 : 70;
            h = across ? 70 : 10;
            break;
        case NodeShape::Bolt: w = 36; h = 70; break;
        case NodeShape::Hourglass:
            // The figure is a fixed 50 by 50 with the label underneath; draw_flow_shape uses the
            // same 50.
            w = std::max(50.0, m.w);
            h = 50 + (has_text(m) ? kLabelGap + m.h : 0);
            break;
        case NodeShape::BraceLeft:
        case NodeShape::BraceRight: w = m.w + 36; h = m.h + 20; break;
        case NodeShape::Braces: w = m.w + 56; h = m.h + 20; break;
        case NodeShape::Document:
        case NodeShape::LinedDocument:
        case NodeShape::TaggedDocument: w = m.w + 50; h = m.h + 30 + 2 * kWave; break;
        // Three copies are drawn, each one kStack further along than the last, so the stack needs
        // two offsets more in both directions than a single document.
        case NodeShape::Documents: w = m.w + 50 + 2 * kStack; h = m.h + 30 + 2 * kWave + 2 * kStack; break;
        case NodeShape::Processes: w = m.w + 60 + 2 * kStack; h = m.h + 30 + 2 * kStack; break;
        case NodeShape::Flag: w = m.w + 50; h = m.h + 30 + 2 * kWave; break;
        // Each curved end takes up to h / 4 of the width, together h / 2.
        case NodeShape::HorizontalCylinder: h = m.h + 30; w = m.w + 40 + h / 2; break;
        case NodeShape::Delay:
        case NodeShape::CurvedTrapezoid:
        case NodeShape::BowRect: h = m.h + 30; w = m.w + 40 + h / 2; break;
        case NodeShape::DividedRect:
        case NodeShape::WindowPane:
        case NodeShape::SlopedRect: w = m.w + 60; h = m.h + 30 + 12; break;
        case NodeShape::Triangle:
        // The label sits near the wide side, where there is room. A 60 by 20 label gives 160 by
        // 110; its narrow edge is 80 from the apex, where the triangle is about 116 wide.
        case NodeShape::FlippedTriangle: w = 2 * m.w + 40; h = m.w + m.h + 30; break;
        case NodeShape::Icon:
        case NodeShape::Image: {
            double pw = 0, ph = 0;
            // The same call as in drawing, so the reserved space matches the frame drawn. The
            // label adds height below or above the picture and may make the node wider than the
            // picture.
            picture_size(n, pw, ph);
            w = std::max(pw, has_text(m) ? m.w : 0.0);
            h = ph + (has_text(m) ? kLabelGap + m.h : 0);
            break;
        }
        // Plain frames, and those whose decoration fits into this padding, such as the lined,
        // notched and tagged rectangles.
        default: w = m.w + 60; h = m.h + 30; break;
    }
}

std::optional<Point> draw_flow_shape(SvgWriter& svg, const MermaidTheme& t, const FlowNode& n, const NodePlace& p,
                                     const TextBox& m, const std::string& style) {
    // A place is given by its centre, while most outlines are built from the top left corner.
    const double x = p.cx - p.width / 2, y = p.cy - p.height / 2, w = p.width, h = p.height;
    const double cx = p.cx, cy = p.cy;
    auto poly = [&](std::vector<Point> pts) {
        std::string s;
        for (auto& q : pts) s += svg_num(q.x) + "," + svg_num(q.y) + " ";
        svg.element("polygon", {{"points", s}, {"style", style}});
    };
    auto rect = [&](double rx, double bx, double by, double bw, double bh) {
        svg.element("rect", {{"x", svg_num(bx)}, {"y", svg_num(by)}, {"width", svg_num(bw)}, {"height", svg_num(bh)},
                             {"rx", rx > 0 ? svg_num(rx) : std::string()}, {"style", style}});
    };
    auto box = [&](double rx) { rect(rx, x, y, w, h); };
    // Takes its style as an argument, since some strokes must be drawn with the unfilled style
    // below.
    auto path = [&](const PathText& d, const std::string& st) { svg.element("path", {{"d", d.d}, {"style", st}}); };
    auto line = [&](double x1, double y1, double x2, double y2) {
        svg.element("line", {{"x1", svg_num(x1)}, {"y1", svg_num(y1)}, {"x2", svg_num(x2)}, {"y2", svg_num(y2)},
                             {"style", style}});
    };
    auto circle = [&](double r, const std::string& st) {
        svg.element("circle", {{"cx", svg_num(cx)}, {"cy", svg_num(cy)}, {"r", svg_num(r)}, {"style", st}});
    };
    // a document's outline in the box (bx, by, bw, bh): straight top, wavy bottom
    auto document = [&](double bx, double by, double bw, double bh) {
        // The wave swings about a line kWave above the bottom. Its control points lie 16 above and
        // below that line, but the curve itself moves only about 4.6 away from it, so it stays
        // within the box.
        double b = by + bh - kWave;
        PathText d;
        d.M(bx, by).L(bx + bw, by).L(bx + bw, b).C(bx + bw * 0.7, b - 2 * kWave, bx + bw * 0.3, b + 2 * kWave, bx, b).Z();
        path(d, style);
    };
    // the line colour as a fill, for the filled marks
    const std::string solid = "fill:" + t.line_color + ";stroke:" + t.line_color + ";stroke-width:1";
    // In CSS the later declaration wins, so this keeps the node's stroke but drops its fill. SVG
    // fills open paths as well, and a single arc drawn with the plain style would paint over part
    // of the shape.
    const std::string open = style + ";fill:none";
    // Starts at the middle of the box; the cases below move it to the middle of the area their
    // decoration leaves free.
    Point label{cx, cy};

    switch (n.shape) {
        case NodeShape::Rect: box(0); break;
        case NodeShape::Round: box(5); break;
        // Corners of radius h / 2 turn both ends into half circles, since SVG takes the vertical
        // radius from the horizontal one when only that is given.
        case NodeShape::Stadium: box(h / 2); break;
        case NodeShape::Subroutine:
            box(0);
            line(x + 8, y, x + 8, y + h);
            line(x + w - 8, y, x + w - 8, y + h);
            break;
        case NodeShape::Cylinder:
        case NodeShape::LinedCylinder: {
            double ry = 8, rx = w / 2;
            PathText d;
            // The first arc is the front rim of the lid, left to right through the bottom; the
            // second returns over the top. The path then goes down the left side, along the bottom
            // curve and up the right side.
            d.M(x, y + ry).A(rx, ry, false, false, x + w, y + ry).A(rx, ry, false, false, x, y + ry)
                .L(x, y + h - ry).A(rx, ry, false, false, x + w, y + h - ry).L(x + w, y + ry);
            path(d, style);
            if (n.shape == NodeShape::LinedCylinder) {
                PathText l;
                l.M(x, y + 2 * ry).A(rx, ry, false, false, x + w, y + 2 * ry);
                path(l, open);
            }
            // The lid takes 16 at the top and the bottom curve 8, so the middle of the body lies
            // (16 - 8) / 2 = 4 below the centre.
            label.y += ry / 2;
            break;
        }
        case NodeShape::HorizontalCylinder: {
            // The bound w / 4 keeps the two curved ends from meeting when the box is narrow.
            double ry = h / 2, rx = std::min(h / 4, w / 4);
            PathText d;
            d.M(x + rx, y).L(x + w - rx, y).A(rx, ry, false, true, x + w - rx, y + h).L(x + rx, y + h)
                .A(rx, ry, false, true, x + rx, y).Z();
            path(d, style);
            PathText cap;
            // The outline already has the outer half of the right end; this adds the inner half,
            // bulging to the left, to complete the ellipse. It reaches 2 * rx into the box, hence
            // the label's shift to the left.
            cap.M(x + w - rx, y).A(rx, ry, false, false, x + w - rx, y + h);
            path(cap, open);
            label.x -= rx / 2;
            break;
        }
        case NodeShape::Circle: circle(w / 2, style); break;
        case NodeShape::DoubleCircle:
            circle(w / 2, style);
            circle(w / 2 - 5, style);
            break;
        case NodeShape::SmallCircle: circle(w / 2, style); break;
        case NodeShape::FramedCircle:
            circle(w / 2, style);
            circle(w / 2 - 3, solid);
            break;
        case NodeShape::FilledCircle: circle(w / 2, solid); break;
        case NodeShape::CrossedCircle: {
            // k is the offset at which a 45 degree diagonal meets the circle: with r = 30 it is
            // about 21.2, so the cross ends exactly on the rim.
            double r = w / 2, k = r / std::sqrt(2.0);
            circle(r, style);
            line(cx - k, cy - k, cx + k, cy + k);
            line(cx - k, cy + k, cx + k, cy - k);
            break;
        }
        case NodeShape::ForkBar: svg.element("rect", {{"x", svg_num(x)}, {"y", svg_num(y)}, {"width", svg_num(w)},
                                                      {"height", svg_num(h)}, {"rx", "2"}, {"style", solid}});
            break;
        case NodeShape::Diamond: poly({{cx, y}, {x + w, cy}, {cx, y + h}, {x, cy}}); break;
        case NodeShape::Hexagon: {
            double q = h / 4;
            poly({{x + q, y}, {x + w - q, y}, {x + w, cy}, {x + w - q, y + h}, {x + q, y + h}, {x, cy}});
            break;
        }
        case NodeShape::Parallelogram: poly({{x + h / 2, y}, {x + w, y}, {x + w - h / 2, y + h}, {x, y + h}}); break;
        case NodeShape::ParallelogramAlt: poly({{x, y}, {x + w - h / 2, y}, {x + w, y + h}, {x + h / 2, y + h}}); break;
        case NodeShape::Trapezoid: poly({{x + h / 2, y}, {x + w - h / 2, y}, {x + w, y + h}, {x, y + h}}); break;
        case NodeShape::TrapezoidAlt: poly({{x, y}, {x + w, y}, {x + w - h / 2, y + h}, {x + h / 2, y + h}}); break;
        case NodeShape::Asymmetric:
            // The last point is the notch, h / 2 inside the left edge. Moving the label by h / 4
            // centres it between the notch's tip and the right edge.
            poly({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x + h / 2, cy}});
            label.x += h / 4;
            break;
        // Nothing is drawn, but the label position is still returned.
        case NodeShape::Text: break;
        case NodeShape::NotchedRect: poly({{x + 12, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y + 12}}); break;
        case NodeShape::LinedRect:
            box(0);
            line(x + 8, y, x + 8, y + h);
            // Half the strip of 8 cut off by the line, which centres the label in the rest; the
            // shapes with strips of 12 move it by 6 in the same way.
            label.x += 4;
            break;
        case NodeShape::DividedRect:
            box(0);
            line(x, y + 12, x + w, y + 12);
            label.y += 6;
            break;
        case NodeShape::WindowPane:
            box(0);
            line(x + 12, y, x + 12, y + h);
            line(x, y + 12, x + w, y + 12);
            label.x += 6;
            label.y += 6;
            break;
        case NodeShape::NotchedPentagon:
            poly({{x + 12, y}, {x + w - 12, y}, {x + w, y + 12}, {x + w, y + h}, {x, y + h}, {x, y + 12}});
            label.y += 4;
            break;
        case NodeShape::SlopedRect:
            poly({{x, y + 12}, {x + w, y}, {x + w, y + h}, {x, y + h}});
            label.y += 6;
            break;
        case NodeShape::Triangle:
            poly({{cx, y}, {x + w, y + h}, {x, y + h}});
            // Keeps the label 10 above the base instead of at the centre, where the triangle is
            // narrower.
            label.y = y + h - m.h / 2 - 10;
            break;
        case NodeShape::FlippedTriangle:
            poly({{x, y}, {x + w, y}, {cx, y + h}});
            label.y = y + m.h / 2 + 10;
            break;
        case NodeShape::Delay: {
            PathText d;
            // The right end is a half circle of radius h / 2. The label moves by h / 4 to the
            // middle of the straight part.
            d.M(x, y).L(x + w - h / 2, y).A(h / 2, h / 2, false, true, x + w - h / 2, y + h).L(x, y + h).Z();
            path(d, style);
            label.x -= h / 4;
            break;
        }
        case NodeShape::CurvedTrapezoid: {
            double r = h / 2;
            PathText d;
            d.M(x, cy).L(x + h / 3, y).L(x + w - r, y).A(r / 2, r, false, true, x + w - r, y + h).L(x + h / 3, y + h).Z();
            path(d, style);
            break;
        }
        case NodeShape::BowRect: {
            double rx = std::min(h / 4, w / 6), ry = h / 2;
            PathText d;
            // The two arcs sweep opposite ways but both bow to the left: the right side curves
            // into the box and the left side out to its edge.
            d.M(x + rx, y).L(x + w, y).A(rx, ry, false, false, x + w, y + h).L(x + rx, y + h)
                .A(rx, ry, false, true, x + rx, y).Z();
            path(d, style);
            break;
        }
        case NodeShape::Document:
            document(x, y, w, h);
            label.y -= kWave / 2;
            break;
        case NodeShape::LinedDocument:
            document(x, y, w, h);
            // Ends at the wave's middle line, where the document's straight left side ends too.
            line(x + 8, y, x + 8, y + h - kWave);
            label.x += 4;
            label.y -= kWave / 2;
            break;
        case NodeShape::TaggedDocument:
            document(x, y, w, h);
            poly({{x + w - 16, y + h - kWave}, {x + w, y + h - kWave - 16}, {x + w, y + h - kWave}});
            label.y -= kWave / 2;
            break;
        case NodeShape::Documents:
            // Drawn from back to front: k = 2 is the upper right copy and k = 0 the lower left
            // one, which must come last to cover the others. The label belongs to that front copy,
            // so its position is worked out from the copy and not from the whole box.
            for (int k = 2; k >= 0; --k)
                document(x + kStack * k, y + kStack * (2 - k), w - 2 * kStack, h - 2 * kStack);
            label = {x + (w - 2 * kStack) / 2, y + 2 * kStack + (h - 2 * kStack) / 2 - kWave / 2};
            break;
        case NodeShape::Processes:
            for (int k = 2; k >= 0; --k) rect(0, x + kStack * k, y + kStack * (2 - k), w - 2 * kStack, h - 2 * kStack);
            label = {x + (w - 2 * kStack) / 2, y + 2 * kStack + (h - 2 * kStack) / 2};
            break;
        case NodeShape::TaggedRect:
            box(0);
            poly({{x + w - 16, y + h}, {x + w, y + h - 16}, {x + w, y + h}});
            break;
        case NodeShape::Flag: {
            double top = y + kWave, bottom = y + h - kWave;
            PathText d;
            // The lower edge runs from right to left with its control points in reverse order, so
            // both edges have the same wave and the flag is equally high throughout.
            d.M(x, top).C(x + w * 0.3, top - 2 * kWave, x + w * 0.7, top + 2 * kWave, x + w, top).L(x + w, bottom)
                .C(x + w * 0.7, bottom + 2 * kWave, x + w * 0.3, bottom - 2 * kWave, x, bottom).Z();
            path(d, style);
            break;
        }
        case NodeShape::Datastore: {
            // The fill is drawn without a stroke, then only the top and bottom edges are added,
            // leaving the sides open.
            std::string fill_only = style + ";stroke:none";
            svg.element("rect", {{"x", svg_num(x)}, {"y", svg_num(y)}, {"width", svg_num(w)}, {"height", svg_num(h)},
                                 {"style", fill_only}});
            line(x, y, x + w, y);
            line(x, y + h, x + w, y + h);
            break;
        }
        case NodeShape::Hourglass: {
            double s = 50, hx = cx - s / 2;
            PathText d;
            // The points go top left, top right, bottom left, bottom right, so the two slanted
            // strokes cross in the middle and form two triangles.
            d.M(hx, y).L(hx + s, y).L(hx, y + s).L(hx + s, y + s).Z();
            path(d, style);
            label.y = y + s + kLabelGap + m.h / 2;
            break;
        }
        case NodeShape::BraceLeft:
        case NodeShape::BraceRight:
        case NodeShape::Braces: {
            // curly braces beside the text, no frame
            double r = std::min(8.0, h / 4);
            // A brace is 12 deep: its ends lie 12 inside the edge, its spine 6, and its tip on the
            // edge. As r is at most h / 4, the straight pieces between the curves never run
            // backwards. A single brace moves the label by half its depth, 6; a pair needs no
            // shift.
            auto brace = [&](double edge, double dir) {  // dir +1: opening to the right ("{"), -1: "}"
                double mid = edge + dir * 6, tip = edge, end = edge + dir * 12;
                PathText d;
                d.M(end, y).Q(mid, y, mid, y + r).L(mid, cy - r).Q(mid, cy, tip, cy).Q(mid, cy, mid, cy + r)
                    .L(mid, y + h - r).Q(mid, y + h, end, y + h);
                path(d, open);
            };
            if (n.shape != NodeShape::BraceRight) brace(x, 1);
            if (n.shape != NodeShape::BraceLeft) brace(x + w, -1);
            if (n.shape == NodeShape::BraceLeft) label.x += 6;
            if (n.shape == NodeShape::BraceRight) label.x -= 6;
            break;
        }
        case NodeShape::Bolt: {
            // Gives the corners as fractions of the box, so the bolt stretches with it.
            auto at = [&](double fx, double fy) { return Point{x + w * fx, y + h * fy}; };
            poly({at(0.55, 0), at(0.05, 0.58), at(0.45, 0.58), at(0.3, 1), at(0.95, 0.38), at(0.55, 0.38), at(0.8, 0)});
            break;
        }
        case NodeShape::Icon:
        case NodeShape::Image: {
            // a placeholder: a dashed frame with a cross, never a picture from outside the note
            double pw = 0, ph = 0;
            picture_size(n, pw, ph);
            bool text = has_text(m);
            // A label above pushes the picture down by its own height and the gap, but only if
            // there is text; this matches the height reserved by flow_node_size.
            double top = n.label_above && text ? y + m.h + kLabelGap : y;
            double px0 = cx - pw / 2;
            std::string dashed = open + ";stroke-dasharray:4,3";
            if (n.shape == NodeShape::Icon && n.form == "circle") {
                svg.element("circle", {{"cx", svg_num(cx)}, {"cy", svg_num(top + ph / 2)}, {"r", svg_num(pw / 2)},
                                       {"style", dashed}});
            } else {
                double rx = n.shape == NodeShape::Icon && n.form == "rounded" ? 8 : 0;
                svg.element("rect", {{"x", svg_num(px0)}, {"y", svg_num(top)}, {"width", svg_num(pw)},
                                     {"height", svg_num(ph)}, {"rx", rx > 0 ? svg_num(rx) : std::string()},
                                     {"style", dashed}});
            }
            // The cross spans half of the picture's smaller side and is centred on the picture,
            // not on the node, since a label moves the two apart.
            double k = std::min(pw, ph) * 0.25;
            line(cx - k, top + ph / 2 - k, cx + k, top + ph / 2 + k);
            line(cx - k, top + ph / 2 + k, cx + k, top + ph / 2 - k);
            label.y = n.label_above ? y + m.h / 2 : top + ph + kLabelGap + m.h / 2;
            break;
        }
    }
    if (shows_no_label(n.shape)) return std::nullopt;
    return label;
}

}  // namespace qv
