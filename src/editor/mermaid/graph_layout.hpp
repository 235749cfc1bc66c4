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
    // The end nodes. An end given as a cluster (below) may name no node (an
    // index past the nodes): the layout then picks one inside the cluster.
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
    // A direction of its own for the cluster's contents. It holds when no
    // edge links anything inside the cluster with anything outside it (edges
    // that end at the cluster's frame are fine); otherwise the graph's
    // direction holds, as in Mermaid.
    std::optional<RankDir> dir;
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

// Limits that keep every layout within a fixed time; a larger graph gives an
// error text.
inline constexpr std::size_t kMaxLayoutEdges = 500;  // Mermaid's own limit on the edges of a diagram
inline constexpr std::size_t kMaxLayoutNodes = 1000;
inline constexpr std::size_t kMaxLayoutClusters = 150;
inline constexpr int kMaxLayoutDepth = 20;      // clusters inside clusters
inline constexpr int kMaxEdgeLength = 10;       // ranks an edge may ask for
inline constexpr double kMaxLayoutSize = 4000;  // of a node or label, in units
inline constexpr long kMaxLayoutWork = 6000;      // nodes and rank stand-ins for dot (see dot_layout)

Result<GraphPlacement> layout_graph(const LayoutGraph& graph);

// Moves everything in a placement by (dx, dy).
void offset_placement(GraphPlacement& placement, double dx, double dy);

// The layout moved by (margin, margin): a picture with that margin on every side.
Result<GraphPlacement> layout_graph_with_margin(const LayoutGraph& graph, double margin);

// An edge whose label box fits `label` with a little room at its sides.
LayoutEdge labelled_edge(std::size_t from, std::size_t to, const TextBox& label);

}  // namespace qv
