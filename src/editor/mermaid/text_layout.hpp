#pragma once
// Text placement beyond single labels: lines wrapped to a width, and text
// turned about a point.
#include <string>
#include <string_view>
#include <vector>

#include "editor/mermaid/svg_writer.hpp"

namespace qv {

// The label's lines (as label_lines splits them), each broken at spaces so
// that no line is wider than `max_width`; a single word wider than that
// stays whole on its line. At most 40 lines: a longer text ends in "…".
std::vector<std::string> wrap_lines(const MermaidTheme& theme, std::string_view label, double px, double max_width,
                                    bool bold = false);

// A text box of wrapped lines, measured like text_box.
TextBox wrapped_box(const MermaidTheme& theme, std::string_view label, double px, double max_width, bool bold = false);

// What is drawn between begin_rotation and end_rotation is turned by
// `degrees` (clockwise) about (cx, cy).
void begin_rotation(SvgWriter& svg, double degrees, double cx, double cy);
void end_rotation(SvgWriter& svg);

}  // namespace qv
