#pragma once
// The plain texts of an SVG drawn by pango with its glyph cache instead of by
// the SVG rasteriser, which fills every glyph as a path: that took most of a
// diagram's drawing time. Only texts whose every setting is understood here
// are taken (position, anchor, size, weight, style, family, a "#rgb" or
// "#rrggbb" fill, plain translations around them, and bold or italic pieces
// written as "<tspan>" children with nothing but a weight and a style); the
// rest stay in the SVG. The texts taken are drawn after everything else.
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace qv {

// A piece of a text in a weight and style of its own: bytes [begin, end).
struct TextSpan {
    std::size_t begin = 0, end = 0;
    bool bold = false, italic = false;
};

struct TextRun {
    double x = 0, y = 0;  // the anchor point on the baseline, in SVG units
    int anchor = 0;       // -1 start, 0 middle, 1 end
    double px = 16;
    bool bold = false, italic = false;
    double r = 0, g = 0, b = 0;
    std::string family, text;
    std::vector<TextSpan> spans;  // from "<tspan>" children; the rest of the text is in the run's style
};

struct TextLayer {
    std::string svg;  // the document without the texts taken
    std::vector<TextRun> runs;
};

// Takes the plain texts out; an SVG not written the way it expects comes
// back whole, with no runs.
TextLayer split_text_layer(std::string_view svg);

// Draws the runs onto a cairo context whose user space is the SVG's.
void draw_text_layer(cairo_t* cr, const std::vector<TextRun>& runs);

}  // namespace qv
