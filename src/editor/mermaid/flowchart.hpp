#pragma once
// Flowcharts ("flowchart" and "graph"): the model, its parser and its drawing.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/graph_layout.hpp"
#include "editor/mermaid/styles.hpp"

namespace qv {

enum class NodeShape {
    Rect, Round, Stadium, Subroutine, Cylinder, Circle, DoubleCircle, Diamond, Hexagon,
    Parallelogram, ParallelogramAlt, Trapezoid, TrapezoidAlt, Asymmetric,
    // the shapes named in "A@{ shape: … }"
    Text, NotchedRect, LinedRect, SmallCircle, FramedCircle, ForkBar, Hourglass, BraceLeft, BraceRight, Braces,
    Bolt, Document, Delay, HorizontalCylinder, LinedCylinder, CurvedTrapezoid, DividedRect, Triangle, WindowPane,
    FilledCircle, LinedDocument, NotchedPentagon, FlippedTriangle, SlopedRect, Documents, Processes, Flag, BowRect,
    CrossedCircle, TaggedDocument, TaggedRect, Datastore,
    // an icon or an image: drawn as a placeholder, the picture itself lies outside the note
    Icon, Image,
};
enum class LineStyle { Solid, Dotted, Thick, Invisible };
enum class ArrowEnd { None, Arrow, Circle, Cross };

// The shape a name of "A@{ shape: … }" stands for (short names and aliases).
std::optional<NodeShape> shape_named(std::string_view name);

struct FlowNode {
    std::string id;
    std::string label;
    NodeShape shape = NodeShape::Rect;
    std::vector<std::string> classes;
    FlowStyle style;
    int subgraph = -1;
    // icons and images: the picture's size, its frame ("square", "circle",
    // "rounded" or none) and whether the label sits above it
    double picture_w = 0, picture_h = 0;
    std::string form;
    bool label_above = false;
};

struct FlowEdge {
    // The end nodes; an end that is a subgraph (from_subgraph, to_subgraph
    // ≥ 0) names no node.
    std::size_t from = 0, to = 0;
    int from_subgraph = -1, to_subgraph = -1;
    std::string id;  // "e1" of "A e1@--> B"
    std::string label;
    LineStyle line = LineStyle::Solid;
    ArrowEnd start = ArrowEnd::None, end = ArrowEnd::Arrow;
    int length = 1;
    std::vector<std::string> classes;
    FlowStyle style;
};

struct FlowSubgraph {
    std::string id, title;
    int parent = -1;
    std::optional<RankDir> dir;  // "direction" inside the subgraph
    std::vector<std::string> classes;
    FlowStyle style;
};

struct Flowchart {
    RankDir dir = RankDir::TB;
    std::vector<FlowNode> nodes;
    std::vector<FlowEdge> edges;
    std::vector<FlowSubgraph> subgraphs;
};

Result<Flowchart> parse_flowchart(const std::vector<SourceLine>& lines);

// Mermaid's "#quot;"-style entities.
std::string decode_entities(std::string_view s);
// Source lines joined where a quoted text or a "{ … }" block runs on over
// line breaks (the break stays in the text), with comments after "%%" at the
// end of a statement taken off.
std::vector<SourceLine> joined_statement_lines(const std::vector<SourceLine>& lines);
// A statement without a comment after "%%" (outside quotes), trimmed.
std::string_view without_comment(std::string_view statement);

}  // namespace qv
