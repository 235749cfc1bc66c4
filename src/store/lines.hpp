#pragma once
// Splitting note text into lines: the pieces between line feeds, a carriage
// return directly before a line feed belonging to the line end, and no line
// for the empty piece after a final line feed.
#include <string_view>
#include <vector>

namespace qv {

// Calls f(line) for each line in order; stops early when f returns false.
template <class F>
void for_each_line(std::string_view text, F&& f) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        std::string_view line;
        if (nl == std::string_view::npos) {
            line = text.substr(pos);
            pos = text.size();
        } else {
            line = text.substr(pos, nl - pos);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            pos = nl + 1;
        }
        if (!f(line)) return;
    }
}

inline std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for_each_line(text, [&](std::string_view l) {
        lines.push_back(l);
        return true;
    });
    return lines;
}

}  // namespace qv
