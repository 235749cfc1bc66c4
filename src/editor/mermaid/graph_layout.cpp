/*
 * Turns a graph of nodes, edges and nested clusters into coordinates by running Graphviz's dot
 * engine inside the process. layout_graph checks the size and nesting limits, then layout_any
 * picks the path: dot_layout for the whole graph at once, or nested_layout when some cluster can
 * be laid out in a direction of its own. nested_layout recurses into such clusters, lays out the
 * rest with one box for each, and shifts the inner results into the boxes. Results keep the
 * input's indices and use points with the origin at the top left and y pointing down. All Graphviz
 * work goes through one shared context under a mutex.
 */
#include "editor/mermaid/graph_layout.hpp"

#include <graphviz/gvc.h>
#include <graphviz/gvplugin.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

extern "C" {
extern gvplugin_library_t gvplugin_dot_layout_LTX_library;
}

namespace qv {
namespace {

// The null pair ends the list, which is how Graphviz finds its length. Only the dot layout plugin
// is registered here, so sizes must come from the attributes set below and not from measured text.
lt_symlist_t preloaded_plugins[] = {
    {"gvplugin_dot_layout_LTX_library", reinterpret_cast<void*>(&gvplugin_dot_layout_LTX_library)},
    {nullptr, nullptr},
};

// The error callback has no parameter for user data, so the text is collected here. Being per
// thread, it holds only messages raised by the layout that this thread runs; dot_layout clears it
// first.
thread_local std::string graphviz_messages;

// Appends instead of assigning, because Graphviz may deliver one message in several calls.
int capture_graphviz_message(char* msg) {
    if (msg) graphviz_messages += msg;
    return 0;
}

struct GraphvizContext {
    GVC_t* gvc = nullptr;
    std::mutex mutex;  // Graphviz keeps global state: one layout at a time
};

// Creates the context on first use and keeps it for later layouts. If creation yields null,
// call_once still counts as done and is not repeated, so each later dot_layout call reports the
// same error.
GraphvizContext& graphviz() {
    static GraphvizContext ctx;
    static std::once_flag once;
    std::call_once(once, [] {
        agseterrf(capture_graphviz_message);
        // Warnings stay below this level, so the collected text that ends up in an error result
        // holds errors only.
        agseterr(AGERR);
        ctx.gvc = gvContextPlugins(preloaded_plugins, 0);
    });
    return ctx;
}

// agsafeset declares the attribute with an empty default if the graph does not know it yet, then
// sets it. Graphviz keeps its own copy of the strings, so callers may pass temporaries; the casts
// only satisfy its non-const signatures.
void set(void* obj, const char* name, const std::string& value) {
    agsafeset(obj, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

// Graphviz takes these lengths in inches of 72 points: 36 becomes "0.5000". The lower bound keeps
// the text above zero (0.01 points gives "0.0001"), and a non-finite value is replaced first
// because clamp cannot order NaN.
std::string inches(double points) {
    char buf[32];
    if (!std::isfinite(points)) points = 0;
    std::snprintf(buf, sizeof buf, "%.4f", std::clamp(points, 0.01, kMaxLayoutSize) / 72.0);
    return buf;
}

const char* shape_name(LayoutShape s) {
    switch (s) {
        case LayoutShape::Box: return "box";
        case LayoutShape::Diamond: return "diamond";
        case LayoutShape::Circle: return "circle";
        case LayoutShape::Ellipse: return "ellipse";
        case LayoutShape::Hexagon: return "hexagon";
        case LayoutShape::Parallelogram: return "parallelogram";
        case LayoutShape::Trapezium: return "trapezium";
        case LayoutShape::InvTrapezium: return "invtrapezium";
    }
    // Reached only for a value outside the enumerators.
    return "box";
}

// Reserves room for a title without handing its text to Graphviz: a borderless table with one
// empty cell of fixed size. Sizes are rounded up to whole points, so 80.2 becomes 81, and are at
// least 1. The non-finite check and the cap come before the cast to int, which would be undefined
// for values that do not fit.
std::string fixed_label(double w, double h) {
    if (!std::isfinite(w)) w = 1;
    if (!std::isfinite(h)) h = 1;
    w = std::min(w, kMaxLayoutSize);
    h = std::min(h, kMaxLayoutSize);
    return "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\"><TR><TD FIXEDSIZE=\"TRUE\" WIDTH=\"" +
           std::to_string(static_cast<int>(std::ceil(std::max(w, 1.0)))) + "\" HEIGHT=\"" +
           std::to_string(static_cast<int>(std::ceil(std::max(h, 1.0)))) + "\"></TD></TR></TABLE>";
}

// Flattens an edge's spline pieces into one Bézier list of 3k+1 points, in Graphviz coordinates.
// An edge without a routed spline gives an empty list.
std::vector<Point> spline_points(Agedge_t* e) {
    std::vector<Point> pts;
    splines* spl = ED_spl(e);
    if (!spl) return pts;
    for (int i = 0; i < spl->size; ++i) {
        bezier& bz = spl->list[i];
        for (int j = 0; j < bz.size; ++j) {
            if (!pts.empty() && j == 0) {
                // a second piece: join it with a straight segment
                Point last = pts.back();
                // Three points are added for the join (two controls and an end), which keeps the
                // 3k+1 form: two pieces of 4 points give 4 + 3 + 3 = 10. The piece's own start is
                // the join's end, hence the continue.
                Point next{bz.list[0].x, bz.list[0].y};
                pts.push_back(last);
                pts.push_back(next);
                pts.push_back(next);
                continue;
            }
            pts.push_back({bz.list[j].x, bz.list[j].y});
        }
    }
    return pts;
}

double dist2(Point a, Point b) { return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y); }

// Makes the points run from tail to head by comparing both pairings of the ends. On a tie, as with
// a self-loop whose tail and head are the same point, the order stays as it is.
void orient(std::vector<Point>& pts, Point tail, Point head) {
    if (pts.size() < 2) return;
    double fwd = dist2(pts.front(), tail) + dist2(pts.back(), head);
    double back = dist2(pts.front(), head) + dist2(pts.back(), tail);
    if (back < fwd) std::reverse(pts.begin(), pts.end());
}

// The points a Bézier list passes through: its start and the end of every piece.
std::vector<Point> on_curve(const std::vector<Point>& pts) {
    std::vector<Point> out;
    for (std::size_t i = 0; i < pts.size(); i += 3) out.push_back(pts[i]);
    // A list that is not of the form 3k+1 would lose its end: with 5 points the loop takes 0 and
    // 3, and this adds 4. With 10 points it takes 0, 3, 6 and 9 and nothing is missing.
    if (!pts.empty() && (pts.size() - 1) % 3 != 0) out.push_back(pts.back());
    return out;
}

// A smooth curve along the given points, as Bézier points: a uniform
// B-spline that starts and ends at the outer points and passes near the inner
// ones (the curve Mermaid draws its edges with).
std::vector<Point> smooth_along(const std::vector<Point>& p) {
    std::vector<Point> out;
    if (p.empty()) return out;
    // Weighted sum of three points. Blends of two points pass the second one again with weight 0.
    auto mix = [](Point a, double wa, Point b, double wb, Point c, double wc) {
        return Point{a.x * wa + b.x * wb + c.x * wc, a.y * wa + b.y * wb + c.y * wc};
    };
    // Appends a straight segment as a cubic, with its control points at one and two thirds of the
    // way. It starts at out.back(), so `out` must not be empty.
    auto line_to = [&](Point t) {
        Point c = out.back();
        out.push_back(mix(c, 2.0 / 3, t, 1.0 / 3, t, 0));
        out.push_back(mix(c, 1.0 / 3, t, 2.0 / 3, t, 0));
        out.push_back(t);
    };
    out.push_back(p[0]);
    if (p.size() < 3) {
        if (p.size() == 2) line_to(p[1]);
        return out;
    }
    // The curve begins with a short straight run to one sixth of the first leg. Points at 0, 6 and
    // 12 on a line give the stops 0, 1, 6, 11 and 12.
    line_to(mix(p[0], 5.0 / 6, p[1], 1.0 / 6, p[1], 0));
    // Runs once past the last index and uses the last point twice there, which draws the curve in
    // towards the end. Three points give two rounds, and with the start and both straight runs 1 +
    // 3 + 6 + 3 = 13 Bézier points.
    for (std::size_t i = 2; i <= p.size(); ++i) {
        Point x0 = p[i - 2], x1 = p[i - 1], x = i < p.size() ? p[i] : p[i - 1];
        out.push_back(mix(x0, 2.0 / 3, x1, 1.0 / 3, x1, 0));
        out.push_back(mix(x0, 1.0 / 3, x1, 2.0 / 3, x1, 0));
        out.push_back(mix(x0, 1.0 / 6, x1, 4.0 / 6, x, 1.0 / 6));
    }
    line_to(p.back());
    return out;
}

bool valid_cluster_of(const LayoutGraph& g, int c) { return c >= 0 && static_cast<std::size_t>(c) < g.clusters.size(); }

// Whether cluster `c` is `ancestor` or lies inside it.
bool within(const LayoutGraph& g, int c, int ancestor) {
    // The guard bounds the walk, so a chain of parents that loops ends with false instead of
    // hanging. An invalid `c`, such as -1 for no cluster, is within nothing.
    for (int guard = 0; valid_cluster_of(g, c) && guard <= kMaxLayoutDepth + 1; ++guard) {
        if (c == ancestor) return true;
        c = g.clusters[static_cast<std::size_t>(c)].parent;
    }
    return false;
}

// The cluster an edge end lies in: the cluster it is attached to, else its node's.
int end_cluster(const LayoutGraph& g, const LayoutEdge& e, bool tail) {
    int attached = tail ? e.tail_cluster : e.head_cluster;
    if (valid_cluster_of(g, attached)) return attached;
    std::size_t n = tail ? e.from : e.to;
    // -1 means that the end lies in no cluster, or that its node index is out of range.
    return n < g.nodes.size() ? g.nodes[n].cluster : -1;
}

// Lays out one graph in a single dot run; directions set on clusters are ignored. It works on a
// copy: fill empty clusters, mark edges that close cycles, estimate the work, then build the
// Graphviz graph under the lock, lay it out and read it back. Nodes added on the way stay out of
// the result.
Result<GraphPlacement> dot_layout(const LayoutGraph& input) {
    // Every cluster gets a node: an empty one holds an invisible stand-in,
    // which also serves as the end of edges to that cluster.
    LayoutGraph graph = input;
    const std::size_t real_nodes = graph.nodes.size();
    {
        std::vector<bool> has_child(graph.clusters.size(), false), has_node(graph.clusters.size(), false);
        for (const auto& c : graph.clusters)
            if (valid_cluster_of(graph, c.parent)) has_child[static_cast<std::size_t>(c.parent)] = true;
        for (const auto& n : graph.nodes)
            if (valid_cluster_of(graph, n.cluster)) has_node[static_cast<std::size_t>(n.cluster)] = true;
        // A cluster that has only child clusters needs no node, since whatever fills the children
        // lies within it too.
        for (std::size_t c = 0; c < graph.clusters.size(); ++c)
            if (!has_child[c] && !has_node[c])
                graph.nodes.push_back({std::max(10.0, graph.clusters[c].title_width), 10, LayoutShape::Box, static_cast<int>(c)});
        // lines at a cluster's frame are laid out from or to its first node
        std::vector<std::size_t> first(graph.clusters.size(), graph.nodes.size());
        for (std::size_t i = graph.nodes.size(); i-- > 0;)
            for (int c = graph.nodes[i].cluster, guard = 0; valid_cluster_of(graph, c) && guard <= kMaxLayoutDepth + 1;
                 c = graph.clusters[static_cast<std::size_t>(c)].parent, ++guard)
                first[static_cast<std::size_t>(c)] = i;
        // An end without a real node is moved to the first node of the cluster it is attached to.
        // An end that has a real node keeps it, even if it is also attached to a cluster.
        for (auto& e : graph.edges) {
            if (e.from >= real_nodes && valid_cluster_of(graph, e.tail_cluster))
                e.from = first[static_cast<std::size_t>(e.tail_cluster)];
            if (e.to >= real_nodes && valid_cluster_of(graph, e.head_cluster))
                e.to = first[static_cast<std::size_t>(e.head_cluster)];
            if (e.from >= real_nodes && !valid_cluster_of(graph, e.tail_cluster)) e.from = graph.nodes.size();
            if (e.to >= real_nodes && !valid_cluster_of(graph, e.head_cluster)) e.to = graph.nodes.size();
        }
    }

    // Edges that close a cycle (found the way dot finds them, depth first in
    // node order): a label of such an edge must sit between its two ends, so
    // its halves are laid out pointing forward and the drawn line is turned round.
    std::vector<bool> back(graph.edges.size(), false);
    {
        std::vector<std::vector<std::size_t>> out_edges(graph.nodes.size());
        for (std::size_t i = 0; i < graph.edges.size(); ++i)
            if (graph.edges[i].from < graph.nodes.size() && graph.edges[i].to < graph.nodes.size())
                out_edges[graph.edges[i].from].push_back(i);
        std::vector<int> mark(graph.nodes.size(), 0);  // 0 new, 1 on the stack, 2 done
        for (std::size_t root = 0; root < graph.nodes.size(); ++root) {
            if (mark[root]) continue;
            // An explicit stack of node and next outgoing edge, so that a long chain of nodes
            // cannot exhaust the call stack.
            std::vector<std::pair<std::size_t, std::size_t>> stack{{root, 0}};
            mark[root] = 1;
            while (!stack.empty()) {
                auto& [n, k] = stack.back();
                if (k >= out_edges[n].size()) {
                    mark[n] = 2;
                    stack.pop_back();
                    continue;
                }
                // k is advanced and the target copied before push_back, which may move the stack
                // and leave n and k dangling.
                std::size_t ei = out_edges[n][k++];
                std::size_t to = graph.edges[ei].to;
                // The target is still on the current path, so this edge closes a cycle: with A→B
                // and B→A it is the second one. A self-loop is marked too.
                if (mark[to] == 1) back[ei] = true;
                else if (mark[to] == 0) {
                    mark[to] = 1;
                    stack.push_back({to, 0});
                }
            }
        }
    }

    // What dot will have to place: the nodes, the label nodes and one
    // stand-in per rank that an edge passes. Long edges make dot slow beyond
    // measure (its ranking and placement grow with the square of that
    // number), so a graph that would need too many is refused. The ranks come
    // from a longest-path ranking of the graph with its cycles broken: dot's
    // own ranking has at most as many stand-ins.
    {
        std::size_t n = graph.nodes.size();
        std::vector<std::vector<std::pair<std::size_t, int>>> out(n);
        std::vector<int> indegree(n, 0);
        bool any_label = false;
        for (const auto& e : graph.edges) any_label = any_label || (e.label_width > 0 && e.label_height > 0);
        std::size_t label_nodes = 0;
        for (std::size_t i = 0; i < graph.edges.size(); ++i) {
            const auto& e = graph.edges[i];
            // Edges that cannot be drawn, same-rank edges and self-loops pass no ranks in between.
            if (e.from >= n || e.to >= n || e.same_rank || e.from == e.to) continue;
            if (e.label_width > 0 && e.label_height > 0) ++label_nodes;
            int frame_ends = any_label ? 0 : (e.tail_cluster >= 0 ? 1 : 0) + (e.head_cluster >= 0 ? 1 : 0);
            int len = (std::clamp(e.min_len, 0, kMaxEdgeLength) + frame_ends) * (any_label ? 2 : 1);
            // Turning the marked edges round leaves no cycle, so every node becomes ready below
            // and gets its final rank.
            std::size_t a = back[i] ? e.to : e.from, b = back[i] ? e.from : e.to;
            out[a].push_back({b, len});
            ++indegree[b];
        }
        std::vector<long> rank(n, 0);
        std::vector<std::size_t> ready;
        for (std::size_t v = 0; v < n; ++v)
            if (indegree[v] == 0) ready.push_back(v);
        // Nodes are taken in topological order: a node is ready once all its incoming edges are
        // counted, so its rank no longer changes when it is passed on. Parallel edges count once
        // each on both sides.
        while (!ready.empty()) {
            std::size_t v = ready.back();
            ready.pop_back();
            for (auto [w, len] : out[v]) {
                rank[w] = std::max(rank[w], rank[v] + len);
                if (--indegree[w] == 0) ready.push_back(w);
            }
        }
        // An edge from rank 2 to rank 7 passes 4 ranks. The max keeps an edge of length 0 from
        // counting as -1.
        long stand_ins = 0;
        for (std::size_t v = 0; v < n; ++v)
            for (auto [w, len] : out[v]) stand_ins += std::max(0L, rank[w] - rank[v] - 1);
        if (static_cast<long>(n + label_nodes) + stand_ins > kMaxLayoutWork)
            return Error{"Diagramm zu groß: zu viele lange Verbindungen zum Anordnen"};
    }

    GraphvizContext& ctx = graphviz();
    // Held until the function returns, because building, reading and freeing the graph touch
    // Graphviz's state as well as the layout itself. The mutex is not recursive, so nothing below
    // may start another layout.
    std::lock_guard lock(ctx.mutex);
    graphviz_messages.clear();
    if (!ctx.gvc) return Error{"Graphviz konnte nicht gestartet werden"};

    // One label anywhere changes the whole graph: rank distance is halved and minimum lengths are
    // doubled, so a label node gets a rank between its ends while unlabelled lines keep about
    // their usual length.
    bool any_label = false, compound = false;
    for (const auto& e : graph.edges) {
        if (e.label_width > 0 && e.label_height > 0) any_label = true;
        if (e.tail_cluster >= 0 || e.head_cluster >= 0) compound = true;
    }

    // Directed but not strict, so several edges between the same two nodes are kept.
    Agraph_t* g = agopen(const_cast<char*>("g"), Agdirected, nullptr);
    // Indexed by the numeric value of graph.dir, so the order must match that enumeration.
    const char* rd[] = {"TB", "BT", "LR", "RL"};
    set(g, "rankdir", rd[static_cast<int>(graph.dir)]);
    set(g, "nodesep", inches(graph.node_sep));
    set(g, "ranksep", inches(any_label ? graph.rank_sep / 2 : graph.rank_sep));
    set(g, "splines", "spline");
    // Crossing reduction gets fewer rounds as the graph grows, so that a
    // large graph costs a bounded time.
    if (double size = static_cast<double>(graph.nodes.size() + graph.edges.size()); size > 100)
        set(g, "mclimit", std::to_string(std::max(0.05, 100.0 / size)));
    set(g, "margin", "16");  // for a layout: the gap dot keeps between neighbouring clusters
    set(g, "pad", "0");
    // Without it dot ignores the ltail and lhead attributes that cut lines at a cluster's frame.
    if (compound) set(g, "compound", "true");
    // Layout time grows steeply with the edges: large graphs get fewer
    // crossing-reduction rounds and ranking iterations, the largest straight edges.
    std::size_t work = graph.edges.size();
    // A labelled edge counts twice because it becomes two Graphviz edges: 80 edges with 50 labels
    // give 130 and pass the first threshold.
    for (const auto& e : graph.edges) work += e.label_width > 0 && e.label_height > 0;
    // Replaces the mclimit that may have been set above; the later value wins.
    if (work > 120) {
        set(g, "mclimit", "0.1");
        set(g, "nslimit", "1");
        set(g, "nslimit1", "1");
    }
    if (work > 250) set(g, "splines", "line");

    // clusters, parents before children (parents always have lower indices or are resolved recursively)
    std::vector<Agraph_t*> subs(graph.clusters.size(), nullptr);
    // Returns the subgraph of cluster `i`, creating its parents first, because a subgraph is
    // created inside its parent. Finished ones are kept in `subs`. An index outside the list
    // stands for the top level. The recursion relies on parent chains without loops, which
    // layout_graph checks.
    std::function<Agraph_t*(int)> cluster_graph = [&](int i) -> Agraph_t* {
        if (i < 0 || static_cast<std::size_t>(i) >= graph.clusters.size()) return g;
        if (subs[i]) return subs[i];
        Agraph_t* parent = cluster_graph(graph.clusters[i].parent);
        // The "cluster" prefix is what makes dot treat a subgraph as a framed cluster. ltail and
        // lhead refer to the same name, see cluster_name.
        std::string name = "cluster_" + std::to_string(i);
        Agraph_t* s = agsubg(parent, const_cast<char*>(name.c_str()), 1);
        const auto& c = graph.clusters[i];
        if (c.title_width > 0 && c.title_height > 0) {
            // The string must be marked as HTML-like, or the table would be taken as plain text.
            // The reference taken here is given back once the attribute is set.
            char* html = agstrdup_html(g, const_cast<char*>(fixed_label(c.title_width, c.title_height).c_str()));
            agsafeset(s, const_cast<char*>("label"), html, const_cast<char*>(""));
            agstrfree(g, html);
            set(s, "labelloc", "t");
        }
        set(s, "margin", "12");
        subs[i] = s;
        return s;
    };
    for (std::size_t i = 0; i < graph.clusters.size(); ++i) cluster_graph(static_cast<int>(i));

    // Fixed size and an empty label make the given width and height the only source of the node's
    // geometry.
    auto make_node = [&](const std::string& name, double w, double h, LayoutShape shape, int cluster) {
        Agnode_t* n = agnode(g, const_cast<char*>(name.c_str()), 1);
        set(n, "shape", shape_name(shape));
        set(n, "fixedsize", "true");
        set(n, "label", "");
        set(n, "width", inches(w));
        set(n, "height", inches(h));
        set(n, "margin", "0");
        if (cluster >= 0) agsubnode(subs[cluster], n, 1);
        return n;
    };

    std::vector<Agnode_t*> nodes;
    nodes.reserve(graph.nodes.size());
    for (std::size_t i = 0; i < graph.nodes.size(); ++i) {
        const auto& n = graph.nodes[i];
        nodes.push_back(make_node("n" + std::to_string(i), n.width, n.height, n.shape, n.cluster));
    }
    // An empty cluster gets no layout record of its own: a placeholder keeps
    // room for its frame (and its bounding box valid).
    for (std::size_t i = 0; i < subs.size(); ++i)
        if (!agfstnode(subs[i]))
            make_node("e" + std::to_string(i), std::max(40.0, graph.clusters[i].title_width), 20, LayoutShape::Box,
                      static_cast<int>(i));

    // How one input edge is represented: a plain edge has only `first`; a labelled one runs
    // through `label` as `first` and `second`, from head to tail if `reversed`. All null means
    // that the edge was skipped.
    struct EdgeParts {
        Agedge_t* first = nullptr;
        Agedge_t* second = nullptr;
        Agnode_t* label = nullptr;
        bool reversed = false;
    };
    auto cluster_name = [&](int c) { return "cluster_" + std::to_string(c); };
    auto valid_cluster = [&](int c) { return c >= 0 && static_cast<std::size_t>(c) < subs.size(); };
    std::vector<EdgeParts> parts(graph.edges.size());
    // Each group needs a name of its own: asking for an existing name returns that subgraph, which
    // would force unrelated pairs onto one rank.
    int rank_groups = 0;
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const auto& e = graph.edges[i];
        // The parts stay empty and the edge yields an empty place later, so the result keeps the
        // input's edge indices.
        if (e.from >= nodes.size() || e.to >= nodes.size()) continue;
        // Serves as the edge's key, which keeps parallel edges apart.
        std::string base = "e" + std::to_string(i);
        if (e.same_rank) {
            // a rank group inside the innermost cluster holding both ends
            int cl = graph.nodes[e.from].cluster == graph.nodes[e.to].cluster ? graph.nodes[e.from].cluster : -1;
            std::string name = "rank_" + std::to_string(rank_groups++);
            Agraph_t* r = agsubg(cl >= 0 ? subs[cl] : g, const_cast<char*>(name.c_str()), 1);
            set(r, "rank", "same");
            agsubnode(r, nodes[e.from], 1);
            agsubnode(r, nodes[e.to], 1);
            // A minimum length of 0 lets both ends share a rank. A label on such an edge gets no
            // node, so its label_center stays unset.
            Agedge_t* a = agedge(g, nodes[e.from], nodes[e.to], const_cast<char*>(base.c_str()), 1);
            set(a, "dir", "none");
            set(a, "minlen", "0");
            parts[i] = {a, nullptr, nullptr, false};
            continue;
        }
        // a line that ends at a cluster's frame gets a rank more, so that it is not cut to nothing
        // (with labels in the graph every line spans two ranks already)
        int frame_ends = any_label ? 0 : (valid_cluster(e.tail_cluster) ? 1 : 0) + (valid_cluster(e.head_cluster) ? 1 : 0);
        // The estimate above works with this length too, so both must change together. A min_len
        // of 2 in a graph with labels gives 4, and each half of a labelled edge then gets 2.
        int min_len = (std::clamp(e.min_len, 0, kMaxEdgeLength) + frame_ends) * (any_label ? 2 : 1);
        if (e.label_width > 0 && e.label_height > 0) {
            // The label goes into the cluster only when both ends are directly in the same one;
            // otherwise it stays at the top level.
            int cl = graph.nodes[e.from].cluster == graph.nodes[e.to].cluster ? graph.nodes[e.from].cluster : -1;
            Agnode_t* ln = make_node("l" + std::to_string(i), e.label_width, e.label_height, LayoutShape::Box, cl);
            // Self-loops are marked as closing a cycle, but have no direction to turn.
            bool rev = back[i] && e.from != e.to;
            Agnode_t* t0 = nodes[rev ? e.to : e.from];
            Agnode_t* t1 = nodes[rev ? e.from : e.to];
            Agedge_t* a = agedge(g, t0, ln, const_cast<char*>((base + "a").c_str()), 1);
            Agedge_t* b = agedge(g, ln, t1, const_cast<char*>((base + "b").c_str()), 1);
            for (Agedge_t* x : {a, b}) {
                set(x, "dir", "none");
                set(x, "minlen", std::to_string(std::max(1, min_len / 2)));
                if (!e.constraint) set(x, "constraint", "false");
            }
            // The attachments swap together with the nodes: in a reversed edge the first half
            // starts at the original head.
            int tc = rev ? e.head_cluster : e.tail_cluster, hc = rev ? e.tail_cluster : e.head_cluster;
            if (valid_cluster(tc)) set(a, "ltail", cluster_name(tc));
            if (valid_cluster(hc)) set(b, "lhead", cluster_name(hc));
            parts[i] = {a, b, ln, rev};
        } else {
            // An unlabelled edge is never turned, even if it closes a cycle: dot copes with the
            // cycle, and orient puts the points in order afterwards.
            Agedge_t* a = agedge(g, nodes[e.from], nodes[e.to], const_cast<char*>(base.c_str()), 1);
            set(a, "dir", "none");
            set(a, "minlen", std::to_string(min_len));
            if (!e.constraint) set(a, "constraint", "false");
            if (valid_cluster(e.tail_cluster)) set(a, "ltail", cluster_name(e.tail_cluster));
            if (valid_cluster(e.head_cluster)) set(a, "lhead", cluster_name(e.head_cluster));
            parts[i] = {a, nullptr, nullptr, false};
        }
    }

    if (gvLayout(ctx.gvc, g, "dot") != 0) {
        std::string msg = graphviz_messages.empty() ? std::string("unbekannter Fehler") : graphviz_messages;
        agclose(g);
        return Error{"Layout fehlgeschlagen: " + msg};
    }

    // Graphviz's y points up. to_svg moves the bounding box to the origin and flips y: with the
    // box from 0 to 100, a point at 30 ends up at 70.
    boxf bb = GD_bb(g);
    auto to_svg = [&](pointf p) { return Point{p.x - bb.LL.x, bb.UR.y - p.y}; };

    GraphPlacement out;
    out.width = bb.UR.x - bb.LL.x;
    out.height = bb.UR.y - bb.LL.y;
    for (std::size_t i = 0; i < real_nodes; ++i) {
        Point c = to_svg(ND_coord(nodes[i]));
        out.nodes.push_back({c.x, c.y, graph.nodes[i].width, graph.nodes[i].height});
    }
    auto svg_points = [&](Agedge_t* e) {
        std::vector<Point> pts = spline_points(e);
        for (auto& p : pts) p = to_svg(pointf{p.x, p.y});
        Point t = to_svg(ND_coord(agtail(e)));
        Point h = to_svg(ND_coord(aghead(e)));
        orient(pts, t, h);
        return pts;
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        EdgePlace place;
        if (parts[i].first) {
            place.points = svg_points(parts[i].first);
            if (parts[i].second) {
                // one smooth line from the tail past the label's centre to the head
                Point lc = to_svg(ND_coord(parts[i].label));
                place.label_center = lc;
                // Only the points on the curve are kept. The last of the first half and the first
                // of the second half lie at the label node's border; the centre replaces both. Two
                // halves of 4 points each become start, centre and end, which smooth_along turns
                // into 13 Bézier points.
                std::vector<Point> a = on_curve(place.points), b = on_curve(svg_points(parts[i].second));
                std::vector<Point> through;
                if (a.size() >= 2) through.assign(a.begin(), a.end() - 1);
                through.push_back(lc);
                if (b.size() >= 2) through.insert(through.end(), b.begin() + 1, b.end());
                place.points = through.size() >= 2 ? smooth_along(through) : std::vector<Point>{};
                // The line was built from the original head to the tail. A Bézier list read
                // backwards is the same curve, so reversing restores the direction.
                if (parts[i].reversed) std::reverse(place.points.begin(), place.points.end());
            }
        }
        out.edges.push_back(std::move(place));
    }
    for (std::size_t i = 0; i < subs.size(); ++i) {
        // dot gives every cluster it laid out its layout record
        if (!aggetrec(subs[i], const_cast<char*>("Agraphinfo_t"), 1)) {
            // An empty entry keeps the cluster indices aligned.
            out.clusters.push_back({});
            continue;
        }
        boxf cb = GD_bb(subs[i]);
        // The top left corner combines the lowest x with the highest y, because y is flipped.
        Point tl = to_svg(pointf{cb.LL.x, cb.UR.y});
        out.clusters.push_back({tl.x, tl.y, cb.UR.x - cb.LL.x, cb.UR.y - cb.LL.y});
    }
    // Must come before agclose, since it works on the layout data attached to the graph.
    gvFreeLayout(ctx.gvc, g);
    agclose(g);
    return out;
}

// --- clusters laid out in a direction of their own ---

constexpr double kClusterMargin = 12;  // around a cluster's contents, as dot's margin above

// Clusters whose contents get a layout of their own: a direction is set and
// no edge links the inside with the outside, except at the cluster's frame.
std::vector<bool> own_layouts(const LayoutGraph& g) {
    std::vector<bool> own(g.clusters.size(), false);
    for (std::size_t c = 0; c < g.clusters.size(); ++c) {
        if (!g.clusters[c].dir) continue;
        bool alone = true;
        int ci = static_cast<int>(c);
        for (const auto& e : g.edges) {
            int a = end_cluster(g, e, true), b = end_cluster(g, e, false);
            bool ia = within(g, a, ci), ib = within(g, b, ci);
            // Edges wholly inside or wholly outside do not tie the cluster to its surroundings.
            if (ia == ib) continue;
            // A crossing edge is allowed only if its inner end is attached to exactly this
            // cluster. An edge from a node in cluster 2 with no attachment has -1 here and rules
            // out cluster 2; so does an attachment to a cluster nested within it.
            int inside_attached = ia ? e.tail_cluster : e.head_cluster;
            if (inside_attached != ci) {
                alone = false;
                break;
            }
        }
        own[c] = alone;
    }
    return own;
}

Result<GraphPlacement> nested_layout(const LayoutGraph& g, const std::vector<bool>& own);

// Calls itself through nested_layout. This ends because each inner graph leaves out the cluster it
// was made from.
Result<GraphPlacement> layout_any(const LayoutGraph& g) {
    std::vector<bool> own = own_layouts(g);
    if (std::find(own.begin(), own.end(), true) == own.end()) return dot_layout(g);
    return nested_layout(g, own);
}

Result<GraphPlacement> nested_layout(const LayoutGraph& g, const std::vector<bool>& own) {
    const int nc = static_cast<int>(g.clusters.size());
    // the outermost clusters with a layout of their own
    std::vector<int> top_of(g.clusters.size(), -1);  // for every cluster: the outermost such cluster around it
    // The walk goes outwards and overwrites, so the outermost match stays: if cluster 5 lies in 2
    // and both have their own layout, top_of is 2 for both.
    for (int c = 0; c < nc; ++c)
        for (int a = c, guard = 0; valid_cluster_of(g, a) && guard <= kMaxLayoutDepth + 1;
             a = g.clusters[static_cast<std::size_t>(a)].parent, ++guard)
            if (own[static_cast<std::size_t>(a)]) top_of[static_cast<std::size_t>(c)] = a;
    auto box_of_cluster = [&](int c) { return valid_cluster_of(g, c) ? top_of[static_cast<std::size_t>(c)] : -1; };

    GraphPlacement out;
    // Sized up front because the partial layouts write their results back by original index, in no
    // fixed order.
    out.nodes.resize(g.nodes.size());
    out.edges.resize(g.edges.size());
    out.clusters.resize(g.clusters.size());

    // each such cluster's contents, laid out on their own
    struct Inner {
        int cluster = -1;
        GraphPlacement placement;
        std::vector<std::size_t> nodes;  // inner index → node
        std::vector<int> clusters;       // inner index → cluster
        std::vector<std::size_t> edges;  // inner index → edge
        double w = 0, h = 0;             // the box in the outer layout
    };
    std::vector<Inner> inners;
    std::vector<int> inner_of(g.clusters.size(), -1);
    for (int c = 0; c < nc; ++c) {
        // Only the outermost ones are handled here. Those nested deeper keep their direction in
        // the inner graph and are found again by the recursion.
        if (top_of[static_cast<std::size_t>(c)] != c) continue;
        Inner in;
        in.cluster = c;
        LayoutGraph sub;
        sub.dir = *g.clusters[static_cast<std::size_t>(c)].dir;
        sub.node_sep = g.node_sep;
        sub.rank_sep = g.rank_sep;
        std::vector<int> cmap(g.clusters.size(), -1);
        for (int d = 0; d < nc; ++d)
            if (d != c && within(g, d, c)) {
                cmap[static_cast<std::size_t>(d)] = static_cast<int>(in.clusters.size());
                in.clusters.push_back(d);
            }
        // A second pass, because a parent may have a higher index than its child and its mapped
        // index must exist by now. Direct children of `c` move to the top level of the inner
        // graph.
        for (int d : in.clusters) {
            LayoutCluster lc = g.clusters[static_cast<std::size_t>(d)];
            lc.parent = lc.parent == c ? -1 : cmap[static_cast<std::size_t>(lc.parent)];
            sub.clusters.push_back(lc);
        }
        std::vector<std::size_t> nmap(g.nodes.size(), SIZE_MAX);
        for (std::size_t i = 0; i < g.nodes.size(); ++i)
            if (within(g, g.nodes[i].cluster, c)) {
                nmap[i] = in.nodes.size();
                in.nodes.push_back(i);
                LayoutNode n = g.nodes[i];
                n.cluster = n.cluster == c ? -1 : cmap[static_cast<std::size_t>(n.cluster)];
                sub.nodes.push_back(n);
            }
        for (std::size_t i = 0; i < g.edges.size(); ++i) {
            const LayoutEdge& e = g.edges[i];
            // A line at this cluster's own frame does not belong to its contents.
            if (e.tail_cluster == c || e.head_cluster == c) continue;
            if (!within(g, end_cluster(g, e, true), c) || !within(g, end_cluster(g, e, false), c)) continue;
            LayoutEdge se = e;
            // SIZE_MAX stands for no node. dot_layout then uses the first node of the attached
            // cluster, or skips the edge if there is none.
            se.from = e.from < g.nodes.size() ? nmap[e.from] : SIZE_MAX;
            se.to = e.to < g.nodes.size() ? nmap[e.to] : SIZE_MAX;
            se.tail_cluster = valid_cluster_of(g, e.tail_cluster) ? cmap[static_cast<std::size_t>(e.tail_cluster)] : -1;
            se.head_cluster = valid_cluster_of(g, e.head_cluster) ? cmap[static_cast<std::size_t>(e.head_cluster)] : -1;
            in.edges.push_back(i);
            sub.edges.push_back(se);
        }
        // No Graphviz lock is held here; each dot_layout call takes it for itself, so the
        // recursion cannot block on it.
        auto placed = layout_any(sub);
        if (!placed) return Error{placed.error()};
        in.placement = std::move(*placed);
        const LayoutCluster& lc = g.clusters[static_cast<std::size_t>(c)];
        // Contents of 100 by 60 with a title of 140 by 20 give a box of 164 by 104: the wider of
        // the two across, the sum of both down, plus 12 on each side.
        in.w = std::max(in.placement.width, lc.title_width) + 2 * kClusterMargin;
        in.h = in.placement.height + lc.title_height + 2 * kClusterMargin;
        inner_of[static_cast<std::size_t>(c)] = static_cast<int>(inners.size());
        inners.push_back(std::move(in));
    }

    // the rest, with one box for each of them
    LayoutGraph outer;
    outer.dir = g.dir;
    outer.node_sep = g.node_sep;
    outer.rank_sep = g.rank_sep;
    std::vector<int> cmap(g.clusters.size(), -1);
    std::vector<int> outer_clusters;
    for (int c = 0; c < nc; ++c)
        if (box_of_cluster(c) < 0) {
            cmap[static_cast<std::size_t>(c)] = static_cast<int>(outer_clusters.size());
            outer_clusters.push_back(c);
        }
    // The parent of a cluster outside all boxes is outside them too, so its mapped index is valid.
    for (int c : outer_clusters) {
        LayoutCluster lc = g.clusters[static_cast<std::size_t>(c)];
        lc.parent = valid_cluster_of(g, lc.parent) ? cmap[static_cast<std::size_t>(lc.parent)] : -1;
        // These clusters did not qualify for a layout of their own and follow the outer direction.
        lc.dir.reset();
        outer.clusters.push_back(lc);
    }
    std::vector<std::size_t> nmap(g.nodes.size(), SIZE_MAX);
    std::vector<std::size_t> outer_nodes;
    for (std::size_t i = 0; i < g.nodes.size(); ++i)
        if (box_of_cluster(g.nodes[i].cluster) < 0) {
            nmap[i] = outer.nodes.size();
            outer_nodes.push_back(i);
            LayoutNode n = g.nodes[i];
            n.cluster = valid_cluster_of(g, n.cluster) ? cmap[static_cast<std::size_t>(n.cluster)] : -1;
            outer.nodes.push_back(n);
        }
    // The boxes come after the ordinary nodes, so op.nodes first matches outer_nodes index by
    // index, and box_node finds the rest.
    std::vector<std::size_t> box_node(inners.size());
    for (std::size_t k = 0; k < inners.size(); ++k) {
        box_node[k] = outer.nodes.size();
        int parent = g.clusters[static_cast<std::size_t>(inners[k].cluster)].parent;
        outer.nodes.push_back({inners[k].w, inners[k].h, LayoutShape::Box,
                               valid_cluster_of(g, parent) ? cmap[static_cast<std::size_t>(parent)] : -1});
    }
    std::vector<std::size_t> outer_edges;
    for (std::size_t i = 0; i < g.edges.size(); ++i) {
        const LayoutEdge& e = g.edges[i];
        int ba = box_of_cluster(end_cluster(g, e, true)), bb = box_of_cluster(end_cluster(g, e, false));
        if (ba >= 0 && ba == bb) continue;  // inside one box: laid out there
        LayoutEdge oe = e;
        // Maps one edge end into the outer graph. An end in a box goes to the box's node and loses
        // its attachment, because the node's border is already the cluster's frame. Other ends
        // keep theirs under the new indices.
        auto end = [&](std::size_t node, int attached, int box, std::size_t& to, int& cluster) {
            if (box >= 0) {
                to = box_node[static_cast<std::size_t>(inner_of[static_cast<std::size_t>(box)])];
                cluster = -1;
                return;
            }
            to = node < g.nodes.size() ? nmap[node] : SIZE_MAX;
            cluster = valid_cluster_of(g, attached) ? cmap[static_cast<std::size_t>(attached)] : -1;
        };
        end(e.from, e.tail_cluster, ba, oe.from, oe.tail_cluster);
        end(e.to, e.head_cluster, bb, oe.to, oe.head_cluster);
        outer_edges.push_back(i);
        outer.edges.push_back(oe);
    }
    // Calls dot directly, since every cluster with its own layout is now a plain box.
    auto placed = dot_layout(outer);
    if (!placed) return Error{placed.error()};
    const GraphPlacement& op = *placed;
    out.width = op.width;
    out.height = op.height;
    for (std::size_t k = 0; k < outer_nodes.size(); ++k) out.nodes[outer_nodes[k]] = op.nodes[k];
    for (std::size_t k = 0; k < outer_edges.size(); ++k) out.edges[outer_edges[k]] = op.edges[k];
    for (std::size_t k = 0; k < outer_clusters.size(); ++k)
        out.clusters[static_cast<std::size_t>(outer_clusters[k])] = op.clusters[k];
    for (std::size_t k = 0; k < inners.size(); ++k) {
        Inner& in = inners[k];
        const NodePlace& box = op.nodes[box_node[k]];
        // Nodes are placed by their centre, clusters by their top left corner.
        double x = box.cx - box.width / 2, y = box.cy - box.height / 2;
        out.clusters[static_cast<std::size_t>(in.cluster)] = {x, y, box.width, box.height};
        const LayoutCluster& lc = g.clusters[static_cast<std::size_t>(in.cluster)];
        // Centres the contents across and puts them below the title: contents 100 wide in a box of
        // 164 start 32 from its left edge. The shift must come before the copies below, which take
        // the coordinates as final. Deeper levels move along, as they are already part of this
        // placement.
        offset_placement(in.placement, x + (box.width - in.placement.width) / 2, y + kClusterMargin + lc.title_height);
        for (std::size_t j = 0; j < in.nodes.size(); ++j) out.nodes[in.nodes[j]] = in.placement.nodes[j];
        for (std::size_t j = 0; j < in.edges.size(); ++j) out.edges[in.edges[j]] = in.placement.edges[j];
        for (std::size_t j = 0; j < in.clusters.size(); ++j)
            out.clusters[static_cast<std::size_t>(in.clusters[j])] = in.placement.clusters[j];
    }
    return out;
}

}  // namespace

// Entry point with the limits, checked before any costly work. An empty graph passes them.
Result<GraphPlacement> layout_graph(const LayoutGraph& graph) {
    if (graph.nodes.size() > kMaxLayoutNodes)
        return Error{"Diagramm zu groß: höchstens " + std::to_string(kMaxLayoutNodes) + " Knoten"};
    if (graph.edges.size() > kMaxLayoutEdges)
        return Error{"Diagramm zu groß: höchstens " + std::to_string(kMaxLayoutEdges) + " Verbindungen"};
    if (graph.clusters.size() > kMaxLayoutClusters)
        return Error{"Diagramm zu groß: höchstens " + std::to_string(kMaxLayoutClusters) + " Gruppen"};
    for (std::size_t c = 0; c < graph.clusters.size(); ++c) {
        // Counts enclosing clusters, 0 at the top level. Later walks along parents and the
        // recursion that creates subgraphs depend on this check.
        int depth = 0;
        for (int p = graph.clusters[c].parent; valid_cluster_of(graph, p); p = graph.clusters[static_cast<std::size_t>(p)].parent)
            if (++depth > kMaxLayoutDepth)  // also ends a chain of parents that runs in a circle
                return Error{"Diagramm zu tief verschachtelt: höchstens " + std::to_string(kMaxLayoutDepth) + " Ebenen"};
    }
    return layout_any(graph);
}

// Moves every coordinate but leaves width and height alone, as they are sizes.
void offset_placement(GraphPlacement& pl, double dx, double dy) {
    for (auto& n : pl.nodes) {
        n.cx += dx;
        n.cy += dy;
    }
    for (auto& e : pl.edges) {
        for (auto& p : e.points) {
            p.x += dx;
            p.y += dy;
        }
        if (e.label_center) {
            e.label_center->x += dx;
            e.label_center->y += dy;
        }
    }
    for (auto& c : pl.clusters) {
        c.x += dx;
        c.y += dy;
    }
}

// Only shifts the drawing right and down. The returned width and height still cover the contents
// alone, so a caller that wants the margin on all sides must add it twice. An error passes through
// unchanged.
Result<GraphPlacement> layout_graph_with_margin(const LayoutGraph& graph, double margin) {
    auto placed = layout_graph(graph);
    if (placed) offset_placement(*placed, margin, margin);
    return placed;
}

// Reserves 4 points more than the text's width: a label of 40 takes 44. If the height is 0 the
// edge still counts as unlabelled, because dot_layout requires both sizes to be positive.
LayoutEdge labelled_edge(std::size_t from, std::size_t to, const TextBox& label) {
    LayoutEdge e;
    e.from = from;
    e.to = to;
    e.label_width = label.w + 4;
    e.label_height = label.h;
    return e;
}

}  // namespace qv
