#pragma once
// Small colour arithmetic on "#rgb" and "#rrggbb" texts.
#include <optional>
#include <string>

namespace qv {

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// None for any other colour form (names, rgb(), …).
std::optional<Rgb> parse_hex_color(const std::string& c);
std::string hex_color(Rgb c);

// The inverse colour; other forms are returned unchanged.
std::string inverse_color(const std::string& c);

// `text` when it reads well on `fill`, else black or white, whichever reads
// better; `text` too when either colour is not a hex colour.
std::string readable_text(const std::string& fill, const std::string& text);

}  // namespace qv
