#pragma once
// Drawing pieces shared by the timeline, mindmap and journey: the theme's
// colour scale, the boxes coloured by it, and arrows along an axis.
#include <string>
#include <vector>

#include "editor/mermaid/colors.hpp"
#include "editor/mermaid/svg_writer.hpp"

namespace qv {

// Colour `index` of a repeating list (the colour scale, the journey fills); "" for an empty list.
const std::string& cycle_color(const std::vector<std::string>& colors, int index);

// The text colour on colour `index` of the scale: its label colour, else the theme's node text.
const std::string& scale_text_color(const MermaidTheme& theme, int index);

// Mermaid's plain node: a box with rounded upper corners and a line in the
// inverse colour along its bottom; the label centred in it.
void scale_box(SvgWriter& svg, double x, double y, double w, double h, const std::string& fill,
               const std::vector<std::string>& lines, double px, const std::string& text_color);

// A line from `from` to `to` with a filled arrowhead at `to`.
void arrow(SvgWriter& svg, Point from, Point to, const std::string& color, double width, double head = 10);

}  // namespace qv
