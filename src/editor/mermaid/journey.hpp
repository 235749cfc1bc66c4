#pragma once
// User journeys: a title, sections, and tasks with a score from 1 to 5 and
// the actors taking part.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

struct JourneyTask {
    std::string name;
    int score = 0;                   // 1 to 5
    std::vector<std::size_t> actors;  // indices into Journey::actors
    int section = -1;                // index into sections, -1 before the first
};

struct Journey {
    std::string title;
    std::vector<std::string> sections;
    std::vector<std::string> actors;  // in order of first mention
    std::vector<JourneyTask> tasks;
};

Result<Journey> parse_journey(const std::vector<SourceLine>& lines);

}  // namespace qv
