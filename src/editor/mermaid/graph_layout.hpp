#pragma once
// Layout of node-and-edge diagrams with Graphviz's dot. Only sizes and numbers
// reach Graphviz: nodes are fixed-size boxes, edge labels fixed-size boxes of
// their own, clusters carry a fixed-size title space.
#include <optional>
#include <string>
#include <vector>

#include "editor/mermaid/svg_writer.hpp"
#include "store/result.hpp"

namespace qv {

enum class LayoutShape { Box, Diamond, Circle, Ellipse, Hexagon, Parallelogram, Trapezium, InvTrapezium };
enum class RankDir { TB, BT, LR, RL };

struct LayoutNode {
    double width = 0, height = 0;
    LayoutShape shape = LayoutShape::Box;
    int cluster = -1;  // index into clusters, or -1
};

struct LayoutEdge {
    std::size_t from = 0, to = 0;
    double label_width = 0, label_height = 0;  // 0 × 0: no label
    int min_len = 1;  // 0: the ends may share a rank
    bool constraint = true;
    // The line starts or ends at the border of this cluster instead of its
    // node (the node then lies inside that cluster); -1 for none.
    int tail_cluster = -1, head_cluster = -1;
    // The two ends sit side by side on one rank, `from` first.
    bool same_rank = false;
};

struct LayoutCluster {
    int parent = -1;
    double title_width = 0, title_height = 0;
};

struct LayoutGraph {
    RankDir dir = RankDir::TB;
    double node_sep = 50, rank_sep = 50;
    std::vector<LayoutNode> nodes;
    std::vector<LayoutEdge> edges;
    std::vector<LayoutCluster> clusters;
};

struct NodePlace {
    double cx = 0, cy = 0, width = 0, height = 0;
};
struct EdgePlace {
    std::vector<Point> points;           // cubic Bézier: start, then triples; in SVG coordinates
    std::optional<Point> label_center;   // where the label box sits
};
struct ClusterPlace {
    double x = 0, y = 0, width = 0, height = 0;
};

struct GraphPlacement {
    double width = 0, height = 0;  // bounding box from (0, 0)
    std::vector<NodePlace> nodes;
    std::vector<EdgePlace> edges;
    std::vector<ClusterPlace> clusters;
};

// Mermaid's own limit on the edges of a diagram; it also bounds the layout time.
constexpr std::size_t kMaxLayoutEdges = 500;
// The deepest nesting of clusters (subgraphs, composite states, namespaces).
constexpr int kMaxClusterDepth = 50;

Result<GraphPlacement> layout_graph(const LayoutGraph& graph);

// Moves everything in a placement by (dx, dy).
void offset_placement(GraphPlacement& placement, double dx, double dy);

// The layout moved by (margin, margin): a picture with that margin on every side.
Result<GraphPlacement> layout_graph_with_margin(const LayoutGraph& graph, double margin);

// An edge whose label box fits `label` with a little room at its sides.
LayoutEdge labelled_edge(std::size_t from, std::size_t to, const TextBox& label);

}  // namespace qv
