/*
 * Reads a pie chart's lines and draws them as an SVG with wedges, percentages, a legend and a
 * title. pie_svg calls parse_pie, which collects title, showData flag and slices, then works from
 * the sum of the values. Angles start at twelve o'clock and run clockwise, and two passes over the
 * same slices place first the wedges, then their percentages. Colours go by a slice's position in
 * the source, which ties wedge and legend together.
 */
#include "editor/mermaid/pie.hpp"

#include <cmath>

#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// Reads the words after "pie" or on their own line: "showData", "title …".
void header_words(PieChart& pie, std::string_view s) {
    while (!s.empty()) {
        if (s.starts_with("showData")) {
            pie.show_data = true;
            s = trim(s.substr(8));
        } else if (s.starts_with("title")) {
            // The title takes the whole rest, so "showData title Pets" sets both, while showData
            // after the title becomes part of it.
            pie.title = decode_entities(trim(s.substr(5)));
            return;
        } else {
            return;
        }
    }
}

}  // namespace

Result<PieChart> parse_pie(const std::vector<SourceLine>& lines) {
    PieChart pie;
    // Drops the three letters of "pie"; lines must hold at least this header line.
    header_words(pie, trim(std::string_view(lines[0].text).substr(3)));
    Status st = each_statement(lines, [&pie](const SourceLine& line) -> Status {
        std::string_view t = line.text;
        const int n = line.number;
        // Tested before the quote check below, which would reject these lines.
        if (t.starts_with("title") || t.starts_with("showData")) {
            header_words(pie, t);
            return ok_status();
        }
        if (t.front() != '"') return syntax_error(n, "„\"Beschriftung\" : Wert“ erwartet, gefunden „" + std::string(t) + "“");
        // In "Dogs" : 386 the closing quote is at 5, the label is the 4 characters from 1, and ":
        // 386" remains.
        std::size_t q = t.find('"', 1);
        if (q == std::string_view::npos) return syntax_error(n, "schließendes „\"“ erwartet");
        std::string label = decode_entities(t.substr(1, q - 1));
        std::string_view rest = trim(t.substr(q + 1));
        if (rest.empty() || rest.front() != ':') return syntax_error(n, "„:“ nach der Beschriftung erwartet");
        rest = trim(rest.substr(1));
        auto v = read_number(rest);
        // Zero is valid: such a slice gets a legend row but no wedge.
        if (!v || *v < 0) return syntax_error(n, "eine Zahl ≥ 0 erwartet, gefunden „" + std::string(rest) + "“");
        pie.slices.push_back({label, *v});
        return ok_status();
    });
    if (!st) return Error{st.error()};
    return pie;
}

Result<std::string> pie_svg(const std::vector<SourceLine>& lines, const MermaidTheme& th) {
    auto parsed = parse_pie(lines);
    if (!parsed) return Error{parsed.error()};
    const PieChart& pie = *parsed;
    double total = 0;
    for (const auto& s : pie.slices) total += s.value;

    const double r = 185, cx = 225, cy = 225;
    const double legend_x = 440;
    SvgWriter svg;
    svg.theme = &th;
    std::string legend_text;
    double legend_w = 0;
    std::vector<std::string> legend;
    for (const auto& s : pie.slices) {
        std::string t = s.label;
        if (pie.show_data) {
            char buf[32];
            // %g keeps six significant digits, so 386 gives "Dogs [386]" and 1234567 gives
            // 1.23457e+06.
            std::snprintf(buf, sizeof buf, "%g", s.value);
            t += " [" + std::string(buf) + "]";
        }
        legend_w = std::max(legend_w, text_width(th.font_family, t, 17));
        legend.push_back(t);
    }
    // The index is that of pie.slices, not of drawn, so skipped zero slices don't shift the
    // colours against the legend. The palette repeats when it runs out and must not be empty.
    auto color = [&](std::size_t i) { return th.pie_colors[i % th.pie_colors.size()]; };
    const std::string opacity = "fill-opacity:" + svg_num(th.pie_opacity);
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < pie.slices.size(); ++i)
        if (pie.slices[i].value > 0) drawn.push_back(i);
    double a0 = 0;
    for (std::size_t i : drawn) {
        double frac = total > 0 ? pie.slices[i].value / total : 0;
        double a1 = a0 + frac * 2 * M_PI;
        // SVG's y axis points down, hence the minus: angle 0 is the top (225, 40), a quarter turn
        // the right edge (410, 225).
        auto pt = [&](double a, double rr) { return Point{cx + rr * std::sin(a), cy - rr * std::cos(a)}; };
        // A full turn would start and end its arc at the same point, and SVG leaves such an arc
        // out.
        if (drawn.size() == 1) {
            svg.circle(cx, cy, r, color(i), th.pie_stroke, 2, opacity);
        } else {
            // The large-arc flag is 1 beyond half a turn. With values 3 and 1 the first wedge
            // sweeps 1.5 pi and ends at the left edge (40, 225).
            Point p0 = pt(a0, r), p1 = pt(a1, r);
            std::string d = "M" + svg_num(cx) + "," + svg_num(cy) + " L" + svg_num(p0.x) + "," + svg_num(p0.y) + " A" +
                            svg_num(r) + "," + svg_num(r) + " 0 " + (a1 - a0 > M_PI ? "1" : "0") + " 1 " +
                            svg_num(p1.x) + "," + svg_num(p1.y) + " Z";
            svg.path(d, color(i), th.pie_stroke, 2, {}, opacity);
        }
        a0 = a1;
    }
    // A second pass, since a wedge painted later could cover an earlier percentage.
    a0 = 0;
    for (std::size_t i : drawn) {
        double frac = total > 0 ? pie.slices[i].value / total : 0;
        // Half of the slice's sweep, which is frac * 2 pi.
        double mid = a0 + frac * M_PI;
        a0 += frac * 2 * M_PI;
        char buf[16];
        std::snprintf(buf, sizeof buf, "%.0f%%", frac * 100);
        const double at = th.pie_text_position * r;
        svg.text(cx + at * std::sin(mid), cy - at * std::cos(mid), {buf}, 17, th.text_color);
    }
    // Half the stroke width is added so that the ring's inner edge lies on the pie's edge.
    svg.circle(cx, cy, r + th.pie_outer_stroke_width / 2, {}, th.pie_stroke, th.pie_outer_stroke_width);
    // Rows are 22 high and centred on the pie: three rows start at 225 - 33 = 192.
    double ly = cy - 22.0 * static_cast<double>(legend.size()) / 2;
    for (std::size_t i = 0; i < legend.size(); ++i) {
        double y = ly + 22.0 * static_cast<double>(i);
        svg.rect(legend_x, y + 2, 18, 18, color(i), color(i), 1);
        svg.text(legend_x + 22, y + 11, {legend[i]}, 17, th.text_color, TextAnchor::Start);
    }
    double width = std::max(450.0, legend_x + 22 + legend_w + 50);
    // The title stands centred over the pie; a long one widens the picture on both sides.
    if (!pie.title.empty()) {
        double half = text_width(th.font_family, pie.title, 25) / 2 + 10;
        // A title 500 wide has half = 260, 35 more than the 225 left of the centre, so the shift
        // is 35 and the picture at least 520 wide.
        double shift = std::max(0.0, half - cx);
        svg.text(cx, 17, {pie.title}, 25, th.text_color);
        shift_body(svg, shift);
        width = std::max(width + shift, cx + shift + half);
    }
    return svg.finish(width, 450);
}

}  // namespace qv
