#pragma once
// Colour themes: the 25 named colours every custom-painted widget reads, and
// the Dear ImGui style derived from them so the toolkit's own widgets match.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/fonts.hpp"
#include "editor/model/layout_job.hpp"

namespace qv {

// Palette colours are the text layer's Rgba; every palette colour is opaque, so
// its premultiplied and straight forms are the same.
// 0xRRGGBB, opaque.
constexpr Rgba rgb_hex(std::uint32_t rgb) {
    return Rgba{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                static_cast<std::uint8_t>(rgb), 255};
}

// The colour "at" a factor f: all four channels of its premultiplied value
// multiplied by f, each rounded to the nearest integer and clamped to 0..255.
// The result is premultiplied.
Rgba premultiplied_at(Rgba c, float f);
// The same colour in straight alpha, ready for Dear ImGui: for f <= 1 the
// colour channels stay and only alpha shrinks (what the premultiplied value
// means under straight-alpha blending); above 1 the premultiplied value is
// converted back, so an opaque colour brightens.
Rgba straight_at(Rgba c, float f);

ImU32 to_imu32(Rgba c);
ImVec4 to_imvec4(Rgba c);
// Shorthand for to_imu32(straight_at(c, f)).
ImU32 imu32_at(Rgba c, float f);

struct ThemePalette {
    std::string id;    // "light", "sepia", "dark" or "graphite"
    std::string name;  // "Hell", "Sepia", "Dunkel", "Graphit"
    Rgba sidebar_bg;
    Rgba sidebar_text;
    Rgba sidebar_muted;
    Rgba sidebar_selected_bg;
    Rgba sidebar_selected_text;
    Rgba list_bg;
    Rgba hover_bg;
    Rgba list_title;
    Rgba list_muted;
    Rgba list_separator;
    Rgba editor_bg;
    Rgba text;
    Rgba muted_text;
    Rgba strong_text;
    Rgba accent;
    Rgba code_bg;
    Rgba highlight_bg;
    Rgba tag_bg;
    Rgba tag_text;
    Rgba quote_text;
    Rgba border;
    Rgba faint_bg;
    Rgba widget_bg;
    Rgba icon;
    Rgba accent_soft;
    bool dark = false;

    bool operator==(const ThemePalette&) const = default;

    // Fills `style` from the toolkit's standard dark or light look (after the
    // dark flag) and the values of this palette.
    void style_into(ImGuiStyle& style) const;
};

inline constexpr int theme_color_count = 25;

// The 25 colours in their role order (sidebar_bg first, accent_soft last).
std::array<Rgba, theme_color_count> palette_colors(const ThemePalette& p);

// The theme ids in the order the swatch row shows them.
inline constexpr std::array<std::string_view, 4> theme_ids = {"light", "sepia", "dark", "graphite"};

// The four palettes, in the order of `theme_ids`.
const std::array<ThemePalette, 4>& theme_palettes();

// Exactly "sepia", "graphite" or "dark" give those palettes; any other text
// (empty, "Dark", "Sepia", ...) gives the light one.
ThemePalette palette_for_theme(std::string_view theme);

// Applies the palette's style to the context's style (Dear ImGui keeps one
// style, used for dark and light alike). Null means the current context.
void apply_theme_style(ImGuiContext* ctx, const ThemePalette& palette);

// The text styles of the widget style, as font family and size in points.
enum class TextStyle { Small, Body, Button, Heading, Monospace };
struct TextStyleFont {
    FontFamily family;
    float size;
};
TextStyleFont text_style_font(TextStyle style);

// Values of the look that Dear ImGui's style has no slot for; custom widgets
// (the rich text field, painted buttons) use them.
inline constexpr float text_cursor_width = 2.0f;    // in `accent`
inline constexpr float interact_height = 26.0f;     // minimum height of interactive widgets
inline constexpr float selection_fill_factor = 0.28f;  // selection fill: accent at this factor
inline constexpr float pressed_fill_factor = 0.3f;     // pressed widgets' weak fill: accent at this factor

}  // namespace qv
