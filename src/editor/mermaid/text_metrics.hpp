#pragma once
// Text measured as the rasteriser will draw it: pango over the shared font
// database with absolute sizes and unhinted metrics.
#include <string>
#include <string_view>
#include <vector>

namespace qv {

struct FontMetrics {
    double ascent = 0;
    double descent = 0;
};

// A line as it is drawn: one longer than kMaxLineChars characters is cut
// with "…" (the rasteriser's time grows with the square of a line's length).
constexpr std::size_t kMaxLineChars = 2000;
std::string_view drawn_line(std::string_view line, std::string& storage);

// Width of one line of text in SVG units at `px` pixels.
double text_width(std::string_view family, std::string_view line, double px, bool bold = false);
FontMetrics font_metrics(std::string_view family, double px);

// Width of the widest line.
double lines_width(std::string_view family, const std::vector<std::string>& lines, double px, bool bold = false);

}  // namespace qv
