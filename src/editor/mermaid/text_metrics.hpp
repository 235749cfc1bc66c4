#pragma once
// Text measured as the rasteriser will draw it: pango over the shared font
// database with absolute sizes and unhinted metrics.
//
// A text line may carry style marks (from Markdown strings): they switch bold
// and italic on and off for the text after them and are never drawn. Labels
// reach the drawing through label_lines, which drops control characters from
// what the user wrote, so the marks only ever come from there.
#include <string>
#include <string_view>
#include <vector>

namespace qv {

inline constexpr char kBoldOn = '\x01';
inline constexpr char kBoldOff = '\x02';
inline constexpr char kItalicOn = '\x03';
inline constexpr char kItalicOff = '\x04';

struct FontMetrics {
    double ascent = 0;
    double descent = 0;
};

// A line as it is drawn: one longer than kMaxLineChars characters is cut
// with "…" (the rasteriser's time grows with the square of a line's length).
constexpr std::size_t kMaxLineChars = 2000;
std::string_view drawn_line(std::string_view line, std::string& storage);
// A piece of a line in one style.
struct StyledRun {
    std::string_view text;
    bool bold = false, italic = false;
};
// The runs of a line, starting in the given style; empty runs are left out.
std::vector<StyledRun> text_runs(std::string_view line, bool bold = false, bool italic = false);
// The style at the end of `line` when it starts in (bold, italic).
void style_after(std::string_view line, bool& bold, bool& italic);
// The marks that switch from one style to another (empty when they are the same).
std::string style_marks(bool from_bold, bool from_italic, bool to_bold, bool to_italic);
// Whether a line holds style marks.
bool has_style_marks(std::string_view line);
// The line without its style marks.
std::string strip_style_marks(std::string_view line);

// Width of one line of text in SVG units at `px` pixels.
double text_width(std::string_view family, std::string_view line, double px, bool bold = false);
FontMetrics font_metrics(std::string_view family, double px);

// Width of the widest line.
double lines_width(std::string_view family, const std::vector<std::string>& lines, double px, bool bold = false);

}  // namespace qv
