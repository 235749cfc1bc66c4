#include "editor/mermaid/text_metrics.hpp"

#include <pango/pangocairo.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "editor/mermaid/font_database.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

struct Measurer {
    PangoContext* context = nullptr;
    std::mutex mutex;
};

Measurer& measurer() {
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

PangoFontDescription* description(std::string_view family, double px, bool bold) {
    PangoFontDescription* d = pango_font_description_new();
    std::string fam(family);
    pango_font_description_set_family(d, fam.c_str());
    pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    return d;
}

}  // namespace

std::string_view drawn_line(std::string_view line, std::string& storage) {
    if (line.size() <= kMaxLineChars || char_count(line) <= kMaxLineChars) return line;
    storage = take_chars(line, kMaxLineChars) + "…";
    return storage;
}

double text_width(std::string_view family, std::string_view line, double px, bool bold) {
    if (line.empty()) return 0;
    std::string cut;
    line = drawn_line(line, cut);
    Measurer& m = measurer();
    std::lock_guard lock(m.mutex);
    PangoLayout* layout = pango_layout_new(m.context);
    PangoFontDescription* d = description(family, px, bold);
    pango_layout_set_font_description(layout, d);
    pango_layout_set_text(layout, line.data(), static_cast<int>(line.size()));
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    pango_font_description_free(d);
    g_object_unref(layout);
    return static_cast<double>(logical.width) / PANGO_SCALE;
}

FontMetrics font_metrics(std::string_view family, double px) {
    Measurer& m = measurer();
    std::lock_guard lock(m.mutex);
    PangoFontDescription* d = description(family, px, false);
    PangoFontMetrics* fm = pango_context_get_metrics(m.context, d, nullptr);
    FontMetrics r{static_cast<double>(pango_font_metrics_get_ascent(fm)) / PANGO_SCALE,
                  static_cast<double>(pango_font_metrics_get_descent(fm)) / PANGO_SCALE};
    pango_font_metrics_unref(fm);
    pango_font_description_free(d);
    return r;
}

double lines_width(std::string_view family, const std::vector<std::string>& lines, double px, bool bold) {
    double w = 0;
    for (const auto& l : lines) w = std::max(w, text_width(family, l, px, bold));
    return w;
}

}  // namespace qv
