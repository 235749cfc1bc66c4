#pragma once
// Gantt charts: title, dateFormat, axisFormat, tickInterval, excluded days,
// sections and tasks with ids, "after" starts, "until" ends, durations and
// the done / active / crit / milestone / vert tags.
// Times are milliseconds since 1970-01-01 on a plain calendar without time
// zones, always within the years 0 to 9999.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

constexpr std::int64_t kGanttSecond = 1000;
constexpr std::int64_t kGanttDay = 86400 * kGanttSecond;

struct GanttTask {
    std::string name, id;
    int section = -1;  // index into sections, -1 before the first
    bool done = false, active = false, crit = false, milestone = false;
    bool vert = false;  // a vertical marker: no row of its own
    std::int64_t start = 0, end = 0;
};

// "tickInterval 2day": a count of a calendar unit.
struct GanttTickInterval {
    enum Unit { Millisecond, Second, Minute, Hour, Day, Week, Month } unit = Day;
    int count = 1;
};

struct GanttChart {
    std::string title;
    std::string date_format = "YYYY-MM-DD";
    std::string axis_format = "%Y-%m-%d";
    std::optional<GanttTickInterval> tick_interval;
    int week_start = 0;            // weekday week ticks start on, 0 = Sunday
    unsigned excluded_weekdays = 0;  // bit d: weekday d (0 = Sunday) is excluded
    std::vector<std::int64_t> excluded_days, included_days;  // day numbers since 1970-01-01, sorted
    bool compact = false, top_axis = false;
    std::vector<std::string> sections;
    std::vector<GanttTask> tasks;
};

Result<GanttChart> parse_gantt(const std::vector<SourceLine>& lines);

// A date written in a dateFormat ("YYYY-MM-DD", "DD.MM.YYYY HH:mm", "X" …).
std::optional<std::int64_t> parse_gantt_date(std::string_view text, std::string_view format);
// "3d", "1w", "12h", "30m", "10s", "500ms", "1.5d" in milliseconds; months
// and years ("1M", "2y") are calendar lengths and need the start they count from.
std::optional<std::int64_t> parse_gantt_duration(std::string_view text, std::int64_t from = 0);
// A time written in an axisFormat ("%Y-%m-%d", "%d.%m", "%b %e", "%s" …).
std::string format_gantt_time(std::int64_t t, std::string_view format);

// Calendar helpers shared by the parser and the axis.
std::int64_t gantt_days_from_civil(std::int64_t y, unsigned m, unsigned d);
struct GanttCivil {
    std::int64_t year;
    unsigned month, day;
};
GanttCivil gantt_civil_from_days(std::int64_t days);
inline int gantt_weekday(std::int64_t days) { return static_cast<int>(((days % 7) + 11) % 7); }  // 0 = Sunday
std::int64_t gantt_floor_div(std::int64_t a, std::int64_t b);
// The first and one past the last time the chart handles (0000-01-01, 10000-01-01).
std::int64_t gantt_min_time();
std::int64_t gantt_max_time();

}  // namespace qv
