#pragma once
// Timelines: a title, sections, and time periods with their events, drawn
// left to right (LR, the default) or top down (TD).
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

struct TimelinePeriod {
    std::string text;
    std::vector<std::string> events;
    int section = -1;  // index into sections, -1 before the first
};

struct Timeline {
    std::string title;
    bool top_down = false;
    std::vector<std::string> sections;
    std::vector<TimelinePeriod> periods;
};

Result<Timeline> parse_timeline(const std::vector<SourceLine>& lines);

}  // namespace qv
