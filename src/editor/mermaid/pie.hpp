#pragma once
// Pie charts: title, showData and "label" : value lines.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

struct PieSlice {
    std::string label;
    double value = 0;
};

struct PieChart {
    std::string title;
    bool show_data = false;
    std::vector<PieSlice> slices;
};

Result<PieChart> parse_pie(const std::vector<SourceLine>& lines);

}  // namespace qv
