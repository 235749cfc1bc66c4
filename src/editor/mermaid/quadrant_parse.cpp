/*
 * Reads the statements of a quadrant chart and works out the final look of its points.
 * parse_quadrant tries the shared statements first, then the keywords for axes, quadrant texts and
 * classes, and takes what is left as a point. Points and classes use the same style_list, which
 * leaves unnamed fields at their unset values. A point keeps its class by name only;
 * resolved_style looks it up when drawing, so a classDef may stand after the points that use it.
 */
#include "editor/mermaid/chart_words.hpp"
#include "editor/mermaid/css_color.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/quadrant.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// Both counts are checked before an entry is added, so the 1001st point is the first to fail.
constexpr std::size_t kMaxPoints = 1000, kMaxClasses = 200;
constexpr double kMaxRadius = 100, kMaxStroke = 50;

// "left --> right" or "left" alone.
void axis(std::string_view rest, std::string& low, std::string& high) {
    // Without an arrow, npos makes substr take the whole text as the low end. Both ends are
    // written either way, so a later line for the same axis replaces the earlier one entirely.
    std::size_t arrow = rest.find("-->");
    low = label_text(rest.substr(0, arrow));
    high = arrow == std::string_view::npos ? std::string() : label_text(rest.substr(arrow + 3));
}

// "radius: 12, color: #ff3300, stroke-color: #10f0f0, stroke-width: 5px"
Status style_list(std::string_view list, int line, PointStyle& style) {
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t comma = list.find(',', pos);
        std::string_view item = trim(list.substr(pos, comma == std::string_view::npos ? comma : comma - pos));
        pos = comma == std::string_view::npos ? list.size() : comma + 1;
        // Lets trailing commas and an empty list pass, which a point without styles needs.
        if (item.empty()) continue;
        std::size_t colon = item.find(':');
        if (colon == std::string_view::npos)
            return syntax_error(line, "Stilangabe „Name: Wert“ erwartet, gefunden „" + std::string(item) + "“");
        std::string_view key = trim(item.substr(0, colon)), value = trim(item.substr(colon + 1));
        if (key == "color" || key == "stroke-color") {
            auto color = css_color(value);
            if (!color) return syntax_error(line, "Farbe erwartet, gefunden „" + std::string(value) + "“");
            (key == "color" ? style.fill : style.stroke) = *color;
        } else if (key == "radius" || key == "stroke-width") {
            // The unit is optional: "5px" and "5" both give 5.
            if (value.ends_with("px")) value.remove_suffix(2);
            auto v = read_number(value);
            double limit = key == "radius" ? kMaxRadius : kMaxStroke;
            // Negative numbers must not get through, since a negative field means "not set" in
            // PointStyle; 0 is a real value.
            if (!v || *v < 0 || *v > limit)
                return syntax_error(line, "Zahl von 0 bis " + std::to_string(static_cast<int>(limit)) +
                                              " erwartet, gefunden „" + std::string(value) + "“");
            (key == "radius" ? style.radius : style.stroke_width) = *v;
        } else {
            return syntax_error(line, "unbekannte Stilangabe „" + std::string(key) +
                                          "“ (color, radius, stroke-color, stroke-width)");
        }
    }
    return ok_status();
}

}  // namespace

Result<QuadrantChart> parse_quadrant(const std::vector<SourceLine>& lines) {
    QuadrantChart q;
    Status st = each_statement(lines, [&](const SourceLine& line) -> Status {
        // A filled result means the line was dealt with, successfully or not, and is passed on as
        // it is.
        if (auto shared = shared_statement(line, q.title, nullptr)) return *shared;
        std::string_view t = line.text;
        const int n = line.number;
        std::string_view rest;
        if (keyword_line(t, "x-axis", rest)) {
            axis(rest, q.x_left, q.x_right);
        } else if (keyword_line(t, "y-axis", rest)) {
            axis(rest, q.y_bottom, q.y_top);
        } else if (t.starts_with("quadrant-") && t.size() > 9 && t[9] >= '1' && t[9] <= '4' &&
                   keyword_line(t, t.substr(0, 10), rest)) {
            // The digit gives the index, so quadrant-1 is stored at 0, the order in which the
            // drawing code lists its corners.
            q.quadrants[t[9] - '1'] = label_text(rest);
        } else if (keyword_line(t, "classDef", rest)) {
            std::size_t sp = rest.find_first_of(" \t");
            if (sp == std::string_view::npos) return syntax_error(n, "„classDef Name Stile“ erwartet");
            if (q.classes.size() >= kMaxClasses) return too_many(n, "Klassen", kMaxClasses);
            PointStyle style;
            if (auto st = style_list(rest.substr(sp + 1), n, style); !st) return st;
            // Assigns the whole style, so a repeated name replaces the earlier definition instead
            // of adding to it.
            q.classes[std::string(rest.substr(0, sp))] = style;
        } else {
            // Name(:::class)?: [x, y] styles
            std::size_t open = t.find('['), close = t.find(']');
            // The last colon before the bracket ends the name, so the name may hold colons itself.
            // In "A:::hot: [0.3, 0.6]" it is the one after "hot".
            std::size_t colon = open == std::string_view::npos ? open : t.rfind(':', open);
            // Only blanks may stand between that colon and the bracket; "A:::hot [0.3, 0.6]" fails
            // because "hot" follows the last colon.
            if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
                colon == std::string_view::npos || !trim(t.substr(colon + 1, open - colon - 1)).empty())
                return syntax_error(n, "Punkt „Name: [x, y]“, Achse, Quadrant oder „title“ erwartet, gefunden „" +
                                           std::string(t) + "“");
            if (q.points.size() >= kMaxPoints) return too_many(n, "Punkte", kMaxPoints);
            QuadrantPoint p;
            std::string_view name = t.substr(0, colon);
            // Splits "A:::hot" into the label "A" and the class "hot". The class isn't checked
            // here; an undefined one falls through to the theme.
            if (std::size_t cls = name.find(":::"); cls != std::string_view::npos) {
                p.class_name = std::string(trim(name.substr(cls + 3)));
                name = name.substr(0, cls);
            }
            p.label = label_text(name);
            std::string_view coords = t.substr(open + 1, close - open - 1);
            std::size_t comma = coords.find(',');
            auto x = comma == std::string_view::npos ? std::nullopt : read_number(coords.substr(0, comma));
            auto y = comma == std::string_view::npos ? std::nullopt : read_number(coords.substr(comma + 1));
            // Both ends of the range are allowed, so a point may lie on the border.
            if (!x || !y || *x < 0 || *x > 1 || *y < 0 || *y > 1)
                return syntax_error(n, "Koordinaten „[x, y]“ zwischen 0 und 1 erwartet, gefunden „[" +
                                           std::string(coords) + "]“");
            p.x = *x;
            p.y = *y;
            // What follows the bracket is the point's own style, which outranks its class.
            if (auto st = style_list(t.substr(close + 1), n, p.style); !st) return st;
            q.points.push_back(std::move(p));
        }
        return ok_status();
    });
    if (!st) return Error{st.error()};
    return q;
}

PointStyle resolved_style(const QuadrantChart& chart, const QuadrantPoint& point, const PointStyle& theme_style) {
    PointStyle s = point.style;
    // Fills unset fields only, so whichever source is applied first wins.
    auto fill_from = [&s](const PointStyle& from) {
        if (s.fill.empty()) s.fill = from.fill;
        if (s.stroke.empty()) s.stroke = from.stroke;
        if (s.radius < 0) s.radius = from.radius;
        if (s.stroke_width < 0) s.stroke_width = from.stroke_width;
    };
    // The class has to come before the theme, which would otherwise fill the gaps first. A point
    // with radius 12 and a class with radius 8 and a red fill give radius 12 and red, the rest
    // from the theme.
    if (auto it = chart.classes.find(point.class_name); it != chart.classes.end()) fill_from(it->second);
    fill_from(theme_style);
    return s;
}

}  // namespace qv
