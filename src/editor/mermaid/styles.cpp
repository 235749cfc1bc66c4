/*
 * Collects a diagram's style statements and works out the look of single elements from them.
 * read_style_statement files each statement in a StyleSheet, with apply_style_list filtering the
 * values as they come in. Once the statements are read, style_for merges what applies to one
 * element into a FlowStyle. The remaining functions turn that into box colours, CSS text or marked
 * label lines; they join the values unchecked and so rely on the filtering done at the start.
 */
#include "editor/mermaid/styles.hpp"

#include <cctype>
#include <cstdlib>

#include "editor/mermaid/css_color.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// A CSS value that can only be a length, a keyword or a dash list.
bool safe_style_value(std::string_view v) {
    // Semicolons, colons, quotes and parentheses are refused, so a value cannot end its
    // declaration and begin another in the CSS text built later.
    v = trim(v);
    if (v.empty() || v.size() > 64) return false;
    for (char c : v) {
        unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '.' && c != ',' && c != '%' && c != ' ' && c != '-') return false;
    }
    return true;
}

}  // namespace

void apply_style_list(FlowStyle& style, std::string_view list) {
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t comma = pos;
        int depth = 0;
        // A comma ends an item only outside parentheses: "fill:rgb(1,2,3),stroke:red" gives two
        // items, not four.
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
        // Unescaped after the split, so "stroke-dasharray:5\,5" arrives as one item and becomes
        // "5,5".
        std::string value = replace_all(trim(item.substr(colon + 1)), "\\,", ",");
        std::string_view v = trim(value);
        // The semicolon has to go first, since "red !important;" would otherwise not end with
        // "!important".
        if (!v.empty() && v.back() == ';') v.remove_suffix(1);
        if (v.ends_with("!important")) v = trim(v.substr(0, v.size() - 10));
        const bool colour = key == "fill" || key == "background" || key == "background-color" || key == "stroke" ||
                            key == "color";
        if (colour) {
            auto c = css_color(v);
            // "none" is taken for fill, background and stroke, but not for the text colour.
            if (!c && key != "color" && ascii_lower(v) == "none") c = "none";  // no paint
            // A refused colour leaves the value set earlier in place.
            if (!c) continue;
            if (key == "stroke") style.stroke = *c;
            else if (key == "color") style.color = *c;
            else style.fill = *c;
            continue;
        }
        if (!safe_style_value(v)) continue;
        std::string s(v);
        if (key == "stroke-width") style.stroke_width = s;
        else if (key == "stroke-dasharray") style.dash = s;
        else if (key == "font-style") style.font_style = s;
        else if (key == "font-weight") style.font_weight = s;
    }
}

// An empty string means unset, so merging can replace a value but not clear it; to remove paint,
// `from` has to say "none".
void merge_style(FlowStyle& into, const FlowStyle& from) {
    if (!from.fill.empty()) into.fill = from.fill;
    if (!from.stroke.empty()) into.stroke = from.stroke;
    if (!from.stroke_width.empty()) into.stroke_width = from.stroke_width;
    if (!from.color.empty()) into.color = from.color;
    if (!from.dash.empty()) into.dash = from.dash;
    if (!from.font_style.empty()) into.font_style = from.font_style;
    if (!from.font_weight.empty()) into.font_weight = from.font_weight;
}

std::vector<std::string> comma_list(std::string_view s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    // `<=` admits the position after a trailing comma, where substr still works and yields an
    // empty item that is left out.
    while (pos <= s.size()) {
        std::size_t c = s.find(',', pos);
        std::string_view item = trim(s.substr(pos, c == std::string_view::npos ? std::string_view::npos : c - pos));
        if (!item.empty()) out.emplace_back(item);
        if (c == std::string_view::npos) break;
        pos = c + 1;
    }
    return out;
}

bool read_style_statement(std::string_view t, StyleSheet& sheet, bool class_assigns) {
    // "keyword names rest": the names up to the first blank (classDef, style) or the last one (class, cssClass)
    auto split = [](std::string_view rest, bool at_last) {
        rest = trim(rest);
        // Properties may contain blanks, so classDef and style split at the first one. "class a, b
        // hot" splits at the last, giving ids "a, b" and name "hot".
        std::size_t sp = at_last ? rest.find_last_of(" \t") : rest.find_first_of(" \t");
        if (sp == std::string_view::npos) return std::pair<std::string_view, std::string_view>{rest, {}};
        return std::pair<std::string_view, std::string_view>{trim(rest.substr(0, sp)), trim(rest.substr(sp))};
    };
    // Requires a blank after the keyword, so "classDef" is not read as "class".
    auto keyword = [&](std::string_view k) { return t.starts_with(k) && t.size() > k.size() && (t[k.size()] == ' ' || t[k.size()] == '\t'); };
    if (keyword("classDef")) {
        auto [names, props] = split(t.substr(8), false);
        // A second classDef for the same name adds to the first and overrides the values it
        // repeats.
        for (const auto& name : comma_list(names)) apply_style_list(sheet.class_defs[name], props);
        return true;
    }
    if (keyword("style")) {
        auto [ids, props] = split(t.substr(5), false);
        FlowStyle s;
        apply_style_list(s, props);
        for (const auto& id : comma_list(ids)) sheet.styles.emplace_back(id, s);
        return true;
    }
    bool css = keyword("cssClass");
    if (css || (class_assigns && keyword("class"))) {
        auto [ids, names] = split(t.substr(css ? 8 : 5), true);
        if (ids.size() >= 2 && ids.front() == '"' && ids.back() == '"') ids = ids.substr(1, ids.size() - 2);
        std::string_view list = names;
        if (list.ends_with(";")) list.remove_suffix(1);
        // Stores one pair for each id and class, so two ids with two names make four.
        for (const auto& id : comma_list(ids))
            for (const auto& name : comma_list(list)) sheet.classes.emplace_back(id, name);
        return true;
    }
    return false;
}

// Later merges win: default, then classes in order, then style statements. Because `classes` is
// extended, a second call for the same element would append the sheet's classes again.
FlowStyle style_for(const StyleSheet& sheet, const std::string& id, std::vector<std::string>& classes,
                    bool with_default) {
    for (const auto& [who, name] : sheet.classes)
        if (who == id) classes.push_back(name);
    FlowStyle s;
    if (auto it = sheet.class_defs.find("default"); with_default && it != sheet.class_defs.end())
        merge_style(s, it->second);
    // Class names without a classDef contribute nothing and raise no error.
    for (const auto& name : classes)
        if (auto it = sheet.class_defs.find(name); it != sheet.class_defs.end()) merge_style(s, it->second);
    for (const auto& [who, style] : sheet.styles)
        if (who == id) merge_style(s, style);
    return s;
}

double style_width(const std::string& value, double fallback) {
    if (value.empty()) return fallback;
    double d = std::atof(value.c_str());  // "4px" reads as 4
    // Zero, negative numbers, 50 and above, and text without a leading number all give the
    // fallback; NaN fails both comparisons and does too.
    return d > 0 && d < 50 ? d : fallback;
}

BoxLook box_look(const FlowStyle& s, std::string_view fill, std::string_view stroke, std::string_view text) {
    BoxLook look;
    look.fill = s.fill.empty() ? std::string(fill) : s.fill;
    look.stroke = s.stroke.empty() ? std::string(stroke) : s.stroke;
    look.text = s.color.empty() ? std::string(text) : s.color;
    look.width = style_width(s.stroke_width, 1);
    if (!s.dash.empty()) look.dash_css = "stroke-dasharray:" + s.dash;
    return look;
}

std::string shape_css(const FlowStyle& s, std::string_view fill, std::string_view stroke, double width) {
    std::string css = "fill:" + (s.fill.empty() ? std::string(fill) : s.fill) +
                      ";stroke:" + (s.stroke.empty() ? std::string(stroke) : s.stroke) +
                      ";stroke-width:" + svg_num(style_width(s.stroke_width, width));
    if (!s.dash.empty()) css += ";stroke-dasharray:" + s.dash;
    return css;
}

std::vector<std::string> styled_lines(const std::vector<std::string>& lines, const FlowStyle& s) {
    // Other font styles return the lines unchanged.
    if (s.font_style != "italic" && s.font_style != "oblique") return lines;
    std::vector<std::string> out;
    // Each line gets its own mark because lines are drawn separately.
    for (const auto& l : lines) out.push_back(std::string(1, kItalicOn) + l);
    return out;
}

bool style_bold(const FlowStyle& s) {
    // The strings are compared exactly, so "Bold" does not count.
    return s.font_weight == "bold" || s.font_weight == "bolder" || s.font_weight == "600" ||
           s.font_weight == "700" || s.font_weight == "800" || s.font_weight == "900";
}

}  // namespace qv
