#include <algorithm>
#include <cmath>

#include "editor/mermaid/gantt.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kBar = 20, kRow = 24;       // bar height, row pitch
constexpr double kTop = 50, kBottom = 50;    // above the first row, below the last
constexpr double kGridTop = 35;              // grid lines start here
constexpr double kRight = 75;
constexpr double kChart = 650;               // width of the time axis
constexpr double kText = 11, kTitle = 18;
constexpr std::int64_t kDay = 86400;

std::int64_t floor_div(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : (a - b + 1) / b; }

struct Interval {
    enum Kind { Seconds, Days, Weeks, Months, Years } kind;
    std::int64_t step;       // seconds, days, months or years
    std::int64_t approx;     // length in seconds, to pick one
};

const Interval intervals[] = {
    {Interval::Seconds, 1, 1},          {Interval::Seconds, 5, 5},          {Interval::Seconds, 15, 15},
    {Interval::Seconds, 30, 30},        {Interval::Seconds, 60, 60},        {Interval::Seconds, 300, 300},
    {Interval::Seconds, 900, 900},      {Interval::Seconds, 1800, 1800},    {Interval::Seconds, 3600, 3600},
    {Interval::Seconds, 10800, 10800},  {Interval::Seconds, 21600, 21600},  {Interval::Seconds, 43200, 43200},
    {Interval::Days, 1, kDay},          {Interval::Days, 2, 2 * kDay},      {Interval::Weeks, 1, 7 * kDay},
    {Interval::Months, 1, 30 * kDay},   {Interval::Months, 3, 91 * kDay},   {Interval::Years, 1, 365 * kDay},
    {Interval::Years, 2, 730 * kDay},   {Interval::Years, 5, 1826 * kDay},  {Interval::Years, 10, 3652 * kDay},
    {Interval::Years, 50, 18262 * kDay}, {Interval::Years, 100, 36524 * kDay},
};

// Year and month (1-12) of a day number, and back.
void year_month(std::int64_t days, std::int64_t& y, int& m) {
    std::string s = format_gantt_time(days * kDay, "%Y %m");
    y = std::stoll(s.substr(0, s.find(' ')));
    m = std::stoi(s.substr(s.find(' ') + 1));
}
std::int64_t day_of(std::int64_t y, int m) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-01", static_cast<long long>(y), m);
    auto t = parse_gantt_date(buf, "YYYY-MM-DD");
    return t ? *t / kDay : 0;
}

// Tick times within [lo, hi], about `count` of them, on calendar boundaries.
std::vector<std::int64_t> ticks(std::int64_t lo, std::int64_t hi, double count) {
    double target = static_cast<double>(hi - lo) / count;
    std::size_t i = 0, n = std::size(intervals);
    while (i < n && static_cast<double>(intervals[i].approx) < target) ++i;
    if (i == n) i = n - 1;
    else if (count >= 10 && i > 0 &&
             target / static_cast<double>(intervals[i - 1].approx) < static_cast<double>(intervals[i].approx) / target)
        --i;
    const Interval& iv = intervals[i];
    std::vector<std::int64_t> out;
    auto push = [&](std::int64_t t) {
        if (t >= lo && t <= hi) out.push_back(t);
    };
    switch (iv.kind) {
        case Interval::Seconds:
            for (std::int64_t t = floor_div(lo, iv.step) * iv.step; t <= hi && out.size() < 100; t += iv.step) push(t);
            break;
        case Interval::Days:
            for (std::int64_t d = floor_div(lo, kDay); d * kDay <= hi && out.size() < 100; ++d) {
                std::int64_t y;
                int m;
                year_month(d, y, m);
                if ((d - day_of(y, m)) % iv.step == 0) push(d * kDay);
            }
            break;
        case Interval::Weeks: {
            std::int64_t d = floor_div(lo, kDay);
            d -= ((d % 7) + 11) % 7;  // back to Sunday
            for (; d * kDay <= hi && out.size() < 100; d += 7) push(d * kDay);
            break;
        }
        case Interval::Months:
        case Interval::Years: {
            std::int64_t y;
            int m;
            year_month(floor_div(lo, kDay), y, m);
            if (iv.kind == Interval::Years) {
                y = floor_div(y, iv.step) * iv.step;
                m = 1;
            } else {
                m = static_cast<int>((m - 1) / iv.step * iv.step + 1);
            }
            while (out.size() < 100) {
                std::int64_t t = day_of(y, m) * kDay;
                if (t > hi) break;
                push(t);
                if (iv.kind == Interval::Years) y += iv.step;
                else {
                    m += static_cast<int>(iv.step);
                    while (m > 12) m -= 12, ++y;
                }
            }
            break;
        }
    }
    return out;
}

}  // namespace

Result<std::string> gantt_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_gantt(lines);
    if (!parsed) return Error{parsed.error()};
    const GanttChart& g = *parsed;
    if (g.tasks.empty()) return syntax_error(lines.back().number, "mindestens eine Aufgabe („Name : Beginn, Dauer“) erwartet");

    std::int64_t lo = g.tasks[0].start, hi = g.tasks[0].end;
    for (const auto& task : g.tasks) {
        lo = std::min(lo, task.start);
        hi = std::max(hi, task.end);
    }
    if (hi <= lo) hi = lo + kDay;

    double left = 75;
    for (const auto& s : g.sections) left = std::max(left, text_width(t.font_family, s, kText) + 20);
    const double width = left + kChart + kRight;
    const double rows = static_cast<double>(g.tasks.size());
    const double height = kTop + rows * kRow + kBottom;
    auto x_of = [&](std::int64_t time) {
        return left + kChart * static_cast<double>(time - lo) / static_cast<double>(hi - lo);
    };

    SvgWriter svg;
    svg.theme = &t;
    // section bands: every other section is tinted
    for (std::size_t i = 0; i < g.tasks.size();) {
        std::size_t j = i;
        while (j < g.tasks.size() && g.tasks[j].section == g.tasks[i].section) ++j;
        int s = g.tasks[i].section;
        double y = kTop + static_cast<double>(i) * kRow - 2;
        double h = static_cast<double>(j - i) * kRow;
        if (s >= 0 && s % 2 == 0)
            svg.rect(0, y, width - kRight / 2, h, t.section_fills[(s / 2) % 2], {}, 0);
        if (s >= 0)
            svg.text(10, y + h / 2, {g.sections[static_cast<std::size_t>(s)]}, kText, t.text_color, TextAnchor::Start);
        i = j;
    }
    // time grid with its labels below
    double axis_y = height - kBottom + 6;
    // about ten ticks, fewer when their labels would not fit side by side
    double label_w = text_width(t.font_family, format_gantt_time(hi, g.axis_format), kText - 1) + 16;
    double count = std::clamp(kChart / std::max(label_w, 1.0), 2.0, 10.0);
    for (std::int64_t tick : ticks(lo, hi, count)) {
        double x = x_of(tick);
        svg.line(x, kGridTop, x, axis_y, t.grid_color, 1);
        svg.text(x, axis_y + 12, {format_gantt_time(tick, g.axis_format)}, kText - 1, t.text_color);
    }
    // tasks
    for (std::size_t i = 0; i < g.tasks.size(); ++i) {
        const GanttTask& task = g.tasks[i];
        double y = kTop + static_cast<double>(i) * kRow;
        std::string fill = task.done ? t.done_fill : task.active ? t.active_fill : task.crit ? t.crit_fill : t.task_fill;
        std::string stroke =
            task.crit ? t.crit_stroke : task.done ? t.done_stroke : task.active ? t.active_stroke : t.task_stroke;
        double x0 = x_of(task.start), x1 = x_of(task.end);
        double tw = text_width(t.font_family, task.name, kText);
        if (task.milestone) {
            double cx = x0, cy = y + kBar / 2, r = kBar / 2;
            svg.polygon({{cx, cy - r}, {cx + r, cy}, {cx, cy + r}, {cx - r, cy}}, fill, stroke, 2);
            x0 = cx - r;
            x1 = cx + r;
        } else {
            svg.rect(x0, y, std::max(1.0, x1 - x0), kBar, fill, stroke, 2, 3);
        }
        bool plain = !task.done && !task.active && !task.crit;
        if (!task.milestone && tw + 10 <= x1 - x0) {
            svg.text((x0 + x1) / 2, y + kBar / 2, {task.name}, kText, plain ? t.task_text : t.task_text_dark);
        } else if (x1 + 5 + tw <= width - 5) {
            svg.text(x1 + 5, y + kBar / 2, {task.name}, kText, t.task_text_outside, TextAnchor::Start);
        } else {
            svg.text(x0 - 5, y + kBar / 2, {task.name}, kText, t.task_text_outside, TextAnchor::End);
        }
    }
    if (!g.title.empty()) svg.text(width / 2, 25, {g.title}, kTitle, t.text_color);
    return svg.finish(width, height);
}

}  // namespace qv
