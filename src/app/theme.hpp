/*
 * Declares the named colours that make up one theme, the lookup that yields them by id and the
 * call that puts them to use.
 */
#pragma once
#include <string>
#include <string_view>
#include "editor/model/layout_job.hpp"
namespace qv {
// Holds everything by value, so a copy is independent.
struct ThemePalette {
    std::string id, name;
    Rgba sidebar_bg, sidebar_text, sidebar_muted, sidebar_selected_bg, sidebar_selected_text, list_bg, hover_bg, list_title,
        list_muted, list_separator, editor_bg, text, muted_text, strong_text, accent, code_bg, highlight_bg, tag_bg,
        tag_text, quote_text, border, faint_bg, widget_bg, icon, accent_soft;
    bool dark = false;
};
ThemePalette palette_for_theme(std::string_view id);
void apply_theme_style(const ThemePalette& p);
}
