/*
 * Breaks a label into lines that fit a width, sizes the resulting box, and writes the SVG group
 * that turns what is drawn inside it. Wrapping measures word by word with the text metrics and
 * carries bold and italic across each break, so every line can be measured and drawn alone.
 */
#include "editor/mermaid/text_layout.hpp"

#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {
constexpr std::size_t kMaxLines = 40;
}

std::vector<std::string> wrap_lines(const MermaidTheme& theme, std::string_view label, double px, double max_width,
                                    bool bold) {
    std::vector<std::string> out;
    // The width a space adds between two letters, taken as a difference so that only the gap is
    // counted.
    const double space = text_width(theme.font_family, "a a", px, bold) - text_width(theme.font_family, "aa", px, bold);
    const std::vector<std::string> lines = label_lines(label, theme.font_family, px);
    auto cut_after = [&](const std::string& last) {
        out.push_back(last + " …");
        return out;
    };
    for (const std::string& line : lines) {
        // The style in force where a line is broken goes on at the start of
        // the next one, and each word is measured in the style it is drawn in.
        bool b = bold, it = false;
        std::string cur;
        double cur_w = 0;
        std::size_t pos = 0;
        bool any = false;
        while (pos <= line.size()) {
            std::size_t sp = line.find(' ', pos);
            std::string_view word = std::string_view(line).substr(pos, sp == std::string::npos ? std::string::npos : sp - pos);
            // Going past the end stops the loop; an empty line yields no word and is still pushed
            // as a blank line.
            pos = sp == std::string::npos ? line.size() + 1 : sp + 1;
            if (word.empty()) continue;
            const std::string lead = style_marks(bold, false, b, it);
            double w = text_width(theme.font_family, lead + std::string(word), px, bold);
            // A first word never breaks, so an overlong one stays whole. With 39 lines stored, cur
            // becomes the 40th and takes the ellipsis.
            if (any && cur_w + space + w > max_width) {
                if (out.size() + 1 >= kMaxLines) return cut_after(cur);
                out.push_back(cur);
                cur = lead;
                cur_w = 0;
                any = false;
            }
            if (any) {
                cur += ' ';
                cur_w += space;
            }
            cur += word;
            cur_w += w;
            any = true;
            style_after(word, b, it);
        }
        // Compares addresses, not text, so a repeated last line is not mistaken for an earlier
        // one.
        if (out.size() + 1 >= kMaxLines && &line != &lines.back()) return cut_after(cur);
        out.push_back(cur);
    }
    return out;
}

TextBox wrapped_box(const MermaidTheme& theme, std::string_view label, double px, double max_width, bool bold) {
    TextBox b;
    b.lines = wrap_lines(theme, label, px, max_width, bold);
    b.w = lines_width(theme.font_family, b.lines, px, bold);
    // Three lines at 16 px give 72.
    b.h = px * 1.5 * static_cast<double>(b.lines.size());
    return b;
}

void begin_rotation(SvgWriter& svg, double degrees, double cx, double cy) {
    svg.body += "<g transform=\"rotate(" + svg_num(degrees) + " " + svg_num(cx) + " " + svg_num(cy) + ")\">\n";
}

void end_rotation(SvgWriter& svg) { svg.body += "</g>\n"; }

}  // namespace qv
