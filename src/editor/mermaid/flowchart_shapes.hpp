#pragma once
// The node shapes of flowcharts: their sizes around a label and their outlines.
#include <optional>

#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/svg_writer.hpp"

namespace qv {

// The node's size for its label (already measured) in a graph of direction `dir`.
void flow_node_size(const FlowNode& node, const TextBox& label, RankDir dir, double& w, double& h);

// The outline Graphviz places the node with.
LayoutShape flow_layout_shape(NodeShape s);

// Draws the node's outline into the box `p` with the node's style (fill,
// stroke, width, dashes as a CSS text); gives where the label's centre goes,
// or nothing for shapes that show no label.
std::optional<Point> draw_flow_shape(SvgWriter& svg, const MermaidTheme& theme, const FlowNode& node,
                                     const NodePlace& p, const TextBox& label, const std::string& style);

}  // namespace qv
