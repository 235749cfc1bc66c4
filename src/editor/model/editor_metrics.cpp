/*
 * Turns a note and its settings into what the editor column shows: the info panel's texts, the
 * column's width and margin, and usable text sizes. info_panel_rows draws on the small formatting
 * and counting functions above it. The geometry and clamping functions work on plain numbers and
 * need no note.
 */
#include "editor/model/editor_metrics.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "editor/model/properties.hpp"
#include "store/text.hpp"
#include "store/timefmt.hpp"

namespace qv {

std::string format_local_datetime(TimePoint t) { return format_local(t, "%d.%m.%Y %H:%M"); }

std::string reading_time(std::size_t words) {
    // 200 words give 1 and 201 give 2; an empty note is raised from 0 to 1.
    float minutes = std::ceil(static_cast<float>(words) / 200.0f);
    auto m = static_cast<std::uint32_t>(std::max(minutes, 1.0f));
    return std::to_string(m) + " Min.";
}

std::size_t paragraph_count(std::string_view body) {
    std::size_t count = 0, start = 0;
    while (true) {
        std::size_t at = body.find("\n\n", start);
        std::string_view piece = body.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        // Four line feeds in a row leave an empty piece between two breaks, which must not count
        // as a paragraph.
        if (!is_blank(piece)) ++count;
        if (at == std::string_view::npos) return count;
        start = at + 2;
    }
}

namespace {

// The first "created" entry decides, in any letter case: its text, or else the first item of its
// list. If it has neither, the search stops and the note's own creation time is used.
std::string created_value(const Note& note) {
    for (const auto& e : note.frontmatter) {
        if (key_differs_ignore_case(e.key, "created")) continue;
        if (const auto* t = e.value.as_text()) return t->text;
        if (const auto* l = e.value.as_list(); l && !l->items.empty()) return l->items.front();
        break;
    }
    return format_local_datetime(note.created);
}

std::string tag_line(const std::vector<std::string>& tags) {
    if (tags.empty()) return "\u2013";
    return hashtag_line(tags);
}

}  // namespace

std::vector<InfoRow> info_panel_rows(const Note& note, std::string_view display_path) {
    const std::size_t words = note.word_count();
    return {
        {"Wörter", std::to_string(words)},
        {"Zeichen", std::to_string(char_count(note.body))},
        {"Lesezeit", reading_time(words)},
        {"Absätze", std::to_string(paragraph_count(note.body))},
        {"Erstellt", created_value(note)},
        {"Geändert", format_local_datetime(note.modified)},
        {"Datei", std::string(display_path)},
        {"Tags", tag_line(note.tags())},
    };
}

ColumnGeometry editor_column_geometry(float available, float editor_width) {
    ColumnGeometry g;
    // With 1000 available and a setting of 700, the width is 700 and the margin 150. With 300
    // available, the width is held at 240 and the margin is 30. The minimums take precedence over
    // fitting into `available`.
    g.width = std::max(std::min(available - 96.0f, editor_width), 240.0f);
    g.margin = std::max(0.5f * (available - g.width), 24.0f);
    return g;
}

float clamped_font_size(float font_size) {
    // std::clamp would pass NaN through, because every comparison with it is false, so this test
    // has to come first.
    if (!std::isfinite(font_size)) return 16.0f;
    return std::clamp(font_size, 6.0f, 96.0f);
}

float clamped_line_spacing(float line_spacing) {
    if (!std::isfinite(line_spacing)) return 1.45f;
    return std::clamp(line_spacing, 0.5f, 4.0f);
}

}  // namespace qv
