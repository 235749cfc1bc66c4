#pragma once
// The rectangles and circles of an SVG text, read back for checks on where
// things were drawn. Only plain "<rect x= y= width= height=" and
// "<circle cx= cy= r=" forms, as our writer produces them.
#include <regex>
#include <string>
#include <vector>

namespace qv::svg_shapes {

struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
    std::string style;
};
struct Circle {
    double cx = 0, cy = 0, r = 0;
    std::string style;
};

inline std::vector<Rect> rects(const std::string& svg) {
    static const std::regex re(R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([-0-9.]+)" height="([-0-9.]+)"[^>]*style="([^"]*)")re");
    std::vector<Rect> out;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return out;
}

inline std::vector<Circle> circles(const std::string& svg) {
    static const std::regex re(R"re(<circle cx="([-0-9.]+)" cy="([-0-9.]+)" r="([-0-9.]+)" style="([^"]*)")re");
    std::vector<Circle> out;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
        out.push_back({std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), (*it)[4]});
    return out;
}

// Those whose style names the fill colour.
template <class Shape>
std::vector<Shape> filled(const std::vector<Shape>& all, const std::string& fill) {
    std::vector<Shape> out;
    for (const auto& s : all)
        if (s.style.find("fill:" + fill + ";") != std::string::npos) out.push_back(s);
    return out;
}

}  // namespace qv::svg_shapes
