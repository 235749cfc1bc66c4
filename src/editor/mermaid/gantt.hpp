#pragma once
// Gantt charts: title, dateFormat, axisFormat, sections and tasks with ids,
// "after" starts, durations and the done / active / crit / milestone tags.
// Times are seconds since 1970-01-01 on a plain calendar without time zones.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

struct GanttTask {
    std::string name, id;
    int section = -1;  // index into sections, -1 before the first
    bool done = false, active = false, crit = false, milestone = false;
    std::int64_t start = 0, end = 0;
};

struct GanttChart {
    std::string title;
    std::string date_format = "YYYY-MM-DD";
    std::string axis_format = "%Y-%m-%d";
    std::vector<std::string> sections;
    std::vector<GanttTask> tasks;
};

Result<GanttChart> parse_gantt(const std::vector<SourceLine>& lines);

// A date written in a dateFormat ("YYYY-MM-DD", "DD.MM.YYYY HH:mm", "X" …).
std::optional<std::int64_t> parse_gantt_date(std::string_view text, std::string_view format);
// "3d", "1w", "12h", "30m", "10s", "1.5d" in seconds.
std::optional<std::int64_t> parse_gantt_duration(std::string_view text);
// A time written in an axisFormat ("%Y-%m-%d", "%d.%m", "%b %e" …).
std::string format_gantt_time(std::int64_t t, std::string_view format);

}  // namespace qv
