#include "editor/mermaid/svg_writer.hpp"

#include <cmath>
#include <cstdio>

#include "editor/mermaid/text_metrics.hpp"
#include "store/text.hpp"

namespace qv {

std::string xml_escape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::string valid = to_valid_utf8(s);
    for (std::size_t i = 0; i < valid.size(); ++i) {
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
                out += static_cast<char>(c);
        }
    }
    return out;
}

std::string svg_num(double v) {
    if (!std::isfinite(v)) v = 0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", v);
    std::string s(buf);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

void SvgWriter::element(std::string_view name, std::initializer_list<std::pair<std::string_view, std::string>> attrs) {
    body += '<';
    body += name;
    for (const auto& [k, v] : attrs) {
        if (v.empty()) continue;
        body += ' ';
        body += k;
        body += "=\"";
        body += xml_escape(v);
        body += '"';
    }
    body += "/>\n";
}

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
    double lh = line_height > 0 ? line_height : px * 1.5;
    double top = cy - lh * static_cast<double>(lines.size()) / 2;
    const char* a = anchor == TextAnchor::Start ? "start" : anchor == TextAnchor::End ? "end" : "middle";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string cut;
        std::string_view line = drawn_line(lines[i], cut);
        double baseline = top + lh * static_cast<double>(i) + (lh - (m.ascent + m.descent)) / 2 + m.ascent;
        body += "<text x=\"" + svg_num(x) + "\" y=\"" + svg_num(baseline) + "\" text-anchor=\"" + a +
                "\" style=\"font-size:" + svg_num(px) + "px;fill:" + xml_escape(color) +
                (bold ? ";font-weight:bold" : "") + "\">" + xml_escape(line) + "</text>\n";
    }
}

std::string SvgWriter::finish(double width, double height) const {
    std::string out;
    out.reserve(body.size() + 512);
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" width=\"" + svg_num(width) +
           "\" height=\"" + svg_num(height) + "\" viewBox=\"0 0 " + svg_num(width) + " " + svg_num(height) + "\">\n";
    if (!defs.empty()) out += "<defs>\n" + defs + "</defs>\n";
    out += "<rect x=\"0\" y=\"0\" width=\"" + svg_num(width) + "\" height=\"" + svg_num(height) +
           "\" style=\"fill:" + xml_escape(theme->background) + "\"/>\n";
    out += "<g style=\"font-family:" + xml_escape(theme->font_family) + ";font-size:" + svg_num(theme->font_size) +
           "px\">\n";
    out += body;
    out += "</g>\n</svg>\n";
    return out;
}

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

std::vector<std::string> label_lines(std::string_view label) {
    std::vector<std::string> lines;
    std::string cur;
    std::size_t i = 0;
    while (i < label.size()) {
        if (label[i] == '\n') {
            lines.push_back(cur);
            cur.clear();
            ++i;
            continue;
        }
        if (label[i] == '<') {
            std::string low = ascii_lower(label.substr(i, std::min<std::size_t>(6, label.size() - i)));
            std::size_t len = 0;
            if (low.starts_with("<br>")) len = 4;
            else if (low.starts_with("<br/>")) len = 5;
            else if (low.starts_with("<br />")) len = 6;
            if (len) {
                lines.push_back(cur);
                cur.clear();
                i += len;
                continue;
            }
        }
        cur += label[i++];
    }
    lines.push_back(cur);
    for (auto& l : lines) l = std::string(trim(l));
    return lines;
}

TextBox text_box(const MermaidTheme& theme, std::string_view label, double px, bool bold) {
    if (px <= 0) px = theme.font_size;
    TextBox b;
    b.lines = label_lines(label);
    b.w = lines_width(theme.font_family, b.lines, px, bold);
    b.h = px * 1.5 * static_cast<double>(b.lines.size());
    return b;
}

}  // namespace qv

namespace qv {
void shift_body(SvgWriter& svg, double dx) {
    if (dx <= 0) return;
    svg.body = "<g transform=\"translate(" + svg_num(dx) + ",0)\">\n" + svg.body + "</g>\n";
}
}  // namespace qv
