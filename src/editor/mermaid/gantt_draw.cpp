// Gantt charts drawn: section bands, excluded days, the time grid with its
// labels, bars, milestones and vertical markers.
#include <algorithm>
#include <cmath>

#include "editor/mermaid/gantt.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

// A row is 4 higher than its bar; the section bands start 2 above the first bar to split that gap
// evenly.
constexpr double kBar = 20, kRow = 24;     // bar height, row pitch
constexpr double kTop = 50, kBottom = 50;  // above the first row, below the last
constexpr double kGridTop = 35;            // grid lines start here
constexpr double kRight = 75;
constexpr double kChart = 650;  // width of the time axis
constexpr double kText = 11, kTitle = 18;
// Caps the loops in ticks, and is also the limit above which a chart's own tick interval is set
// aside.
constexpr std::size_t kMaxTicks = 200;
constexpr std::int64_t kHour = 3600 * kGanttSecond;

// The kind decides how ticks steps through time, as months and years have no fixed length. The
// approximate length serves only to compare intervals and to estimate how many ticks they would
// give.
struct Interval {
    enum Kind { Fixed, Days, Weeks, Months, Years } kind;
    std::int64_t step;    // milliseconds (Fixed), days, weeks, months or years
    std::int64_t approx;  // length in milliseconds, to pick one
};

constexpr std::int64_t S = kGanttSecond, D = kGanttDay;
// Must stay sorted by approximate length, because automatic stops at the first entry that is long
// enough.
const Interval intervals[] = {
    {Interval::Fixed, 1, 1},          {Interval::Fixed, 5, 5},          {Interval::Fixed, 10, 10},
    {Interval::Fixed, 50, 50},        {Interval::Fixed, 100, 100},      {Interval::Fixed, 500, 500},
    {Interval::Fixed, S, S},          {Interval::Fixed, 5 * S, 5 * S},  {Interval::Fixed, 15 * S, 15 * S},
    {Interval::Fixed, 30 * S, 30 * S}, {Interval::Fixed, 60 * S, 60 * S}, {Interval::Fixed, 300 * S, 300 * S},
    {Interval::Fixed, 900 * S, 900 * S}, {Interval::Fixed, 1800 * S, 1800 * S}, {Interval::Fixed, kHour, kHour},
    {Interval::Fixed, 3 * kHour, 3 * kHour}, {Interval::Fixed, 6 * kHour, 6 * kHour},
    {Interval::Fixed, 12 * kHour, 12 * kHour}, {Interval::Days, 1, D}, {Interval::Days, 2, 2 * D},
    {Interval::Weeks, 1, 7 * D},      {Interval::Months, 1, 30 * D},    {Interval::Months, 3, 91 * D},
    {Interval::Years, 1, 365 * D},    {Interval::Years, 2, 730 * D},    {Interval::Years, 5, 1826 * D},
    {Interval::Years, 10, 3652 * D},  {Interval::Years, 50, 18262 * D}, {Interval::Years, 100, 36524 * D},
    {Interval::Years, 500, 182621 * D}, {Interval::Years, 1000, 365242 * D},
};

// Picks the first interval at least as long as the span divided by count. With ten ticks wanted,
// the next shorter one is taken if it is closer in ratio: 30 days give a target of 3 days, and 3 /
// 2 = 1.5 is less than 7 / 3, so ticks come every 2 days. With a smaller count the labels need the
// room, so the longer interval stays.
Interval automatic(std::int64_t lo, std::int64_t hi, double count) {
    double target = static_cast<double>(hi - lo) / count;
    std::size_t i = 0, n = std::size(intervals);
    while (i < n && static_cast<double>(intervals[i].approx) < target) ++i;
    // Beyond the longest entry, as with 10000 years at a count of 2, the longest is used.
    if (i == n) i = n - 1;
    else if (count >= 10 && i > 0 &&
             target / static_cast<double>(intervals[i - 1].approx) < static_cast<double>(intervals[i].approx) / target)
        --i;
    return intervals[i];
}

Interval of_setting(const GanttTickInterval& t) {
    std::int64_t c = t.count;
    switch (t.unit) {
        case GanttTickInterval::Millisecond: return {Interval::Fixed, c, c};
        case GanttTickInterval::Second: return {Interval::Fixed, c * S, c * S};
        case GanttTickInterval::Minute: return {Interval::Fixed, c * 60 * S, c * 60 * S};
        case GanttTickInterval::Hour: return {Interval::Fixed, c * kHour, c * kHour};
        case GanttTickInterval::Day: return {Interval::Days, c, c * D};
        case GanttTickInterval::Week: return {Interval::Weeks, c, c * 7 * D};
        case GanttTickInterval::Month: return {Interval::Months, c, c * 30 * D};
    }
    // Reached only by a unit outside the enum.
    return {Interval::Days, 1, D};
}

// Tick times within [lo, hi] on calendar boundaries; at most kMaxTicks, and
// every loop below runs about as often as it yields ticks.
std::vector<std::int64_t> ticks(std::int64_t lo, std::int64_t hi, const Interval& iv, int week_start) {
    std::vector<std::int64_t> out;
    // Several loops start at a boundary before lo; such times are dropped here and do not count
    // towards the limit.
    auto push = [&](std::int64_t t) {
        if (t >= lo && t <= hi) out.push_back(t);
    };
    switch (iv.kind) {
        case Interval::Fixed:
            // Rounds lo up to a multiple of the step, counted from 1970: with lo = 7 and a step of
            // 5 the first tick is at 10.
            for (std::int64_t t = gantt_floor_div(lo + iv.step - 1, iv.step) * iv.step; t <= hi && out.size() < kMaxTicks;
                 t += iv.step)
                push(t);
            break;
        case Interval::Days:  // days of the month 1, 1 + step, …: each round a tick or a month's start
            for (std::int64_t d = gantt_floor_div(lo, D); d * D <= hi && out.size() < kMaxTicks;) {
                GanttCivil c = gantt_civil_from_days(d);
                // How far the day is past the last tick day of its month. With a step of 4, day 6
                // gives 5 % 4 = 1, so the loop goes 3 days on to day 9.
                std::int64_t off = (c.day - 1) % iv.step;
                if (off == 0) {
                    push(d * D);
                    off = iv.step;
                } else {
                    off = iv.step - off;
                }
                std::int64_t next_month = c.month == 12 ? gantt_days_from_civil(c.year + 1, 1, 1)
                                                        : gantt_days_from_civil(c.year, c.month + 1, 1);
                // Never steps over the first of a month, where the count starts again. With a step
                // of 2 a month of 31 days has ticks on the 31st and on the 1st right after it.
                d = std::min(d + off, next_month);
            }
            break;
        case Interval::Weeks: {
            std::int64_t d = gantt_floor_div(lo, D);
            // Goes back to the day the week starts on: from a Wednesday (3) with weeks starting on
            // Monday (1) it is (3 - 1 + 7) % 7 = 2 days. Adding 7 keeps the remainder from being
            // negative.
            d -= (gantt_weekday(d) - week_start + 7) % 7;
            for (; d * D <= hi && out.size() < kMaxTicks; d += 7 * iv.step) push(d * D);
            break;
        }
        case Interval::Months:
        case Interval::Years: {
            GanttCivil c = gantt_civil_from_days(gantt_floor_div(lo, D));
            // Years are handled as twelve months each, so one loop serves both kinds.
            std::int64_t months = iv.kind == Interval::Years ? 12 * iv.step : iv.step;
            std::int64_t m = c.year * 12 + (c.month - 1);
            // Rounds the running month number down to a multiple of the step, which puts quarters
            // on January, April, July and October. May 2024 is 2024 * 12 + 4 = 24292, rounded down
            // to 24291, April.
            m = gantt_floor_div(m, months) * months;
            for (; out.size() < kMaxTicks; m += months) {
                std::int64_t y = gantt_floor_div(m, 12);
                if (y > 9999) break;
                std::int64_t t = gantt_days_from_civil(y, static_cast<unsigned>(m - y * 12 + 1), 1) * D;
                if (t > hi) break;
                push(t);
            }
            break;
        }
    }
    return out;
}

}  // namespace

// Parses the chart, gives each task a row, finds the time span and then draws. SVG paints in
// order, so the section bands and excluded days come first, then the grid, and the bars with their
// names on top. The extent of texts that may stand out is gathered on the way, and the picture is
// widened at the end. A parse error is returned unchanged.
Result<std::string> gantt_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_gantt(lines);
    if (!parsed) return Error{parsed.error()};
    const GanttChart& g = *parsed;
    const bool compact = g.compact || t.gantt_compact;

    // rows: one a task, or in compact mode shared by tasks that do not overlap
    std::vector<int> row(g.tasks.size(), -1);
    int rows = 0;
    {
        std::vector<std::int64_t> row_end;  // of the current section's rows
        // No section has index -2, as tasks before the first section have -1, so the first task
        // with a row opens a new group.
        int section = -2, first = 0;
        for (std::size_t i = 0; i < g.tasks.size(); ++i) {
            const GanttTask& task = g.tasks[i];
            // Markers keep row -1, which the band loop below uses to skip them.
            if (task.vert) continue;
            if (task.section != section) {
                section = task.section;
                first = rows;
                row_end.clear();
            }
            // Means a new row unless compact mode finds one that is free. A task may start at the
            // very moment the previous one ends: with rows ending at 20 and 10, a task starting at
            // 15 goes into the second.
            std::size_t r = row_end.size();
            if (compact)
                for (std::size_t k = 0; k < row_end.size(); ++k)
                    if (row_end[k] <= task.start) {
                        r = k;
                        break;
                    }
            if (r == row_end.size()) {
                row_end.push_back(task.end);
                ++rows;
            } else {
                row_end[r] = task.end;
            }
            row[i] = first + static_cast<int>(r);
        }
    }

    std::int64_t lo = 0, hi = 0;
    bool any = false;
    for (const auto& task : g.tasks) {
        lo = any ? std::min(lo, task.start) : task.start;
        hi = any ? std::max(hi, task.end) : task.end;
        any = true;
    }
    // Tasks that all lie at one moment get a day's span, so that the axis has a length. Without
    // tasks both ends stay 0, and x_of avoids the division.
    if (hi <= lo) hi = lo + (any ? kGanttDay : 0);

    double left = 75;
    std::vector<TextBox> section_text;
    for (const auto& s : g.sections) {
        section_text.push_back(text_box(t, s, kText));
        left = std::max(left, section_text.back().w + 20);
    }
    const double top = g.top_axis ? 20 : 0;
    double width = left + kChart + kRight;
    const double height = top + kTop + rows * kRow + kBottom;
    auto x_of = [&](std::int64_t time) {
        return hi > lo ? left + kChart * static_cast<double>(time - lo) / static_cast<double>(hi - lo) : left;
    };
    // The horizontal extent of what is drawn; only texts that may stand out of the picture update
    // it.
    double min_x = 0, max_x = width;

    SvgWriter svg;
    svg.theme = &t;
    // section bands: every other section is tinted
    for (std::size_t i = 0; i < g.tasks.size();) {
        std::size_t j = i;
        // Start values for a run of tasks without rows. If hi_row is still -1 after the loop, the
        // section holds only markers and gets neither band nor label.
        int lo_row = INT32_MAX, hi_row = -1;
        while (j < g.tasks.size() && g.tasks[j].section == g.tasks[i].section) {
            if (row[j] >= 0) lo_row = std::min(lo_row, row[j]), hi_row = std::max(hi_row, row[j]);
            ++j;
        }
        int s = g.tasks[i].section;
        i = j;
        if (hi_row < 0) continue;
        double y = top + kTop + lo_row * kRow - 2;
        double h = (hi_row - lo_row + 1) * kRow;
        // Only even sections are tinted, taking turns with two fills: sections 0 and 4 use the
        // first, 2 and 6 the second.
        if (s >= 0 && s % 2 == 0) svg.rect(0, y, width - kRight / 2, h, t.section_fills[(s / 2) % 2], {}, 0);
        if (s >= 0) {
            const TextBox& box = section_text[static_cast<std::size_t>(s)];
            svg.text(10, y + h / 2, box.lines, kText, t.text_color, TextAnchor::Start);
        }
    }
    const double axis_y = height - kBottom + 6;
    const double grid_top = top + kGridTop;
    // excluded days, where a day is wide enough to be seen
    if (any && (g.excluded_weekdays || !g.excluded_days.empty()) && hi - lo <= 2000 * kGanttDay) {
        auto excluded = [&](std::int64_t d) {
            // An included day wins over both kinds of exclusion. The binary searches rely on the
            // day lists being sorted.
            if (std::binary_search(g.included_days.begin(), g.included_days.end(), d)) return false;
            return ((g.excluded_weekdays >> gantt_weekday(d)) & 1u) ||
                   std::binary_search(g.excluded_days.begin(), g.excluded_days.end(), d);
        };
        // hi is an exclusive end: with hi - 1 a chart ending at midnight does not touch the
        // following day.
        std::int64_t d0 = gantt_floor_div(lo, kGanttDay), d1 = gantt_floor_div(hi - 1, kGanttDay);
        for (std::int64_t d = d0; d <= d1; ++d) {
            if (!excluded(d)) continue;
            std::int64_t e = d;
            while (e + 1 <= d1 && excluded(e + 1)) ++e;
            // A run of excluded days becomes one rectangle, cut off at the chart's ends where only
            // part of a day is shown.
            double x0 = x_of(std::max(lo, d * kGanttDay)), x1 = x_of(std::min(hi, (e + 1) * kGanttDay));
            svg.rect(x0, grid_top, x1 - x0, axis_y - grid_top, t.exclude_fill, {}, 0);
            d = e;
        }
    }
    // time grid with its labels below (and above)
    if (any) {
        // about ten ticks, fewer when their labels would not fit side by side
        double label_w = text_width(t.font_family, format_gantt_time(hi, g.axis_format), kText - 1) + 16;
        // The label of the last moment stands for the width of all. Including its spacing of 16, a
        // width of 100 gives 650 / 100 = 6.5 ticks. The lower bound on the width avoids a division
        // by zero.
        double count = std::clamp(kChart / std::max(label_w, 1.0), 2.0, 10.0);
        Interval iv = automatic(lo, hi, count);
        if (g.tick_interval) {
            Interval set = of_setting(*g.tick_interval);
            // The chart's own interval is used only if it gives at most about 200 ticks: daily
            // ticks over 100 days are kept, over three years the automatic choice stays.
            if (static_cast<double>(hi - lo) / static_cast<double>(set.approx) <= kMaxTicks) iv = set;
        }
        for (std::int64_t tick : ticks(lo, hi, iv, g.week_start)) {
            double x = x_of(tick);
            std::string label = format_gantt_time(tick, g.axis_format);
            svg.line(x, grid_top, x, axis_y, t.grid_color, 1);
            svg.text(x, axis_y + 12, {label}, kText - 1, t.text_color);
            if (g.top_axis) svg.text(x, grid_top - 8, {label}, kText - 1, t.text_color);
        }
    }
    // tasks
    for (std::size_t i = 0; i < g.tasks.size(); ++i) {
        const GanttTask& task = g.tasks[i];
        double tw = text_width(t.font_family, task.name, kText);
        if (task.vert) {
            double x = x_of(task.start);
            svg.line(x, grid_top, x, axis_y, t.vert_color, 2, "4,2");
            svg.text(x, grid_top - 6, {task.name}, kText, t.text_color);
            // The name is centred on the line, so near either end of the axis half of it may stand
            // out.
            min_x = std::min(min_x, x - tw / 2);
            max_x = std::max(max_x, x + tw / 2);
            continue;
        }
        double y = top + kTop + row[i] * kRow;
        // Fill and stroke rank the tags differently: done comes first for the fill, crit for the
        // stroke. A task that is both has the done fill with the crit outline.
        std::string fill = task.done ? t.done_fill : task.active ? t.active_fill : task.crit ? t.crit_fill : t.task_fill;
        std::string stroke =
            task.crit ? t.crit_stroke : task.done ? t.done_stroke : task.active ? t.active_stroke : t.task_stroke;
        double x0 = x_of(task.start), x1 = x_of(task.end);
        if (task.milestone) {
            // at its start plus half its length
            double cx = (x0 + x1) / 2, cy = y + kBar / 2, r = kBar / 2;
            svg.polygon({{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}, fill, stroke, 2);
            // The diamond's corners replace the task's times, so the name is placed beside the
            // drawn mark.
            x0 = cx - r;
            x1 = cx + r;
        } else {
            // At least 1 wide, so that a very short task remains visible.
            svg.rect(x0, y, std::max(1.0, x1 - x0), kBar, fill, stroke, 2, 3);
        }
        bool plain = !task.done && !task.active && !task.crit;
        // The name goes inside the bar if 5 is left on each side, never inside a milestone.
        // Otherwise it goes to the right, or to the left if only that side has room. If neither
        // has, it stays on the right and max_x makes the picture wider.
        if (!task.milestone && tw + 10 <= x1 - x0) {
            svg.text((x0 + x1) / 2, y + kBar / 2, {task.name}, kText, plain ? t.task_text : t.task_text_dark);
        } else if (x1 + 5 + tw <= width - 5 || x0 - 5 - tw < 0) {
            svg.text(x1 + 5, y + kBar / 2, {task.name}, kText, t.task_text_outside, TextAnchor::Start);
            max_x = std::max(max_x, x1 + 10 + tw);
        } else {
            svg.text(x0 - 5, y + kBar / 2, {task.name}, kText, t.task_text_outside, TextAnchor::End);
        }
    }
    if (!g.title.empty()) {
        double title_w = text_width(t.font_family, g.title, kTitle) + 20;
        min_x = std::min(min_x, width / 2 - title_w / 2);
        max_x = std::max(max_x, width / 2 + title_w / 2);
        svg.text(width / 2, 25, {g.title}, kTitle, t.text_color);
    }
    // Nothing drawn outside the picture: widen it where texts stand out.
    if (min_x < 0 || max_x > width) {
        // An overhang on the left moves the whole drawing to the right, and the width grows by
        // both overhangs: 12 out on the left and 5 on the right make it 17 wider.
        double shift = -std::min(0.0, min_x);
        shift_body(svg, shift);
        width = std::max(width, max_x) + shift;
    }
    return svg.finish(width, height);
}

}  // namespace qv
