/*
 * Reads an XY chart's statements into an XyChart, turns diagram configuration into drawing
 * options, and computes the tick values of number axes. The header word sets the orientation;
 * after it, each line's first word selects a handler, where a title or axis replaces earlier
 * settings and a bar or line adds a series. The helpers pass views into the source line along and
 * copy text only when it is stored.
 */
#include <cmath>

#include "editor/mermaid/css_color.hpp"
#include "editor/mermaid/diagram_config.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/xychart.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// The error messages below spell out both limits as text, so a change here needs the same change
// there.
constexpr std::size_t kMaxSeries = 32;
constexpr std::size_t kMaxValues = 1000;

// A title: a quoted text, or the words up to `stop` (a "[" or a number range).
std::pair<std::string, std::string_view> leading_text(std::string_view s) {
    // Only a quoted text is split off here. Anything else comes back whole as the second part with
    // an empty first, and the callers look for an unquoted title themselves. If the closing quote
    // is absent, the rest of the line is the title.
    s = trim(s);
    if (!s.empty() && s.front() == '"') {
        std::size_t q = s.find('"', 1);
        if (q == std::string_view::npos) return {decode_entities(s.substr(1)), {}};
        return {decode_entities(s.substr(1, q - 1)), trim(s.substr(q + 1))};
    }
    return {{}, s};
}

Result<std::vector<std::string_view>> bracket_list(std::string_view s, int n) {
    s = trim(s);
    if (s.empty() || s.front() != '[') return syntax_error(n, "Liste in „[ … ]“ erwartet, gefunden „" + std::string(s) + "“");
    if (s.back() != ']') return syntax_error(n, "„]“ am Ende der Liste erwartet");
    // Passing both bracket tests means at least two characters, since a lone "[" fails the second,
    // so size() - 2 cannot wrap around.
    std::string_view inner = trim(s.substr(1, s.size() - 2));
    // "[ ]" is a list without items.
    if (inner.empty()) return std::vector<std::string_view>{};
    return split_outside_quotes(inner, ',');
}

// Reads what follows "x-axis" or "y-axis": a title, a category list or a range, or a title with
// one of the two. The title is replaced on every call, even by an empty one; a statement with just
// a title leaves an earlier list or range in place.
Status axis(XyAxis& a, std::string_view s, int n, bool categories_allowed) {
    auto [title, rest] = leading_text(s);
    a.title = title;
    if (rest.empty()) return ok_status();
    if (rest.front() == '[') {
        if (!categories_allowed) return syntax_error(n, "die y-Achse hat keine Kategorien, nur „min --> max“");
        auto items = bracket_list(rest, n);
        if (!items) return Error{items.error()};
        if (items->size() > kMaxValues) return syntax_error(n, "höchstens 1000 Kategorien");
        a.categories.clear();
        for (auto it : *items) a.categories.push_back(decode_entities(unquote(it)));
        return ok_status();
    }
    std::size_t arrow = rest.find("-->");
    if (arrow == std::string_view::npos) {
        if (!a.title.empty()) return syntax_error(n, "„[Kategorien]“ oder „min --> max“ erwartet, gefunden „" + std::string(rest) + "“");
        // an unquoted title, maybe followed by a range or a list
        std::size_t bracket = rest.find('[');
        if (bracket != std::string_view::npos) {
            std::string t = decode_entities(trim(rest.substr(0, bracket)));
            // The remainder begins with "[", so this call goes no deeper. It also empties the
            // title, which is why the title is set afterwards.
            Status st = axis(a, rest.substr(bracket), n, categories_allowed);
            a.title = t;
            return st;
        }
        a.title = decode_entities(rest);
        return ok_status();
    }
    std::string_view lo = trim(rest.substr(0, arrow)), hi = trim(rest.substr(arrow + 3));
    if (a.title.empty()) {  // "title min --> max": the title is everything before the last word
        // In "Speed in km 40 --> 110" the part before the arrow splits at its last blank into the
        // title "Speed in km" and the number 40. After a quoted title the whole part must be a
        // number.
        std::size_t sp = lo.find_last_of(" \t");
        if (sp != std::string_view::npos) {
            a.title = decode_entities(trim(lo.substr(0, sp)));
            lo = trim(lo.substr(sp + 1));
        }
    }
    auto vlo = read_number(lo), vhi = read_number(hi);
    if (!vlo || !vhi) return syntax_error(n, "Bereich „min --> max“ aus zwei Zahlen erwartet");
    // The two numbers keep their written order, so "10 --> 0" is stored with min above max and
    // users of the range must allow for it.
    a.has_range = true;
    a.min = *vlo;
    a.max = *vhi;
    // The list has to go, because an axis with categories is drawn as a category axis whatever its
    // range.
    a.categories.clear();
    return ok_status();
}

// Reads an optional name and a list of numbers. The series is added only after every item has been
// read, so an error leaves the chart's series as they were.
Status series(XyChart& c, bool bar, std::string_view s, int n) {
    if (c.series.size() >= kMaxSeries) return syntax_error(n, "höchstens 32 Datenreihen");
    XySeries ser;
    ser.bar = bar;
    auto [name, rest] = leading_text(s);
    ser.name = name;
    if (name.empty()) {
        std::size_t bracket = rest.find('[');
        if (bracket != std::string_view::npos) {
            ser.name = decode_entities(trim(rest.substr(0, bracket)));
            rest = trim(rest.substr(bracket));
        }
    }
    auto items = bracket_list(rest, n);
    if (!items) return Error{items.error()};
    if (items->size() > kMaxValues) return syntax_error(n, "höchstens 1000 Werte je Datenreihe");
    for (auto it : *items) {
        auto v = read_number(it);
        if (!v) return syntax_error(n, "eine Zahl erwartet, gefunden „" + std::string(it) + "“");
        ser.values.push_back(*v);
    }
    c.series.push_back(std::move(ser));
    return ok_status();
}

}  // namespace

Result<XyChart> parse_xychart(const std::vector<SourceLine>& lines) {
    XyChart c;
    // Needs at least one line, the header.
    auto [head, orientation] = first_word(lines[0].text);
    (void)head;
    if (orientation == "horizontal") c.horizontal = true;
    else if (!orientation.empty() && orientation != "vertical")
        return syntax_error(lines[0].number, "„horizontal“ oder „vertical“ erwartet, gefunden „" + std::string(orientation) + "“");
    Status st = each_statement(lines, [&c](const SourceLine& l) -> Status {
        int n = l.number;
        auto [kw, rest] = first_word(l.text);
        if (kw == "title") c.title = unquote(decode_entities(rest));
        else if (kw == "x-axis") return axis(c.x, rest, n, true);
        else if (kw == "y-axis") return axis(c.y, rest, n, false);
        else if (kw == "bar" || kw == "line") return series(c, kw == "bar", rest, n);
        else
            return syntax_error(n, "„title“, „x-axis“, „y-axis“, „bar“ oder „line“ erwartet, gefunden „" +
                                       std::string(kw) + "“");
        return ok_status();
    });
    if (!st) return Error{st.error()};
    return c;
}

// Width and height are held between 100 and 4000, whatever the configuration asks for.
XyChartConfig xychart_config(const DiagramConfig& config) {
    XyChartConfig cfg;
    const std::string k = "config.xyChart.", v = "config.themeVariables.xyChart.";
    cfg.width = std::clamp(config.number(k + "width", cfg.width), 100.0, 4000.0);
    cfg.height = std::clamp(config.number(k + "height", cfg.height), 100.0, 4000.0);
    cfg.show_title = config.flag(k + "showTitle", true);
    // Any other word counts as upright and overrides a "horizontal" in the header; only an absent
    // setting leaves the header's choice.
    if (auto o = config.get(k + "chartOrientation")) cfg.horizontal = *o == "horizontal";
    cfg.show_data_label = config.flag(k + "showDataLabel", false);
    cfg.data_label_outside = config.flag(k + "showDataLabelOutsideBar", false);
    if (auto c = config.color(v + "titleColor")) cfg.title_color = *c;
    if (auto p = config.get(v + "plotColorPalette")) {
        for (auto item : split_outside_quotes(*p, ','))
            if (auto c = css_color(item); c && cfg.palette.size() < 64) cfg.palette.push_back(*c);
    }
    return cfg;
}

// Takes the bounds in either order and returns the ticks in ascending order. Bounds that are not
// finite give no ticks.
std::vector<double> axis_ticks(double min, double max) {
    std::vector<double> out;
    if (!std::isfinite(min) || !std::isfinite(max)) return out;
    if (min > max) std::swap(min, max);
    double span = max - min;
    if (span <= 0 || !std::isfinite(span)) return {min};
    double raw = span / 10;
    double power = std::pow(10.0, std::floor(std::log10(raw)));
    double err = raw / power;
    // For 0 to 37, raw is 3.7, power 1 and err 3.7, so the step is 5 and the ticks run 0, 5, and
    // so on up to 35.
    double step = err >= 7.07 ? 10 * power : err >= 3.16 ? 5 * power : err >= 1.41 ? 2 * power : power;
    // For extreme spans the power of ten can underflow to zero or the step overflow; the two
    // bounds then serve as ticks.
    if (!(step > 0) || !std::isfinite(step)) return {min, max};
    // The small allowance keeps ticks that lie on a bound: 0.3 / 0.1 comes out just below 3 in
    // binary and would otherwise be rounded down to 2.
    double first = std::ceil(min / step - 1e-9);
    double last = std::floor(max / step + 1e-9);
    // The limit of 50 also ends the loop for bounds so large that adding 1 leaves k unchanged.
    for (double k = first; k <= last && out.size() < 50; k += 1) {
        double v = k * step;
        // Also turns a negative zero, which the rounding of first can produce, into plain zero, so
        // that no label reads "-0".
        if (std::fabs(v) < step * 1e-9) v = 0;
        out.push_back(v);
    }
    return out;
}

}  // namespace qv
