#pragma once
// XY charts ("xychart", "xychart-beta"): bar and line series over a category
// or number axis, drawn upright or lying.
#include <optional>
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

struct XyAxis {
    std::string title;
    std::vector<std::string> categories;  // a category axis when not empty
    bool has_range = false;               // "min --> max" was given
    double min = 0, max = 0;
};

struct XySeries {
    bool bar = false;  // else a line
    std::string name;
    std::vector<double> values;
};

struct XyChart {
    bool horizontal = false;
    std::string title;
    XyAxis x, y;
    std::vector<XySeries> series;
};

// What a diagram's configuration (front matter, init directive) can change.
struct XyChartConfig {
    double width = 700, height = 500;
    bool show_title = true;
    std::optional<bool> horizontal;      // "chartOrientation", over the header's word
    bool show_data_label = false, data_label_outside = false;
    std::string title_color;             // empty: the theme's text colour
    std::vector<std::string> palette;    // empty: the theme's
};

Result<XyChart> parse_xychart(const std::vector<SourceLine>& lines);
XyChartConfig xychart_config(const DiagramConfig& config);

// Tick values of a number axis: round steps (1, 2 or 5 times a power of ten),
// about ten of them, all within [min, max].
std::vector<double> axis_ticks(double min, double max);

}  // namespace qv
