/*
 * Picks repeating theme colours and writes boxes and arrows as SVG paths, lines and polygons. The
 * colour functions return references into the list or theme they are given, so those must outlive
 * the result.
 */
#include "editor/mermaid/chart_draw.hpp"

#include <cmath>
#include <cstdio>

namespace qv {

const std::string& cycle_color(const std::vector<std::string>& colors, int index) {
    // Static, because the function returns a reference and needs an empty string that outlives the
    // call.
    static const std::string none;
    if (colors.empty()) return none;
    int n = static_cast<int>(colors.size());
    // The second modulo brings negative indices into range: with 12 colours, -1 gives -1 + 12 =
    // 11.
    return colors[static_cast<std::size_t>(((index % n) + n) % n)];
}

const std::string& scale_text_color(const MermaidTheme& theme, int index) {
    const std::string& label = cycle_color(theme.scale_label_colors, index);
    return label.empty() ? theme.primary_text_color : label;
}

void scale_box(SvgWriter& svg, double x, double y, double w, double h, const std::string& fill,
               const std::vector<std::string>& lines, double px, const std::string& text_color) {
    const double r = 5;
    // Runs from the lower left corner up and round to the lower right; the lower corners stay
    // square to meet the line drawn along the bottom.
    std::string d = "M" + svg_num(x) + "," + svg_num(y + h) + " V" + svg_num(y + r) + " Q" + svg_num(x) + "," +
                    svg_num(y) + " " + svg_num(x + r) + "," + svg_num(y) + " H" + svg_num(x + w - r) + " Q" +
                    svg_num(x + w) + "," + svg_num(y) + " " + svg_num(x + w) + "," + svg_num(y + r) + " V" +
                    svg_num(y + h) + " Z";
    svg.path(d, fill, {}, 0);
    svg.line(x, y + h, x + w, y + h, inverse_color(fill), 3);
    svg.text(x + w / 2, y + h / 2, lines, px, text_color);
}

void arrow(SvgWriter& svg, Point from, Point to, const std::string& color, double width, double head) {
    double dx = to.x - from.x, dy = to.y - from.y;
    double len = std::hypot(dx, dy);
    // Equal points have no direction, and the divisions below would be by zero.
    if (len <= 0) return;
    double ux = dx / len, uy = dy / len;
    // The line ends at the back of the head. From (0,0) to (100,0) with head 10, that is (90,0),
    // with corners at (90,5) and (90,-5).
    Point base{to.x - ux * head, to.y - uy * head};
    svg.line(from.x, from.y, base.x, base.y, color, width);
    svg.polygon({to, {base.x - uy * head / 2, base.y + ux * head / 2}, {base.x + uy * head / 2, base.y - ux * head / 2}},
                color, color, 1);
}

}  // namespace qv
