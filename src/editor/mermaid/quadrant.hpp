#pragma once
// Quadrant charts: a title, the two axes with a text at each end, a text for
// each quadrant, and points at coordinates from 0 to 1 with their styles.
#include <map>
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

// A point's look; empty or negative fields fall back to the class, then the theme.
struct PointStyle {
    std::string fill, stroke;
    double radius = -1, stroke_width = -1;
};

struct QuadrantPoint {
    std::string label;
    double x = 0, y = 0;  // 0 to 1, y upwards
    std::string class_name;
    PointStyle style;
};

struct QuadrantChart {
    std::string title;
    std::string x_left, x_right, y_bottom, y_top;
    std::string quadrants[4];  // quadrant-1 (top right) to quadrant-4 (bottom right)
    std::vector<QuadrantPoint> points;
    std::map<std::string, PointStyle> classes;
};

Result<QuadrantChart> parse_quadrant(const std::vector<SourceLine>& lines);

// A point's style with the class and theme filled in.
PointStyle resolved_style(const QuadrantChart& chart, const QuadrantPoint& point, const PointStyle& theme_style);

}  // namespace qv
