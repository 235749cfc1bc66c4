#pragma once
// Drawing of edge lines and their end marks, shared by the graph diagrams.
#include <string>
#include <vector>

#include "editor/mermaid/svg_writer.hpp"

namespace qv {

// Barb: the slim notched arrowhead of state diagrams.
enum class EndMark { None, Arrow, Barb, OpenArrow, Circle, Cross, Triangle, Diamond, FilledDiamond, CrowOne, CrowMany, CrowZeroOne, CrowZeroMany, CrowOneOnly };

struct EdgeLook {
    std::string color;
    double width = 1;
    std::string dash;
    EndMark start = EndMark::None, end = EndMark::None;
};

// Draws a Bézier edge (start point, then triples) with its marks; the line is
// shortened so that it ends under the mark.
void draw_edge(SvgWriter& svg, std::vector<Point> pts, const EdgeLook& look, std::string_view background);

// A label box centred on its edge: translucent background, then the text.
void draw_edge_label(SvgWriter& svg, Point center, const TextBox& label, std::string_view text_color);

}  // namespace qv
