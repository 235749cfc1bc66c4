/*
 * Breaks the lines of a label at blanks to fit a width. text_box splits and measures the label
 * first, and one that already fits is returned as it is. Otherwise only the lines that are too
 * wide are refilled word by word, and the box's width and height are set anew from the result.
 */
#include "editor/mermaid/label_wrap.hpp"

#include <algorithm>

#include "editor/mermaid/text_metrics.hpp"

namespace qv {

TextBox wrapped_text_box(const MermaidTheme& theme, std::string_view label, double px, double max_width, bool bold) {
    TextBox box = text_box(theme, label, px, bold);
    if (box.w <= max_width) return box;
    // Each word is measured once and lines are filled by adding up word widths: measuring every
    // candidate line instead costs a text layout per word and line.
    const std::string& family = theme.font_family;
    const double space = text_width(family, " ", px, bold);
    std::vector<std::string> out;
    double widest = 0;
    for (const std::string& line : box.lines) {
        // The width of a single line is already known from the box.
        double full = box.lines.size() == 1 ? box.w : text_width(family, line, px, bold);
        if (full <= max_width) {
            out.push_back(line);
            widest = std::max(widest, full);
            continue;
        }
        std::string cur;
        double cur_w = 0;
        std::size_t pos = 0;
        while (pos < line.size()) {
            std::size_t end = std::min(line.find(' ', pos), line.size());
            std::string word = line.substr(pos, end - pos);
            pos = end + 1;
            // Runs of blanks give empty words, so a broken line keeps just one blank between
            // words.
            if (word.empty()) continue;
            double w = text_width(family, word, px, bold);
            // With a limit of 100, a blank of 4 and words of 60, 30 and 20, the first two make 94
            // and the third would make 118, so it starts a new line. The test for an empty line
            // keeps an overlong first word from leaving a blank line before it.
            if (!cur.empty() && cur_w + space + w > max_width) {
                out.push_back(std::move(cur));
                widest = std::max(widest, cur_w);
                cur.clear();
                cur_w = 0;
            }
            if (!cur.empty()) {
                cur += ' ';
                cur_w += space;
            }
            cur += word;
            cur_w += w;
        }
        out.push_back(std::move(cur));
        widest = std::max(widest, cur_w);
    }
    box.lines = std::move(out);
    box.w = widest;
    box.h = px * 1.5 * static_cast<double>(box.lines.size());
    return box;
}

}  // namespace qv
