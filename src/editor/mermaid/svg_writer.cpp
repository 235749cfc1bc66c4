/*
 * Builds SVG text and keeps track of the area it covers. The shape calls of SvgWriter format their
 * numbers and styles and pass through element(), which appends a tag to the body and widens the
 * drawn bounds; text() writes and measures its lines itself. finish() wraps the body in the
 * document and enlarges the picture where the bounds exceed the given size. The label functions at
 * the end split text into lines and measure it, so a caller can size a box before drawing it. The
 * theme must be set before text() or finish() is called.
 */
#include "editor/mermaid/svg_writer.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "editor/mermaid/text_metrics.hpp"
#include "store/text.hpp"

namespace qv {

// Both kinds of quotes are escaped, so the result fits attribute values as well as element text.
std::string xml_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::string valid = to_valid_utf8(s);
    for (std::size_t i = 0; i < valid.size(); ++i) {
        // Unsigned on purpose: where char is signed, UTF-8 bytes would be negative and dropped as
        // control characters.
        unsigned char c = static_cast<unsigned char>(valid[i]);
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                // Control characters are not allowed in XML 1.0: drop them.
                if (c < 0x20 && c != '\t') break;
                // Of the characters below 0x20 just the tab gets this far. Newlines are dropped
                // too, so text has to be split into lines beforehand.
                out += static_cast<char>(c);
        }
    }
    return out;
}

std::string svg_num(double v) {
    // "nan" or "inf" in an attribute would make it invalid.
    if (!std::isfinite(v)) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    // Two decimals are always printed, so the zeros stripped stop at the point at the latest:
    // "4.50" becomes "4.5", "100.00" becomes "100." and then "100".
    std::string s(buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    // Small negative values such as -0.001 print as "-0.00" and end up here as "-0".
    if (s == "-0") s = "0";
    return s;
}

// --- bounds ---

void DrawnBounds::add(double x, double y) {
    // A point with one bad coordinate is dropped whole; a single infinity would otherwise ruin the
    // picture size in finish().
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
}

void DrawnBounds::add(const DrawnBounds& o) {
    if (o.empty()) return;
    add(o.x0, o.y0);
    add(o.x1, o.y1);
}

namespace {

// Numbers of a path or point list, read one at a time.
struct NumberReader {
    std::string_view s;
    std::size_t i = 0;
    void skip() {
        while (i < s.size() && (s[i] == ' ' || s[i] == ',' || s[i] == '\t' || s[i] == '\n')) ++i;
    }
    // Looks only at the first character and consumes nothing but separators.
    bool number_next() {
        skip();
        if (i >= s.size()) return false;
        char c = s[i];
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }
    double read() {
        skip();
        std::string buf;
        std::size_t start = i;
        // A sign is accepted only at the start, so "10-5" reads as 10 and then -5, as path data
        // allows.
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
        while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.' || s[i] == 'e')) ++i;
        buf.assign(s.substr(start, i - start));
        // Guarantees progress, so loops over a malformed list end. The index may pass the end
        // here, which the size comparisons allow for.
        if (i == start) ++i;  // not a number: step over it
        return std::atof(buf.c_str());
    }
};

// An empty value counts as missing, matching element(), which does not write it. Missing
// attributes give 0, and `found` is set but never cleared.
double attr_num(std::initializer_list<std::pair<std::string_view, std::string>> attrs, std::string_view name,
                bool& found) {
    for (const auto& [k, v] : attrs)
        if (k == name && !v.empty()) {
            found = true;
            return std::atof(v.c_str());
        }
    return 0;
}

// Points along an elliptical arc from `a` to `b` (SVG's endpoint form, turned
// into centre and angles by the usual conversion of the SVG path grammar).
void add_arc(DrawnBounds& bounds, Point a, Point b, double rx, double ry, double rotation_deg, bool large,
             bool sweep) {
    rx = std::abs(rx);
    ry = std::abs(ry);
    // Without radii the arc is a straight line, and with equal ends it is nothing. path_bounds has
    // already added the end point, so nothing is lost by returning.
    if (rx < 1e-9 || ry < 1e-9 || (a.x == b.x && a.y == b.y)) return;
    double phi = rotation_deg * M_PI / 180, cs = std::cos(phi), sn = std::sin(phi);
    double dx = (a.x - b.x) / 2, dy = (a.y - b.y) / 2;
    double x1 = cs * dx + sn * dy, y1 = -sn * dx + cs * dy;
    // Above 1 the radii are too small to join the two points and are scaled until they just do.
    // From (0,0) to (10,0) with radii 2, x1 is -5, lambda is 25/4 = 6.25, and the factor 2.5 makes
    // both radii 5.
    double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // After that scaling `num` should be 0, but rounding can push it slightly below, and the root
    // would be NaN.
    double f = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // Two ellipses of this size pass through both points; the sign picks the centre that fits the
    // two flags.
    if (large == sweep) f = -f;
    double cxp = f * rx * y1 / ry, cyp = -f * ry * x1 / rx;
    double ccx = cs * cxp - sn * cyp + (a.x + b.x) / 2, ccy = sn * cxp + cs * cyp + (a.y + b.y) / 2;
    // Dividing by the radii turns the ellipse into a unit circle, on which atan2 gives the angles
    // of both ends.
    double t0 = std::atan2((y1 - cyp) / ry, (x1 - cxp) / rx);
    double t1 = std::atan2((-y1 - cyp) / ry, (-x1 - cxp) / rx);
    double dt = t1 - t0;
    // The difference of two atan2 results may run the wrong way round; a full turn is added or
    // taken off to follow the sweep flag.
    if (sweep && dt < 0) dt += 2 * M_PI;
    if (!sweep && dt > 0) dt -= 2 * M_PI;
    // The box comes from sampled points. Even a nearly full turn has a point about every 15
    // degrees, so it falls short of the true extent by less than one percent of the radius (1 -
    // cos 7.5° is about 0.009).
    constexpr int kSteps = 24;
    for (int k = 0; k <= kSteps; ++k) {
        double t = t0 + dt * k / kSteps;
        double ex = rx * std::cos(t), ey = ry * std::sin(t);
        bounds.add(ccx + cs * ex - sn * ey, ccy + sn * ex + cs * ey);
    }
}

}  // namespace

DrawnBounds path_bounds(std::string_view d) {
    DrawnBounds b;
    NumberReader r{d};
    // (cx, cy) is the current point, (sx, sy) the start of the subpath, to which Z returns.
    double cx = 0, cy = 0, sx = 0, sy = 0;
    char cmd = 'M';
    while (true) {
        r.skip();
        if (r.i >= d.size()) break;
        char c = d[r.i];
        if (std::isalpha(static_cast<unsigned char>(c))) {
            // The command stays in force for the numbers after it, so "L1,1 2,2" draws two lines
            // with one letter.
            cmd = c;
            ++r.i;
            if (cmd == 'Z' || cmd == 'z') {
                cx = sx;
                cy = sy;
            }
            continue;
        }
        // Skips characters that are neither letter nor number, so the loop always moves on.
        if (!r.number_next()) {
            ++r.i;
            continue;
        }
        bool rel = std::islower(static_cast<unsigned char>(cmd));
        // Relative coordinates count from the current point, which the cases below update only
        // after reading a whole group. Control points and end point of one curve thus share the
        // same origin.
        auto point = [&](double x, double y) {
            if (rel) x += cx, y += cy;
            b.add(x, y);
            return Point{x, y};
        };
        switch (std::toupper(static_cast<unsigned char>(cmd))) {
            case 'M':
            case 'L':
            case 'T': {
                // Declarators are evaluated in order. As two arguments of a single call the reads
                // could run in either order and swap x and y.
                double x = r.read(), y = r.read();
                Point p = point(x, y);
                cx = p.x, cy = p.y;
                if (cmd == 'M' || cmd == 'm') {
                    sx = cx, sy = cy;
                    // Further pairs after a move are lines: "M0,0 10,0 10,10" draws two of them,
                    // and the subpath start stays at 0,0.
                    cmd = rel ? 'l' : 'L';
                }
                break;
            }
            case 'H': {
                double x = r.read();
                cx = rel ? cx + x : x;
                b.add(cx, cy);
                break;
            }
            case 'V': {
                double y = r.read();
                cy = rel ? cy + y : y;
                b.add(cx, cy);
                break;
            }
            // A Bézier curve stays within the hull of its control points, so adding them gives a
            // box that covers the curve, though it may be larger than needed.
            case 'C': {
                double v[6];
                for (double& x : v) x = r.read();
                point(v[0], v[1]);
                point(v[2], v[3]);
                Point p = point(v[4], v[5]);
                cx = p.x, cy = p.y;
                break;
            }
            case 'S':
            // Both take one control point and an end point.
            case 'Q': {
                double v[4];
                for (double& x : v) x = r.read();
                point(v[0], v[1]);
                Point p = point(v[2], v[3]);
                cx = p.x, cy = p.y;
                break;
            }
            case 'A': {
                // In order: the two radii, rotation, large flag, sweep flag, x and y. Only the
                // last two are coordinates.
                double v[7];
                for (double& x : v) x = r.read();
                Point p = point(v[5], v[6]);
                // Needs the current point as the arc's start, so (cx, cy) must be updated
                // afterwards.
                add_arc(b, {cx, cy}, p, v[0], v[1], v[2], v[3] != 0, v[4] != 0);
                cx = p.x, cy = p.y;
                break;
            }
            // Consumes the number after an unknown letter or after Z, as the loop would otherwise
            // never end.
            default: r.read(); break;
        }
    }
    return b;
}

void SvgWriter::element(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> attrs) {
    body += '<';
    body += name;
    for (const auto& [k, v] : attrs) {
        // Lets callers pass an optional attribute as an empty string, as rect() does with rx.
        if (v.empty()) continue;
        body += ' ';
        body += k;
        body += "=\"";
        // Values are escaped, but names and keys are written as they are and must be valid XML
        // names.
        body += xml_escape(v);
        body += '"';
    }
    body += "/>\n";
    // what the element covers
    bool f = false;
    if (name == "rect") {
        // Bounds are read back from the attribute strings, so they use the rounded numbers that
        // are drawn. Stroke width is not included.
        double x = attr_num(attrs, "x", f), y = attr_num(attrs, "y", f);
        drawn.add(x, y);
        drawn.add(x + attr_num(attrs, "width", f), y + attr_num(attrs, "height", f));
    } else if (name == "circle" || name == "ellipse") {
        double cx = attr_num(attrs, "cx", f), cy = attr_num(attrs, "cy", f);
        double rx = attr_num(attrs, name == "circle" ? "r" : "rx", f);
        double ry = name == "circle" ? rx : attr_num(attrs, "ry", f);
        drawn.add(cx - rx, cy - ry);
        drawn.add(cx + rx, cy + ry);
    } else if (name == "line") {
        drawn.add(attr_num(attrs, "x1", f), attr_num(attrs, "y1", f));
        drawn.add(attr_num(attrs, "x2", f), attr_num(attrs, "y2", f));
    } else if (name == "polygon" || name == "polyline") {
        for (const auto& [k, v] : attrs)
            if (k == "points") {
                NumberReader r{v};
                while (r.number_next()) {
                    // A pair is read in order, x before y; number_next has checked only that the
                    // first of the two is there.
                    double x = r.read(), y = r.read();
                    drawn.add(x, y);
                }
            }
    } else if (name == "path") {
        for (const auto& [k, v] : attrs)
            if (k == "d") drawn.add(path_bounds(v));
    }
}

// "none" is written out because SVG fills a shape black when no fill is given. `extra` comes last,
// so its declarations override the ones before it.
static std::string style_of(std::string_view fill, std::string_view stroke, double width, std::string_view dash,
                            std::string_view extra) {
    std::string s = "fill:" + std::string(fill.empty() ? "none" : fill) + ";stroke:" +
                    std::string(stroke.empty() ? "none" : stroke) + ";stroke-width:" + svg_num(width);
    if (!dash.empty()) s += ";stroke-dasharray:" + std::string(dash);
    if (!extra.empty()) s += ";" + std::string(extra);
    return s;
}

void SvgWriter::rect(double x, double y, double w, double h, std::string_view fill, std::string_view stroke,
                     double stroke_width, double rx, std::string_view extra_style) {
    // Negative sizes become 0, since SVG does not allow them, and a radius of 0 is left out.
    element("rect", {{"x", svg_num(x)},
                     {"y", svg_num(y)},
                     {"width", svg_num(std::max(0.0, w))},
                     {"height", svg_num(std::max(0.0, h))},
                     {"rx", rx > 0 ? svg_num(rx) : std::string()},
                     {"style", style_of(fill, stroke, stroke_width, {}, extra_style)}});
}

void SvgWriter::line(double x1, double y1, double x2, double y2, std::string_view stroke, double width,
                     std::string_view dash) {
    element("line", {{"x1", svg_num(x1)},
                     {"y1", svg_num(y1)},
                     {"x2", svg_num(x2)},
                     {"y2", svg_num(y2)},
                     {"style", style_of({}, stroke, width, dash, {})}});
}

void SvgWriter::path(std::string_view d, std::string_view fill, std::string_view stroke, double width,
                     std::string_view dash, std::string_view extra) {
    element("path", {{"d", std::string(d)}, {"style", style_of(fill, stroke, width, dash, extra)}});
}

void SvgWriter::polygon(const std::vector<Point>& pts, std::string_view fill, std::string_view stroke, double width,
                        std::string_view extra_style) {
    std::string p;
    // The trailing blank does no harm: the reader in element() skips it and finds no further
    // number.
    for (const auto& pt : pts) p += svg_num(pt.x) + "," + svg_num(pt.y) + " ";
    element("polygon", {{"points", p}, {"style", style_of(fill, stroke, width, {}, extra_style)}});
}

void SvgWriter::circle(double cx, double cy, double r, std::string_view fill, std::string_view stroke, double width,
                       std::string_view extra_style) {
    element("circle", {{"cx", svg_num(cx)},
                       {"cy", svg_num(cy)},
                       {"r", svg_num(r)},
                       {"style", style_of(fill, stroke, width, {}, extra_style)}});
}

void SvgWriter::text(double x, double cy, const std::vector<std::string>& lines, double px, std::string_view color,
                     TextAnchor anchor, bool bold, double line_height) {
    if (lines.empty()) return;
    FontMetrics m = font_metrics(theme->font_family, px);
    // 1.5 is also the factor in text_box, so by default a block is as tall as the box measured for
    // it.
    double lh = line_height > 0 ? line_height : px * 1.5;
    // `cy` is the middle of the whole block, not of the first line.
    double top = cy - lh * static_cast<double>(lines.size()) / 2;
    const char* a = anchor == TextAnchor::Start ? "start" : anchor == TextAnchor::End ? "end" : "middle";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string cut;
        std::string_view line = drawn_line(lines[i], cut);
        // Centres ascent plus descent within the line's height. With cy 100, two lines of height
        // 24, ascent 12 and descent 4, top is 76 and the baselines are 76 + 4 + 12 = 92 and 116.
        double baseline = top + lh * static_cast<double>(i) + (lh - (m.ascent + m.descent)) / 2 + m.ascent;
        body += "<text x=\"" + svg_num(x) + "\" y=\"" + svg_num(baseline) + "\" text-anchor=\"" + a +
                "\" style=\"font-size:" + svg_num(px) + "px;fill:" + xml_escape(color) +
                (bold ? ";font-weight:bold" : "") + "\">";
        if (has_style_marks(line)) {
            for (const StyledRun& r : text_runs(line, bold)) {
                // A run that looks like the surrounding text needs no tspan.
                if (r.bold == bold && !r.italic) {
                    body += xml_escape(r.text);
                    continue;
                }
                body += "<tspan style=\"";
                // The normal weight has to be spelled out, as the run would otherwise inherit bold
                // from the text element.
                body += r.bold ? "font-weight:bold" : "font-weight:normal";
                if (r.italic) body += ";font-style:italic";
                body += "\">" + xml_escape(r.text) + "</tspan>";
            }
        } else {
            body += xml_escape(line);
        }
        body += "</text>\n";
        double w = text_width(theme->font_family, line, px, bold);
        // An empty line adds nothing to the bounds but still takes up its height, since the
        // baseline depends on the index.
        if (w <= 0) continue;
        // `x` is the start, end or middle of the line. A width of 40 with middle anchor at 100
        // covers 80 to 120.
        double left = anchor == TextAnchor::Start ? x : anchor == TextAnchor::End ? x - w : x - w / 2;
        drawn.add(left, baseline - m.ascent);
        drawn.add(left + w, baseline + m.descent);
    }
}

// Nothing is moved, so both writers must use the same coordinates; shift_body can move the other
// one beforehand.
void SvgWriter::append(const SvgWriter& other) {
    body += other.body;
    defs += other.defs;
    drawn.add(other.drawn);
}

std::string SvgWriter::finish(double width, double height) const {
    // Grow to whatever was drawn beyond the given size, keeping a margin there.
    constexpr double kMargin = 8, kSlack = 0.5;
    double dx = 0, dy = 0;
    if (!drawn.empty()) {
        // Content left of 0 is shifted until it keeps the margin: x0 = -10 gives dx = 18 and puts
        // the edge at 8. Overhangs of up to kSlack are ignored.
        if (drawn.x0 < -kSlack) dx = kMargin - drawn.x0;
        if (drawn.y0 < -kSlack) dy = kMargin - drawn.y0;
        // The size grows by the shift, so the space on the far side is kept. A width of 100
        // becomes 118 in that example.
        width += dx;
        height += dy;
        // Compares the shifted edge. With no shift and width 100, x1 = 130 makes the picture 138
        // wide.
        if (drawn.x1 + dx > width + kSlack) width = drawn.x1 + dx + kMargin;
        if (drawn.y1 + dy > height + kSlack) height = drawn.y1 + dy + kMargin;
    }
    std::string out;
    out.reserve(body.size() + 512);
    // xml:space="preserve" keeps runs of blanks in labels from collapsing.
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" width=\"" + svg_num(width) +
           "\" height=\"" + svg_num(height) + "\" viewBox=\"0 0 " + svg_num(width) + " " + svg_num(height) + "\">\n";
    if (!defs.empty()) out += "<defs>\n" + defs + "</defs>\n";
    // Drawn ahead of the translated group and outside it, so the background covers the whole
    // picture from 0,0 and lies beneath the content.
    out += "<rect x=\"0\" y=\"0\" width=\"" + svg_num(width) + "\" height=\"" + svg_num(height) +
           "\" style=\"fill:" + xml_escape(theme->background) + "\"/>\n";
    out += "<g style=\"font-family:" + xml_escape(theme->font_family) + ";font-size:" + svg_num(theme->font_size) +
           "px\"";
    if (dx != 0 || dy != 0) out += " transform=\"translate(" + svg_num(dx) + "," + svg_num(dy) + ")\"";
    out += ">\n";
    out += body;
    out += "</g>\n</svg>\n";
    return out;
}

void shift_body(SvgWriter& svg, double dx, double dy) {
    // svg_num would write a non-finite offset as 0 while the bounds took it over, and the two
    // would no longer agree.
    if ((dx == 0 && dy == 0) || !std::isfinite(dx) || !std::isfinite(dy)) return;
    // Wraps what has been drawn so far; anything added later lies outside the group and is not
    // moved.
    svg.body = "<g transform=\"translate(" + svg_num(dx) + "," + svg_num(dy) + ")\">\n" + svg.body + "</g>\n";
    if (svg.drawn.empty()) return;
    svg.drawn.x0 += dx;
    svg.drawn.x1 += dx;
    svg.drawn.y0 += dy;
    svg.drawn.y1 += dy;
}

// The first point starts the path, each further three make a cubic curve, and leftovers become
// straight lines. Five points give M, one C with points 1 to 3, and an L to point 4.
std::string bezier_path(const std::vector<Point>& pts) {
    if (pts.empty()) return {};
    std::string d = "M" + svg_num(pts[0].x) + "," + svg_num(pts[0].y);
    std::size_t i = 1;
    for (; i + 2 < pts.size(); i += 3) {
        d += " C" + svg_num(pts[i].x) + "," + svg_num(pts[i].y) + " " + svg_num(pts[i + 1].x) + "," +
             svg_num(pts[i + 1].y) + " " + svg_num(pts[i + 2].x) + "," + svg_num(pts[i + 2].y);
    }
    for (; i < pts.size(); ++i) d += " L" + svg_num(pts[i].x) + "," + svg_num(pts[i].y);
    return d;
}

// --- labels ---

namespace {

constexpr std::size_t kMaxLabelBytes = 4000;  // longer labels are cut
constexpr std::size_t kMaxLabelLines = 100;

// The length of a "<br>" form at `i` ("<br>", "<br/>", "<br />", any case), or 0.
std::size_t line_break_at(std::string_view s, std::size_t i) {
    // `| 0x20` lowers ASCII letters, so "<BR>" matches too. The size test covers the three
    // characters read here and at least one more for the ">".
    if (i + 3 >= s.size() || s[i] != '<' || (s[i + 1] | 0x20) != 'b' || (s[i + 2] | 0x20) != 'r') return 0;
    std::size_t k = i + 3;
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t')) ++k;
    if (k < s.size() && s[k] == '/') ++k;
    // Returns the length so the caller can jump over the tag: "<br />" ends with k at 5 and gives
    // 6.
    return k < s.size() && s[k] == '>' ? k + 1 - i : 0;
}

// The text without control characters (tabs become spaces), cut to a sane length.
std::string clean_text(std::string_view s) {
    if (s.size() > kMaxLabelBytes) {
        // s[cut] is the first byte to be dropped. While it is a UTF-8 continuation byte the cut
        // moves back, so no character is split.
        std::size_t cut = kMaxLabelBytes;
        while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;
        s = s.substr(0, cut);
    }
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        if (c == '\t') out += ' ';
        else if (static_cast<unsigned char>(c) >= 0x20 || c == '\n') out += c;
    }
    return out;
}

// A piece of a word in one style. A word can have several: "a**b**" is a plain "a" and a bold "b"
// with no place to wrap between them.
struct Styled {
    std::string text;
    bool bold = false, italic = false;
};

bool word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80; }

// One line of a Markdown string as styled words. `bold` and `italic` carry
// over from line to line; emphasis opens only where it is closed later on.
std::vector<std::vector<Styled>> markdown_words(std::string_view line, std::string_view rest, bool& bold,
                                                bool& italic) {
    std::vector<std::vector<Styled>> words;
    std::vector<Styled> word;
    std::string cur;
    // Must run before a flag changes, so that text read so far keeps the style it was read in.
    auto flush = [&] {
        if (!cur.empty()) word.push_back({cur, bold, italic});
        cur.clear();
    };
    auto end_word = [&] {
        flush();
        // Empty words are not stored, so several blanks in a row act as one.
        if (!word.empty()) words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == ' ') {
            end_word();
            continue;
        }
        if (c == '*' || c == '_') {
            char prev = i > 0 ? line[i - 1] : ' ';
            bool strong = i + 1 < line.size() && line[i + 1] == c;
            std::size_t len = strong ? 2 : 1;
            char next = i + len < line.size() ? line[i + len] : ' ';
            // Refers to the caller's flag, which is how emphasis reaches the next line.
            bool& on = strong ? bold : italic;
            std::string delim(len, c);
            // No closing after a blank, and an underscore does not close in front of a letter. The
            // matching test for opening keeps names like snake_case as they are.
            bool closes = on && prev != ' ' && (c == '*' || !word_char(next));
            bool opens = false;
            // `line` must be a view into the memory of `rest`, because the position is worked out
            // from the two data pointers.
            if (!on && next != ' ' && (c == '*' || !word_char(prev))) {
                // a closing delimiter further on, in this line or the ones after it
                std::size_t here = static_cast<std::size_t>(line.data() + i + len - rest.data());
                std::size_t found = rest.find(delim, here);
                // A single delimiter must not be closed by half of a double one. In "*a **b** c*"
                // the search passes the pairs at 3 and 6 and finds the closing star at 10.
                if (!strong)
                    while (found != std::string_view::npos && found + 1 < rest.size() && rest[found + 1] == c)
                        found = rest.find(delim, found + 2);
                opens = found != std::string_view::npos;
            }
            if (closes || opens) {
                flush();
                on = !on;
                // The loop's ++i takes the last character of the delimiter.
                i += len - 1;
                continue;
            }
        }
        cur += c;
    }
    end_word();
    return words;
}

// Writes `s` after the marks that switch from style (b, it) to its style.
void append_styled(std::string& line, bool& b, bool& it, const Styled& s) {
    line += style_marks(b, it, s.bold, s.italic);
    b = s.bold;
    it = s.italic;
    line += s.text;
}

std::vector<std::string> markdown_lines(std::string_view text, std::string_view family, double px, double wrap) {
    std::vector<std::string> out;
    // Declared outside the loop, so emphasis opened in one line goes on in the next.
    bool bold = false, italic = false;
    std::size_t pos = 0;
    // `<=` gives text that ends in a newline a last empty line, and empty text one empty line.
    while (pos <= text.size() && out.size() < kMaxLabelLines) {
        std::size_t nl = text.find('\n', pos);
        std::size_t brk = 0, end = nl == std::string_view::npos ? text.size() : nl;
        // Whichever comes first ends the line, a "<br>" or the newline.
        for (std::size_t k = pos; k < end; ++k)
            if ((brk = line_break_at(text, k)) > 0) {
                end = k;
                break;
            }
        std::string_view src = trim(text.substr(pos, end - pos));
        auto words = markdown_words(src, text, bold, italic);
        // fill lines word by word up to the wrapping width
        std::string line;
        // The style at the end of the line being filled. Each output line starts plain and repeats
        // the marks it needs, so it can be measured and drawn alone.
        bool lb = false, li = false;
        if (words.empty()) out.emplace_back();
        for (const auto& w : words) {
            std::string candidate = line;
            bool cb = lb, ci = li;
            // The blank is bold or italic only where the words on both sides are.
            if (!candidate.empty()) append_styled(candidate, cb, ci, Styled{" ", w.front().bold && cb, w.front().italic && ci});
            for (const auto& piece : w) append_styled(candidate, cb, ci, piece);
            // Measures the line with the new word before accepting it. A word wider than `wrap`
            // still gets a line of its own, and a wrap of 0 or less turns wrapping off.
            if (wrap > 0 && !line.empty() && text_width(family, candidate, px) > wrap) {
                out.push_back(line);
                candidate.clear();
                cb = ci = false;
                // The word is built again from the plain style, because its marks in the rejected
                // candidate depended on the text before it.
                for (const auto& piece : w) append_styled(candidate, cb, ci, piece);
            }
            line = std::move(candidate);
            lb = cb;
            li = ci;
        }
        if (!words.empty()) out.push_back(line);
        if (end == text.size()) break;
        // Steps over the whole "<br>" form or the one newline byte.
        pos = end + (brk > 0 ? brk : 1);
    }
    return out;
}

}  // namespace

bool is_markdown_label(std::string_view label) {
    label = trim(label);
    return label.size() >= 2 && label.front() == '`' && label.back() == '`';
}

std::vector<std::string> label_lines(std::string_view label, std::string_view family, double px,
                                     double markdown_width) {
    std::string text = clean_text(label);
    // Tests the cleaned text, so a label that lost its closing backtick to the length limit is
    // treated as plain.
    if (is_markdown_label(text)) {
        std::string_view t = trim(text);
        return markdown_lines(t.substr(1, t.size() - 2), family, px, markdown_width);
    }
    std::vector<std::string> lines;
    std::string cur;
    std::size_t i = 0;
    while (i < text.size() && lines.size() < kMaxLabelLines) {
        if (text[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
            ++i;
            continue;
        }
        if (std::size_t len = line_break_at(text, i)) {
            lines.push_back(cur);
            cur.clear();
            i += len;
            continue;
        }
        cur += text[i++];
    }
    // Adds the text after the last break, so even an empty label has one line and text_box gives
    // it a height.
    lines.push_back(cur);
    // Drops blanks around a break: "a <br> b" gives "a" and "b".
    for (auto& l : lines) l = std::string(trim(l));
    return lines;
}

TextBox text_box(const MermaidTheme& theme, std::string_view label, double px, bool bold, double markdown_width) {
    // Zero or a negative size selects the theme's font size.
    if (px <= 0) px = theme.font_size;
    TextBox b;
    b.lines = label_lines(label, theme.font_family, px, markdown_width);
    b.w = lines_width(theme.font_family, b.lines, px, bold);
    // Three lines at 16 px make 72, the height text() uses when no line height is given.
    b.h = px * 1.5 * static_cast<double>(b.lines.size());
    return b;
}

}  // namespace qv
