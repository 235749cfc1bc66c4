/*
 * Draws an XY chart as an SVG string of the configured size, or passes on the parser's error. It
 * settles the categories and the value range first, then the tick labels, because their measured
 * widths decide how much room is left for the plot. Two Scale objects then map values and
 * categories to pixels, and swapping their ends is what turns an upright chart into a lying one.
 * Series are painted before the axes, so the axis lines stay on top.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "editor/mermaid/xychart.hpp"

namespace qv {
namespace {

constexpr double kTitlePx = 20, kTitlePad = 10;
constexpr double kLabelPx = 14, kLabelPad = 5;
constexpr double kAxisTitlePx = 16, kAxisTitlePad = 5;
constexpr double kTick = 5, kTickWidth = 2, kAxisLine = 2;

// Ten significant digits hide binary rounding, so 0.1 + 0.2 reads "0.3", and %g drops trailing
// zeros. The longest result, with sign and exponent, fits well within the buffer.
std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Where the values and categories go along one side of the plot.
struct Scale {
    // from may be larger than to: upright charts run their values from the bottom pixel to the top
    // one.
    double from = 0, to = 1;    // pixel positions of the axis' two ends
    double min = 0, max = 1;    // value range (number axis)
    std::size_t bands = 0;      // category axis: number of bands
    // With from 400, to 100 and values 0 to 10, the value 5 lands at 400 + 0.5 * -300 = 250. A
    // range without extent gives the middle instead of a division by zero.
    double at(double v) const { return max == min ? (from + to) / 2 : from + (v - min) / (max - min) * (to - from); }
    // Three bands over 0 to 300 have their centres at 50, 150 and 250. Zero bands count as one to
    // keep the division valid.
    double band_center(std::size_t i) const {
        return from + (to - from) * (static_cast<double>(i) + 0.5) / static_cast<double>(std::max<std::size_t>(bands, 1));
    }
    double band_width() const { return std::fabs(to - from) / static_cast<double>(std::max<std::size_t>(bands, 1)); }
};

}  // namespace

Result<std::string> xychart_svg(const std::vector<SourceLine>& lines, const DiagramConfig& config,
                                const MermaidTheme& t) {
    auto parsed = parse_xychart(lines);
    if (!parsed) return Error{parsed.error()};
    XyChart c = std::move(*parsed);
    XyChartConfig cfg = xychart_config(config);
    if (cfg.horizontal) c.horizontal = *cfg.horizontal;
    const std::vector<std::string>& palette = cfg.palette.empty() ? t.xy_palette : cfg.palette;
    const std::string& ink = t.primary_text_color;

    // The category axis: the x axis' categories, or the data's positions.
    std::size_t points = 0;
    for (const auto& s : c.series) points = std::max(points, s.values.size());
    // A category list wins over a range. The parser clears the list when a range follows it but
    // keeps has_range when a list follows a range, so the test for an empty list is needed here.
    bool number_x = c.x.categories.empty() && c.x.has_range;
    std::vector<std::string> categories = c.x.categories;
    // Without categories the positions are numbered "1", "2" and so on, up to the length of the
    // longest series.
    if (!number_x && categories.empty())
        for (std::size_t i = 0; i < points; ++i) categories.push_back(std::to_string(i + 1));

    // The value range: as given, else from the data.
    double vmin = c.y.min, vmax = c.y.max;
    if (!c.y.has_range) {
        bool any = false;
        for (const auto& s : c.series)
            for (double v : s.values) {
                vmin = any ? std::min(vmin, v) : v;
                vmax = any ? std::max(vmax, v) : v;
                any = true;
            }
        if (!any) vmin = 0, vmax = 1;
    }
    // A flat range is widened so that its value lies mid-plot: 5 to 5 becomes 4 to 6. For numbers
    // so large that adding 1 changes nothing, Scale::at still falls back to the middle.
    if (vmin == vmax) vmin -= 1, vmax += 1;
    std::vector<double> value_ticks = axis_ticks(vmin, vmax);
    std::vector<std::string> value_labels;
    for (double v : value_ticks) value_labels.push_back(number_text(v));
    std::vector<double> x_ticks;
    std::vector<std::string> x_labels;
    if (number_x) {
        x_ticks = axis_ticks(c.x.min, c.x.max);
        for (double v : x_ticks) x_labels.push_back(number_text(v));
    } else {
        x_labels = categories;
    }

    const double W = cfg.width, H = cfg.height;
    SvgWriter svg;
    svg.theme = &t;
    double top = 0;
    TextBox title;
    if (cfg.show_title && !c.title.empty()) {
        title = text_box(t, c.title, kTitlePx);
        top = title.h + 2 * kTitlePad;
    }
    // An absent title keeps an empty box, and the tests for h > 0 below then reserve no room for
    // it and draw nothing.
    TextBox x_title = c.x.title.empty() ? TextBox{} : text_box(t, c.x.title, kAxisTitlePx);
    TextBox y_title = c.y.title.empty() ? TextBox{} : text_box(t, c.y.title, kAxisTitlePx);
    const double label_h = kLabelPx * 1.5;
    auto widest = [&](const std::vector<std::string>& v) { return lines_width(t.font_family, v, kLabelPx); };
    const double value_label_w = widest(value_labels);
    const double x_label_w = widest(x_labels);
    const double axis_depth = kAxisLine + kTick + 2 * kLabelPad;  // line, tick and label padding

    // The order of the steps matters: the left edge needs the value labels, the plot width needs
    // the left edge, the slant of the labels needs the plot width, and the bottom edge needs the
    // slant. The lower limit of 20 keeps the plot from vanishing when labels take up all the
    // space.
    double left, right = 15, bottom, plot_top = top;
    double plot_w, plot_h;
    bool rotate_x = false;
    if (!c.horizontal) {
        left = axis_depth + value_label_w + (y_title.h > 0 ? y_title.h + 2 * kAxisTitlePad : 0);
        plot_w = std::max(20.0, W - left - right);
        std::size_t n = number_x ? std::max<std::size_t>(x_ticks.size(), 1) : std::max<std::size_t>(categories.size(), 1);
        // With a plot 600 wide and 6 labels, each has 100 px, and they are slanted once the widest
        // exceeds 90.
        rotate_x = x_label_w > 0.9 * plot_w / static_cast<double>(n);
        // Room for text turned by 45 degrees, where width and height both count by about 0.71. A
        // label 120 wide and 21 high needs 86.4 + 15.12, about 102 px. The factor belongs to the
        // -45 used when drawing.
        double labels = rotate_x ? x_label_w * 0.72 + label_h * 0.72 : label_h;
        bottom = axis_depth + labels + (x_title.h > 0 ? x_title.h + 2 * kAxisTitlePad : 0);
        // The topmost value label is centred on its tick, so half of it may stand above the plot.
        plot_top = top + label_h / 2;
        plot_h = std::max(20.0, H - plot_top - bottom);
    } else {
        // Lying down, the axes change places: the x labels and title take the left side, the y
        // labels and title the top.
        left = axis_depth + x_label_w + (x_title.h > 0 ? x_title.h + 2 * kAxisTitlePad : 0);
        plot_top = top + axis_depth + label_h + (y_title.h > 0 ? y_title.h + 2 * kAxisTitlePad : 0);
        // The last value label is centred on its tick and may stick out to the right by half its
        // width.
        right = std::max(15.0, text_width(t.font_family, value_labels.empty() ? "" : value_labels.back(), kLabelPx) / 2 + 5);
        plot_w = std::max(20.0, W - left - right);
        bottom = 10;
        plot_h = std::max(20.0, H - plot_top - bottom);
    }
    const double px0 = left, px1 = left + plot_w, py0 = plot_top, py1 = plot_top + plot_h;

    // the value scale runs up (upright chart) or right (lying chart); categories run right or down
    Scale value = c.horizontal ? Scale{px0, px1, vmin, vmax, 0} : Scale{py1, py0, vmin, vmax, 0};
    Scale cat = c.horizontal ? Scale{py0, py1, 0, 1, categories.size()} : Scale{px0, px1, 0, 1, categories.size()};
    if (number_x) {
        cat.min = c.x.min;
        cat.max = c.x.max;
        cat.bands = 0;
    }
    // Pixel position of value i of count along the category axis. On a number axis the values are
    // spread evenly from end to end: five values over 0 to 10 stand at 0, 2.5, 5, 7.5 and 10, and
    // a single one stands in the middle.
    auto position = [&](std::size_t i, std::size_t count) {
        if (!number_x) return cat.band_center(i);
        if (count <= 1) return cat.at((c.x.min + c.x.max) / 2);
        return cat.at(c.x.min + (c.x.max - c.x.min) * static_cast<double>(i) / static_cast<double>(count - 1));
    };
    // Keeps a value outside the range at the edge of the plot and returns its pixel. Both the
    // range and the pixel ends can run from high to low, and std::clamp needs its lower bound
    // first, hence the min and max.
    auto clamp_value = [&](double v) { return std::clamp(value.at(std::clamp(v, std::min(vmin, vmax), std::max(vmin, vmax))), std::min(value.from, value.to), std::max(value.from, value.to)); };

    if (title.h > 0) svg.text(W / 2, top / 2, title.lines, kTitlePx, cfg.title_color.empty() ? t.text_color : cfg.title_color);

    // series, in the order written
    for (std::size_t si = 0; si < c.series.size(); ++si) {
        const XySeries& s = c.series[si];
        const std::string& color = palette[si % palette.size()];
        std::size_t n = s.values.size();
        if (n == 0) continue;
        // All series use the same slot, so bars of several series at one position share their
        // centre, and later ones are painted over earlier ones.
        double slot = number_x ? std::fabs(cat.to - cat.from) / static_cast<double>(n) : cat.band_width();
        double thick = slot * 0.95;
        if (s.bar) {
            // On a category axis, values beyond the last category are left out, since their bands
            // would lie outside the plot.
            for (std::size_t i = 0; i < n && (number_x || i < categories.size()); ++i) {
                double mid = position(i, n);
                double end = clamp_value(s.values[i]);
                // Bars start at the axis end that stands for vmin, not at the value zero.
                double base = value.from;
                if (c.horizontal) svg.rect(base, mid - thick / 2, end - base, thick, color, {}, 0);
                else svg.rect(mid - thick / 2, end, thick, base - end, color, {}, 0);
                if (!cfg.show_data_label) continue;
                // The label shows the value as written, even where the bar was cut off at the
                // range.
                std::string label = number_text(s.values[i]);
                // A bar 30 thick gets a label of 10.5 px; the bounds 8 and 14 apply below about 23
                // and above 40.
                double lpx = std::clamp(thick * 0.35, 8.0, 14.0);
                double lw = text_width(t.font_family, label, lpx);
                if (c.horizontal) {
                    double x = cfg.data_label_outside ? end + 4 : end - 4;
                    svg.text(x, mid, {label}, lpx, ink, cfg.data_label_outside ? TextAnchor::Start : TextAnchor::End);
                } else {
                    double y = cfg.data_label_outside ? end - lpx : end + lpx;
                    // Inside an upright bar, a label more than 1.2 times as wide as the bar is
                    // left out. Outside labels are drawn at any width.
                    if (lw <= thick * 1.2 || cfg.data_label_outside) svg.text(mid, y, {label}, lpx, ink);
                }
            }
        } else {
            std::string d;
            for (std::size_t i = 0; i < n && (number_x || i < categories.size()); ++i) {
                double mid = position(i, n);
                double v = clamp_value(s.values[i]);
                Point p = c.horizontal ? Point{v, mid} : Point{mid, v};
                // The first point opens the path with M and the others continue it with L. The two
                // coordinates change places in a lying chart.
                d += (d.empty() ? "M" : " L") + svg_num(p.x) + "," + svg_num(p.y);
            }
            svg.path(d, {}, color, 2, {}, "stroke-linejoin:round;stroke-linecap:round");
        }
    }

    // an axis title along the left side, read upwards
    auto side_title = [&](const TextBox& title) {
        if (title.h <= 0) return;
        // The turn is around the text's own centre, which therefore stays put. After it, the
        // title's height counts as width, which matches the room reserved in left.
        double x = kAxisTitlePad + title.h / 2, y = (py0 + py1) / 2;
        begin_rotation(svg, -90, x, y);
        svg.text(x, y, title.lines, kAxisTitlePx, ink);
        end_rotation(svg);
    };

    // the category (or x number) axis
    auto cat_tick_pos = [&](std::size_t i) { return number_x ? cat.at(x_ticks[i]) : cat.band_center(i); };
    if (!c.horizontal) {
        svg.line(px0, py1 + kAxisLine / 2, px1, py1 + kAxisLine / 2, ink, kAxisLine);
        for (std::size_t i = 0; i < x_labels.size(); ++i) {
            double x = cat_tick_pos(i);
            svg.line(x, py1 + kAxisLine, x, py1 + kAxisLine + kTick, ink, kTickWidth);
            double ly = py1 + kAxisLine + kTick + kLabelPad;
            if (rotate_x) {
                // Turned around the point below the tick and anchored at its end, the label
                // finishes at its tick and runs down to the left.
                begin_rotation(svg, -45, x, ly);
                svg.text(x, ly + label_h / 2, {x_labels[i]}, kLabelPx, ink, TextAnchor::End);
                end_rotation(svg);
            } else {
                svg.text(x, ly + label_h / 2, {x_labels[i]}, kLabelPx, ink);
            }
        }
        if (x_title.h > 0) svg.text((px0 + px1) / 2, H - kAxisTitlePad - x_title.h / 2, x_title.lines, kAxisTitlePx, ink);
        // the value axis on the left
        svg.line(px0 - kAxisLine / 2, py0, px0 - kAxisLine / 2, py1 + kAxisLine, ink, kAxisLine);
        for (std::size_t i = 0; i < value_ticks.size(); ++i) {
            double y = value.at(value_ticks[i]);
            svg.line(px0 - kAxisLine - kTick, y, px0 - kAxisLine, y, ink, kTickWidth);
            svg.text(px0 - kAxisLine - kTick - kLabelPad, y, {value_labels[i]}, kLabelPx, ink, TextAnchor::End);
        }
        side_title(y_title);
    } else {
        // categories on the left, top to bottom
        svg.line(px0 - kAxisLine / 2, py0, px0 - kAxisLine / 2, py1, ink, kAxisLine);
        for (std::size_t i = 0; i < x_labels.size(); ++i) {
            double y = cat_tick_pos(i);
            svg.line(px0 - kAxisLine - kTick, y, px0 - kAxisLine, y, ink, kTickWidth);
            svg.text(px0 - kAxisLine - kTick - kLabelPad, y, {x_labels[i]}, kLabelPx, ink, TextAnchor::End);
        }
        side_title(x_title);
        // values along the top
        svg.line(px0 - kAxisLine, py0 - kAxisLine / 2, px1, py0 - kAxisLine / 2, ink, kAxisLine);
        for (std::size_t i = 0; i < value_ticks.size(); ++i) {
            double x = value.at(value_ticks[i]);
            svg.line(x, py0 - kAxisLine - kTick, x, py0 - kAxisLine, ink, kTickWidth);
            svg.text(x, py0 - kAxisLine - kTick - kLabelPad - label_h / 2, {value_labels[i]}, kLabelPx, ink);
        }
        if (y_title.h > 0)
            svg.text((px0 + px1) / 2, top + kAxisTitlePad + y_title.h / 2, y_title.lines, kAxisTitlePx, ink);
    }
    // The size is the configured one, even if the minimum plot size pushed the drawing past it.
    return svg.finish(W, H);
}

}  // namespace qv
