#include "editor/mermaid/styles.hpp"

#include <cctype>
#include <cstdlib>

#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "store/text.hpp"

namespace qv {

bool safe_style_value(std::string_view v) {
    v = trim(v);
    if (v.empty() || v.size() > 64) return false;
    std::string low = ascii_lower(v);
    bool func = low.starts_with("rgb(") || low.starts_with("rgba(") || low.starts_with("hsl(") ||
                low.starts_with("hsla(");
    for (char c : v) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '#' || c == '.' || c == ',' || c == '%' || c == ' ' || c == '-') continue;
        if (func && (c == '(' || c == ')')) continue;
        return false;
    }
    return true;
}

void apply_style_list(FlowStyle& style, std::string_view list) {
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t comma = pos;
        int depth = 0;
        while (comma < list.size() && !(list[comma] == ',' && depth == 0)) {
            if (list[comma] == '(') ++depth;
            if (list[comma] == ')') --depth;
            if (list[comma] == '\\' && comma + 1 < list.size()) ++comma;  // "\," is a comma in a value
            ++comma;
        }
        std::string_view item = trim(list.substr(pos, comma - pos));
        pos = comma + 1;
        std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        std::string key = ascii_lower(trim(item.substr(0, colon)));
        std::string value = replace_all(trim(item.substr(colon + 1)), "\\,", ",");
        std::string_view v = trim(value);
        if (!v.empty() && v.back() == ';') v.remove_suffix(1);
        if (v.ends_with("!important")) v = trim(v.substr(0, v.size() - 10));
        if (!safe_style_value(v)) continue;
        std::string s(v);
        if (key == "fill" || key == "background" || key == "background-color") style.fill = s;
        else if (key == "stroke") style.stroke = s;
        else if (key == "stroke-width") style.stroke_width = s;
        else if (key == "color") style.color = s;
        else if (key == "stroke-dasharray") style.dash = s;
        else if (key == "font-style") style.font_style = s;
        else if (key == "font-weight") style.font_weight = s;
    }
}

void merge_style(FlowStyle& into, const FlowStyle& from) {
    if (!from.fill.empty()) into.fill = from.fill;
    if (!from.stroke.empty()) into.stroke = from.stroke;
    if (!from.stroke_width.empty()) into.stroke_width = from.stroke_width;
    if (!from.color.empty()) into.color = from.color;
    if (!from.dash.empty()) into.dash = from.dash;
    if (!from.font_style.empty()) into.font_style = from.font_style;
    if (!from.font_weight.empty()) into.font_weight = from.font_weight;
}

double style_width(const std::string& value, double fallback) {
    if (value.empty()) return fallback;
    double d = std::atof(value.c_str());  // "4px" reads as 4
    return d > 0 && d < 50 ? d : fallback;
}

std::string shape_css(const FlowStyle& s, std::string_view fill, std::string_view stroke, double width) {
    std::string css = "fill:" + (s.fill.empty() ? std::string(fill) : s.fill) +
                      ";stroke:" + (s.stroke.empty() ? std::string(stroke) : s.stroke) +
                      ";stroke-width:" + svg_num(style_width(s.stroke_width, width));
    if (!s.dash.empty()) css += ";stroke-dasharray:" + s.dash;
    return css;
}

std::vector<std::string> styled_lines(const std::vector<std::string>& lines, const FlowStyle& s) {
    if (s.font_style != "italic" && s.font_style != "oblique") return lines;
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(std::string(1, kItalicOn) + l);
    return out;
}

bool style_bold(const FlowStyle& s) {
    return s.font_weight == "bold" || s.font_weight == "bolder" || s.font_weight == "600" ||
           s.font_weight == "700" || s.font_weight == "800" || s.font_weight == "900";
}

}  // namespace qv
