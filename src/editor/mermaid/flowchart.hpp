#pragma once
// Flowcharts ("flowchart" and "graph"): the model, its parser and its drawing.
#include <map>
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/graph_layout.hpp"

namespace qv {

enum class NodeShape {
    Rect, Round, Stadium, Subroutine, Cylinder, Circle, DoubleCircle, Diamond, Hexagon,
    Parallelogram, ParallelogramAlt, Trapezoid, TrapezoidAlt, Asymmetric,
};
enum class LineStyle { Solid, Dotted, Thick, Invisible };
enum class ArrowEnd { None, Arrow, Circle, Cross };

// Colours and strokes from classDef, class, ":::", style and linkStyle; only
// plain CSS values (colours, lengths) are kept.
struct FlowStyle {
    std::string fill, stroke, stroke_width, color, dash;
};

struct FlowNode {
    std::string id;
    std::string label;
    NodeShape shape = NodeShape::Rect;
    std::vector<std::string> classes;
    FlowStyle style;
    int subgraph = -1;
};

struct FlowEdge {
    std::size_t from = 0, to = 0;
    std::string label;
    LineStyle line = LineStyle::Solid;
    ArrowEnd start = ArrowEnd::None, end = ArrowEnd::Arrow;
    int length = 1;
    FlowStyle style;
};

struct FlowSubgraph {
    std::string id, title;
    int parent = -1;
};

struct Flowchart {
    RankDir dir = RankDir::TB;
    std::vector<FlowNode> nodes;
    std::vector<FlowEdge> edges;
    std::vector<FlowSubgraph> subgraphs;
    std::map<std::string, FlowStyle> class_defs;
};

Result<Flowchart> parse_flowchart(const std::vector<SourceLine>& lines);

// Reads "fill:#f9f,stroke:#333,stroke-width:4px" into a style; unknown or unsafe values are dropped.
void apply_style_list(FlowStyle& style, std::string_view list);
// A CSS value that can only be a colour, length or dash list.
bool safe_style_value(std::string_view v);
// Mermaid's "#quot;"-style entities.
std::string decode_entities(std::string_view s);

}  // namespace qv
