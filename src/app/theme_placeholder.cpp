// Stand-in until the themes and the font setup land: no colours, default font.
#include "app/theme.hpp"
#include "app/fonts.hpp"
namespace qv {
ThemePalette palette_for_theme(std::string_view id) { ThemePalette p; p.id = std::string(id); return p; }
void apply_theme_style(const ThemePalette&) {}
void setup_fonts() {}
}
