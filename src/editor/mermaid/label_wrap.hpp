#pragma once
// Labels broken into lines that fit a width, as Mermaid does for timeline
// events, journey tasks and mindmap nodes.
#include <string_view>

#include "editor/mermaid/svg_writer.hpp"

namespace qv {

// The label's own lines (text_box), each further broken at blanks so that no
// line is wider than `max_width`; a single word wider than that stays whole.
TextBox wrapped_text_box(const MermaidTheme& theme, std::string_view label, double px, double max_width,
                         bool bold = false);

}  // namespace qv
