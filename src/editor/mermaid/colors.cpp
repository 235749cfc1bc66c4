/*
 * Converts hex colour texts to channel values and back, and builds on that to invert a colour or
 * to choose a text colour for a fill. Texts in other forms pass through unchanged.
 */
#include "editor/mermaid/colors.hpp"

#include <cmath>
#include <cstdio>

namespace qv {
namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Perceived lightness, 0 (black) to 1 (white).
double lightness(Rgb c) { return (0.299 * c.r + 0.587 * c.g + 0.114 * c.b) / 255.0; }

}  // namespace

std::optional<Rgb> parse_hex_color(const std::string& c) {
    if (c.empty() || c[0] != '#' || (c.size() != 4 && c.size() != 7)) return std::nullopt;
    int v[6];
    for (std::size_t i = 1; i < c.size(); ++i)
        if ((v[i - 1] = hex_digit(c[i])) < 0) return std::nullopt;
    // Times 17 doubles a hex digit: "#f80" gives 255, 136, 0, the same as "#ff8800".
    if (c.size() == 4) return Rgb{v[0] * 17, v[1] * 17, v[2] * 17};
    return Rgb{v[0] * 16 + v[1], v[2] * 16 + v[3], v[4] * 16 + v[5]};
}

std::string hex_color(Rgb c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r & 0xff, c.g & 0xff, c.b & 0xff);
    return buf;
}

std::string inverse_color(const std::string& c) {
    auto rgb = parse_hex_color(c);
    return rgb ? hex_color({255 - rgb->r, 255 - rgb->g, 255 - rgb->b}) : c;
}

std::string readable_text(const std::string& fill, const std::string& text) {
    auto f = parse_hex_color(fill), t = parse_hex_color(text);
    if (!f || !t) return text;
    double lf = lightness(*f);
    // Too small a gap replaces the text colour. On "#888888" (0.53) the text "#666666" (0.4) is
    // 0.13 away and becomes white, as 0.53 isn't above 0.55.
    if (std::fabs(lf - lightness(*t)) >= 0.4) return text;
    return lf > 0.55 ? "#000000" : "#ffffff";
}

}  // namespace qv
