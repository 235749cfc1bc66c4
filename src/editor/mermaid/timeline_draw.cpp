/*
 * Parses a timeline and lays it out as an SVG string, or passes on the parser's error. Labels are
 * wrapped and measured into cells first, because box heights depend on the wrapping; from the
 * cells come the common period height, the runs of periods sharing a section, and then the
 * coordinates. One branch places the cells in columns, the other in rows. Both draw a period's
 * dashed line before its boxes, since later SVG elements paint over earlier ones, and both set the
 * picture's size, which a long title may still widen.
 */
#include <algorithm>

#include "editor/mermaid/chart_draw.hpp"
#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "editor/mermaid/timeline.hpp"

namespace qv {
namespace {

constexpr double kBoxW = 150, kGap = 25;  // every box is this wide; space between columns
constexpr double kMargin = 20;
constexpr double kPeriod = 16, kEvent = 14, kTitle = 20;
constexpr double kPad = 10;           // text inside a box
constexpr double kMinH = 46;          // the lowest period or section box
constexpr double kEventGap = 10;      // between events of one period
constexpr double kAxisSpace = 30;     // from the boxes to the time axis and on to the events

// A label already broken into lines, and the height of its box with the padding included.
struct Cell {
    TextBox text;
    double h = 0;
};

// Wraps the label to the 130 px left between the paddings (150 - 2 * 10), then takes the larger of
// min_h and the text with its padding. With min_h 46, a text 20 high gives a box of 46 and a text
// 40 high gives 60.
Cell cell(const MermaidTheme& th, const std::string& label, double px, double min_h) {
    Cell c{wrapped_box(th, label, px, kBoxW - 2 * kPad), 0};
    c.h = std::max(min_h, c.text.h + 2 * kPad);
    return c;
}

}  // namespace

Result<std::string> timeline_svg(const std::vector<SourceLine>& lines, const MermaidTheme& th) {
    auto parsed = parse_timeline(lines);
    if (!parsed) return Error{parsed.error()};
    const Timeline& tl = *parsed;
    const std::size_t np = tl.periods.size();

    // colours follow the sections, or each period has its own
    auto colour_index = [&](std::size_t p) {
        // Periods before the first section carry -1, which is raised to 0, so they share the first
        // section's colour.
        if (!tl.sections.empty()) return std::max(tl.periods[p].section, 0);
        return th.timeline_multicolor ? static_cast<int>(p) : 0;
    };
    auto fill = [&](int index) { return cycle_color(th.scale_colors, index); };
    auto ink = [&](int index) { return scale_text_color(th, index); };

    std::vector<Cell> periods;
    std::vector<std::vector<Cell>> events(np);
    // Grows to the tallest period. Left to right, all period boxes get this height so that the
    // axis can run at one y; top down, each row has its own height instead.
    double period_h = kMinH;
    for (std::size_t p = 0; p < np; ++p) {
        periods.push_back(cell(th, tl.periods[p].text, kPeriod, kMinH));
        period_h = std::max(period_h, periods.back().h);
        for (const auto& e : tl.periods[p].events) events[p].push_back(cell(th, e, kEvent, 0));
    }
    // runs of periods in one section: [first, last + 1) and the section's label, as wide as the run (left to
    // right) or one box (top down)
    struct Run {
        std::size_t first, end;
        int section;
        TextBox label;
    };
    std::vector<Run> runs;
    double section_h = kMinH;
    // Jumps from run to run. The inner loop accepts k == p at once, so p moves on by at least one
    // period. Periods with section -1 make no run, and a section without periods is not drawn.
    for (std::size_t p = 0; p < np;) {
        std::size_t k = p;
        while (k < np && tl.periods[k].section == tl.periods[p].section) ++k;
        int s = tl.periods[p].section;
        if (s >= 0) {
            // Three periods give 3 * 175 - 25 = 500, the same width the box later gets from col_x.
            // The two must agree, or the label would be wrapped for a different box.
            double w = tl.top_down ? kBoxW : static_cast<double>(k - p) * (kBoxW + kGap) - kGap;
            runs.push_back({p, k, s, wrapped_box(th, tl.sections[static_cast<std::size_t>(s)], kPeriod, w - 2 * kPad)});
            section_h = std::max(section_h, runs.back().label.h + 2 * kPad);
        }
        p = k;
    }
    const bool has_sections = !runs.empty();

    SvgWriter svg;
    svg.theme = &th;
    const double top = tl.title.empty() ? kMargin : kMargin + 40;
    double width = 0, height = 0;

    if (!tl.top_down) {
        const double period_y = top + (has_sections ? section_h + kGap / 2 : 0);
        // With no title, no sections and period_h 46, period_y is 20, the axis lies at 96 and the
        // events start at 126.
        const double axis_y = period_y + period_h + kAxisSpace;
        auto col_x = [&](std::size_t p) { return kMargin + static_cast<double>(p) * (kBoxW + kGap); };
        for (const Run& r : runs) {
            double x0 = col_x(r.first), w = col_x(r.end - 1) + kBoxW - x0;
            scale_box(svg, x0, top, w, section_h, fill(r.section), r.label.lines, kPeriod, ink(r.section));
        }
        // This lower limit counts only when there are no periods: even a period without events
        // reaches axis_y + 30 in the loop below.
        double bottom = axis_y + 20;
        for (std::size_t p = 0; p < np; ++p) {
            double y = axis_y + kAxisSpace;
            for (const Cell& e : events[p]) y += e.h + kEventGap;
            bottom = std::max(bottom, y);
        }
        for (std::size_t p = 0; p < np; ++p) {
            double x = col_x(p), cx = x + kBoxW / 2;
            // All dashed lines end at the same bottom, whatever the number of events in the
            // column. That bottom includes the gap after the last event, which is why the height
            // below takes kEventGap off again.
            svg.line(cx, period_y + period_h, cx, bottom, th.line_color, 1, "5,5");
            scale_box(svg, x, period_y, kBoxW, period_h, fill(colour_index(p)), periods[p].text.lines, kPeriod, ink(colour_index(p)));
            double y = axis_y + kAxisSpace;
            for (const Cell& e : events[p]) {
                scale_box(svg, x, y, kBoxW, e.h, fill(colour_index(p)), e.text.lines, kEvent, ink(colour_index(p)));
                y += e.h + kEventGap;
            }
        }
        // With no periods np - 1 would wrap around, so the axis is then drawn as long as one box.
        double right = np == 0 ? kMargin + kBoxW : col_x(np - 1) + kBoxW;
        arrow(svg, {kMargin - 10, axis_y}, {right + 20, axis_y}, th.line_color, 3, 12);
        width = right + 20 + kMargin;
        height = bottom + kMargin - kEventGap;
    } else {
        // top down: sections on the left, then the periods, the axis and each period's events in a row
        const double period_x = kMargin + (has_sections ? kBoxW + kGap : 0);
        const double axis_x = period_x + kBoxW + kAxisSpace;
        const double events_x = axis_x + kAxisSpace;
        // Top edge of each row, plus one more entry for the end of the last row. Every step
        // includes the gap, so a row's height is the difference of two entries less kEventGap.
        std::vector<double> row_y(np + 1, top);
        for (std::size_t p = 0; p < np; ++p) {
            // A row is as high as its tallest cell, and its period and events are all drawn at
            // that height.
            double h = periods[p].h;
            for (const Cell& e : events[p]) h = std::max(h, e.h);
            row_y[p + 1] = row_y[p] + h + kEventGap;
        }
        for (const Run& r : runs)
            scale_box(svg, kMargin, row_y[r.first], kBoxW, row_y[r.end] - row_y[r.first] - kEventGap, fill(r.section),
                      r.label.lines, kPeriod, ink(r.section));
        double right = events_x;
        for (std::size_t p = 0; p < np; ++p) {
            double y = row_y[p], h = row_y[p + 1] - y - kEventGap;
            // With events_x at 405, two events end at 405 + 2 * 160 - 10 = 715. Without events the
            // result lies left of events_x and cannot widen the picture.
            double row_right = events_x + static_cast<double>(events[p].size()) * (kBoxW + kEventGap) - kEventGap;
            if (!events[p].empty()) svg.line(period_x + kBoxW, y + h / 2, row_right, y + h / 2, th.line_color, 1, "5,5");
            scale_box(svg, period_x, y, kBoxW, h, fill(colour_index(p)), periods[p].text.lines, kPeriod, ink(colour_index(p)));
            double x = events_x;
            for (const Cell& e : events[p]) {
                scale_box(svg, x, y, kBoxW, h, fill(colour_index(p)), e.text.lines, kEvent, ink(colour_index(p)));
                x += kBoxW + kEventGap;
            }
            right = std::max(right, row_right);
        }
        double bottom = row_y[np];
        arrow(svg, {axis_x, top - 10}, {axis_x, bottom + 20}, th.line_color, 3, 12);
        width = std::max(right, axis_x + kBoxW) + kMargin;
        height = bottom + 20 + kMargin;
    }
    if (!tl.title.empty()) {
        TextBox title = text_box(th, tl.title, kTitle, true);
        svg.text(kMargin, kMargin + 12, title.lines, kTitle, th.text_color, TextAnchor::Start, true);
        // The drawing may be narrower than its title, so the width grows to hold the title with a
        // margin on both sides.
        width = std::max(width, kMargin * 2 + title.w);
    }
    return svg.finish(width, height);
}

}  // namespace qv
