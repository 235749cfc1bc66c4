#include "editor/mermaid/label_wrap.hpp"

#include <algorithm>

#include "editor/mermaid/text_metrics.hpp"

namespace qv {

TextBox wrapped_text_box(const MermaidTheme& theme, std::string_view label, double px, double max_width, bool bold) {
    TextBox box = text_box(theme, label, px, bold);
    if (box.w <= max_width) return box;
    std::vector<std::string> out;
    for (const std::string& line : box.lines) {
        if (text_width(theme.font_family, line, px, bold) <= max_width) {
            out.push_back(line);
            continue;
        }
        std::string cur;
        std::size_t pos = 0;
        while (pos < line.size()) {
            std::size_t space = line.find(' ', pos);
            std::size_t end = space == std::string::npos ? line.size() : space;
            std::string word = line.substr(pos, end - pos);
            pos = end + 1;
            if (word.empty()) continue;
            std::string joined = cur.empty() ? word : cur + " " + word;
            if (cur.empty() || text_width(theme.font_family, joined, px, bold) <= max_width) {
                cur = std::move(joined);
            } else {
                out.push_back(std::move(cur));
                cur = std::move(word);
            }
        }
        out.push_back(std::move(cur));
    }
    box.lines = std::move(out);
    box.w = lines_width(theme.font_family, box.lines, px, bold);
    box.h = px * 1.5 * static_cast<double>(box.lines.size());
    return box;
}

}  // namespace qv
