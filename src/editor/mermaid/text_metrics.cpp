/*
 * Measures text with pango and handles the style marks inside a line. A width request is cut to
 * its drawn length, looked up in a cache, and only on a miss laid out, with marked text split into
 * runs that become pango attributes. One shared context and both caches sit behind a single mutex,
 * which is held through the layout as well as the lookup.
 */
#include "editor/mermaid/text_metrics.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "editor/mermaid/font_database.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

struct Measurer {
    PangoContext* context = nullptr;
    std::mutex mutex;
    // Widths already measured: labels are measured for the layout and again
    // when drawn. Cleared when it grows large.
    std::unordered_map<std::string, double> widths;
    std::unordered_map<std::string, FontMetrics> metrics;
};

Measurer& measurer() {
    // The static object lives for the whole program and call_once sets up its context on first
    // use, before a caller takes the mutex. Hinting and position rounding are off so that widths
    // stay fractional and scale with the size, instead of snapping to whole pixels.
    static Measurer m;
    static std::once_flag once;
    std::call_once(once, [] {
        auto db = shared_font_database();
        m.context = pango_font_map_create_context(db->font_map);
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(m.context, opts);
        cairo_font_options_destroy(opts);
        pango_cairo_context_set_resolution(m.context, 72.0);
        pango_context_set_round_glyph_positions(m.context, FALSE);
    });
    return m;
}

// The caller frees the result. The size is absolute, in pango units: 16 px becomes 16 * 1024 =
// 16384, independent of the resolution.
PangoFontDescription* description(std::string_view family, double px, bool bold) {
    PangoFontDescription* d = pango_font_description_new();
    std::string fam(family);
    pango_font_description_set_family(d, fam.c_str());
    pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return d;
}

bool is_mark(char c) { return c == kBoldOn || c == kBoldOff || c == kItalicOn || c == kItalicOff; }

constexpr std::size_t kCacheLimit = 20000;

}  // namespace

std::string_view drawn_line(std::string_view line, std::string& storage) {
    // A character takes at least one byte, so a line of at most 2000 bytes needs no counting. The
    // view returned points into `line` or, after a cut, into `storage`, so both must outlive it.
    if (line.size() <= kMaxLineChars || char_count(line) <= kMaxLineChars) return line;
    storage = take_chars(line, kMaxLineChars) + "…";
    return storage;
}

std::vector<StyledRun> text_runs(std::string_view line, bool bold, bool italic) {
    std::vector<StyledRun> runs;
    std::size_t start = 0;
    // Runs one step past the end so that the last run is flushed like one ended by a mark. For
    // "a", bold on, "b", bold off, "c" this gives a plain, b bold, c plain. The runs are views
    // into `line`.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i < line.size() && !is_mark(line[i])) continue;
        if (i > start) runs.push_back({line.substr(start, i - start), bold, italic});
        if (i < line.size()) {
            char c = line[i];
            if (c == kBoldOn) bold = true;
            else if (c == kBoldOff) bold = false;
            else if (c == kItalicOn) italic = true;
            else italic = false;
        }
        start = i + 1;
    }
    return runs;
}

// The arguments carry the starting style in and the final style out, which lets wrap_lines feed it
// one word after another.
void style_after(std::string_view line, bool& bold, bool& italic) {
    for (char c : line) {
        if (c == kBoldOn) bold = true;
        else if (c == kBoldOff) bold = false;
        else if (c == kItalicOn) italic = true;
        else if (c == kItalicOff) italic = false;
    }
}

std::string style_marks(bool from_bold, bool from_italic, bool to_bold, bool to_italic) {
    std::string out;
    if (from_bold != to_bold) out += to_bold ? kBoldOn : kBoldOff;
    if (from_italic != to_italic) out += to_italic ? kItalicOn : kItalicOff;
    return out;
}

bool has_style_marks(std::string_view line) {
    return std::any_of(line.begin(), line.end(), is_mark);
}

std::string strip_style_marks(std::string_view line) {
    std::string out;
    out.reserve(line.size());
    for (char c : line)
        if (!is_mark(c)) out += c;
    return out;
}

double text_width(std::string_view family, std::string_view line, double px, bool bold) {
    if (line.empty()) return 0;
    std::string cut;
    line = drawn_line(line, cut);
    std::string key;
    key.reserve(family.size() + line.size() + 16);
    key += family;
    key += '\0';
    // The size is written with six decimals and ended by the weight letter, so it cannot run into
    // the line's text. Marks stay in the key, because the same words in another style have another
    // width.
    key += std::to_string(px);
    key += bold ? 'b' : 'n';
    key += line;
    Measurer& m = measurer();
    std::lock_guard lock(m.mutex);
    if (auto it = m.widths.find(key); it != m.widths.end()) return it->second;
    PangoLayout* layout = pango_layout_new(m.context);
    PangoFontDescription* d = description(family, px, bold);
    pango_layout_set_font_description(layout, d);
    if (has_style_marks(line)) {
        // the plain text with one attribute per styled run
        std::string plain;
        PangoAttrList* attrs = pango_attr_list_new();
        for (const StyledRun& r : text_runs(line, bold)) {
            // Offsets count bytes in the text without marks, since that is what pango receives.
            auto begin = static_cast<guint>(plain.size());
            plain += r.text;
            auto end = static_cast<guint>(plain.size());
            // Set for normal runs too: in a label that is bold as a whole, a bold-off run must
            // override the description's weight.
            PangoAttribute* w = pango_attr_weight_new(r.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
            w->start_index = begin;
            w->end_index = end;
            pango_attr_list_insert(attrs, w);
            if (r.italic) {
                PangoAttribute* s = pango_attr_style_new(PANGO_STYLE_ITALIC);
                s->start_index = begin;
                s->end_index = end;
                pango_attr_list_insert(attrs, s);
            }
        }
        pango_layout_set_text(layout, plain.data(), static_cast<int>(plain.size()));
        pango_layout_set_attributes(layout, attrs);
        // The layout holds its own reference to the list, and the list owns the attributes
        // inserted.
        pango_attr_list_unref(attrs);
    } else {
        pango_layout_set_text(layout, line.data(), static_cast<int>(line.size()));
    }
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    pango_font_description_free(d);
    g_object_unref(layout);
    // Back from pango units: 51200 becomes 50.
    double w = static_cast<double>(logical.width) / PANGO_SCALE;
    // Emptied as a whole rather than by age; a dropped width is simply measured again.
    if (m.widths.size() >= kCacheLimit) m.widths.clear();
    m.widths.emplace(std::move(key), w);
    return w;
}

FontMetrics font_metrics(std::string_view family, double px) {
    std::string key = std::string(family) + '\0' + std::to_string(px);
    Measurer& m = measurer();
    std::lock_guard lock(m.mutex);
    if (auto it = m.metrics.find(key); it != m.metrics.end()) return it->second;
    // Ascent and descent are taken at normal weight whatever the text's style, so the key needs
    // only family and size.
    PangoFontDescription* d = description(family, px, false);
    PangoFontMetrics* fm = pango_context_get_metrics(m.context, d, nullptr);
    FontMetrics r{static_cast<double>(pango_font_metrics_get_ascent(fm)) / PANGO_SCALE,
                  static_cast<double>(pango_font_metrics_get_descent(fm)) / PANGO_SCALE};
    pango_font_metrics_unref(fm);
    pango_font_description_free(d);
    if (m.metrics.size() >= 64) m.metrics.clear();
    m.metrics.emplace(std::move(key), r);
    return r;
}

double lines_width(std::string_view family, const std::vector<std::string>& lines, double px, bool bold) {
    // No lines give 0. Each line is measured from the same starting weight, so it must carry its
    // own marks for a style continued from the line before.
    double w = 0;
    for (const auto& l : lines) w = std::max(w, text_width(family, l, px, bold));
    return w;
}

}  // namespace qv
