#pragma once
// Colours written by users (style statements, "rect", "box", theme
// variables) checked before they reach an SVG style attribute.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// "#rgb", "#rrggbb" (and with alpha), "rgb(…)", "rgba(…)", "hsl(…)", "hsla(…)"
// or a CSS colour name; nullopt for anything else.
std::optional<std::string> css_color(std::string_view text);

// Whether a word is one of CSS's colour names ("Aqua", "purple", "transparent").
bool is_css_color_name(std::string_view word);

// The length of the colour at the start of `text` ("rgb(1, 2, 3) Titel" → 12),
// 0 when it does not start with one.
std::size_t css_color_prefix(std::string_view text);

}  // namespace qv
