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

lt_symlist_t preloaded_plugins[] = {
    {"gvplugin_dot_layout_LTX_library", reinterpret_cast<void*>(&gvplugin_dot_layout_LTX_library)},
    {nullptr, nullptr},
};

thread_local std::string graphviz_messages;

int capture_graphviz_message(char* msg) {
    if (msg) graphviz_messages += msg;
    return 0;
}

struct GraphvizContext {
    GVC_t* gvc = nullptr;
    std::mutex mutex;  // Graphviz keeps global state: one layout at a time
};

GraphvizContext& graphviz() {
    static GraphvizContext ctx;
    static std::once_flag once;
    std::call_once(once, [] {
        agseterrf(capture_graphviz_message);
        agseterr(AGERR);
        ctx.gvc = gvContextPlugins(preloaded_plugins, 0);
    });
    return ctx;
}

void set(void* obj, const char* name, const std::string& value) {
    agsafeset(obj, const_cast<char*>(name), const_cast<char*>(value.c_str()), const_cast<char*>(""));
}

std::string inches(double points) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", std::max(points, 0.01) / 72.0);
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
    return "box";
}

std::string fixed_label(double w, double h) {
    return "<TABLE BORDER=\"0\" CELLBORDER=\"0\" CELLSPACING=\"0\" CELLPADDING=\"0\"><TR><TD FIXEDSIZE=\"TRUE\" WIDTH=\"" +
           std::to_string(static_cast<int>(std::ceil(std::max(w, 1.0)))) + "\" HEIGHT=\"" +
           std::to_string(static_cast<int>(std::ceil(std::max(h, 1.0)))) + "\"></TD></TR></TABLE>";
}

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

void orient(std::vector<Point>& pts, Point tail, Point head) {
    if (pts.size() < 2) return;
    double fwd = dist2(pts.front(), tail) + dist2(pts.back(), head);
    double back = dist2(pts.front(), head) + dist2(pts.back(), tail);
    if (back < fwd) std::reverse(pts.begin(), pts.end());
}

}  // namespace

Result<GraphPlacement> layout_graph(const LayoutGraph& graph) {
    if (graph.edges.size() > kMaxLayoutEdges || graph.nodes.size() > 2 * kMaxLayoutEdges)
        return Error{"Das Diagramm hat zu viele Kanten oder Knoten (höchstens " + std::to_string(kMaxLayoutEdges) +
                     " Kanten und " + std::to_string(2 * kMaxLayoutEdges) + " Knoten)"};
    // Nested groups are drawn one over the other: their depth bounds the
    // drawing time (and a parent chain that loops is refused here).
    for (const auto& c : graph.clusters) {
        int depth = 1;
        for (int p = c.parent; p >= 0; p = graph.clusters[static_cast<std::size_t>(p)].parent)
            if (++depth > kMaxClusterDepth || p >= static_cast<int>(graph.clusters.size()))
                return Error{"Das Diagramm ist zu tief verschachtelt (höchstens " + std::to_string(kMaxClusterDepth) +
                             " Ebenen)"};
    }
    GraphvizContext& ctx = graphviz();
    std::lock_guard lock(ctx.mutex);
    graphviz_messages.clear();
    if (!ctx.gvc) return Error{"Graphviz konnte nicht gestartet werden"};

    bool any_label = false, compound = false;
    for (const auto& e : graph.edges) {
        if (e.label_width > 0 && e.label_height > 0) any_label = true;
        if (e.tail_cluster >= 0 || e.head_cluster >= 0) compound = true;
    }

    Agraph_t* g = agopen(const_cast<char*>("g"), Agdirected, nullptr);
    const char* rd[] = {"TB", "BT", "LR", "RL"};
    set(g, "rankdir", rd[static_cast<int>(graph.dir)]);
    set(g, "nodesep", inches(graph.node_sep));
    set(g, "ranksep", inches(any_label ? graph.rank_sep / 2 : graph.rank_sep));
    set(g, "splines", "spline");
    set(g, "margin", "0");
    set(g, "pad", "0");
    if (compound) set(g, "compound", "true");
    // Layout time grows steeply with the edges: large graphs get fewer
    // crossing-reduction rounds and ranking iterations, the largest straight edges.
    std::size_t work = graph.edges.size();
    for (const auto& e : graph.edges) work += e.label_width > 0 && e.label_height > 0;
    if (work > 120) {
        set(g, "mclimit", "0.1");
        set(g, "nslimit", "1");
        set(g, "nslimit1", "1");
    }
    if (work > 250) set(g, "splines", "line");

    // clusters, parents before children (parents always have lower indices or are resolved recursively)
    std::vector<Agraph_t*> subs(graph.clusters.size(), nullptr);
    std::function<Agraph_t*(int)> cluster_graph = [&](int i) -> Agraph_t* {
        if (i < 0) return g;
        if (subs[i]) return subs[i];
        Agraph_t* parent = cluster_graph(graph.clusters[i].parent);
        std::string name = "cluster_" + std::to_string(i);
        Agraph_t* s = agsubg(parent, const_cast<char*>(name.c_str()), 1);
        const auto& c = graph.clusters[i];
        if (c.title_width > 0 && c.title_height > 0) {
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
            std::vector<std::pair<std::size_t, std::size_t>> stack{{root, 0}};
            mark[root] = 1;
            while (!stack.empty()) {
                auto& [n, k] = stack.back();
                if (k >= out_edges[n].size()) {
                    mark[n] = 2;
                    stack.pop_back();
                    continue;
                }
                std::size_t ei = out_edges[n][k++];
                std::size_t to = graph.edges[ei].to;
                if (mark[to] == 1) back[ei] = true;
                else if (mark[to] == 0) {
                    mark[to] = 1;
                    stack.push_back({to, 0});
                }
            }
        }
    }

    struct EdgeParts {
        Agedge_t* first = nullptr;
        Agedge_t* second = nullptr;
        Agnode_t* label = nullptr;
        bool reversed = false;
    };
    auto cluster_name = [&](int c) { return "cluster_" + std::to_string(c); };
    auto valid_cluster = [&](int c) { return c >= 0 && static_cast<std::size_t>(c) < subs.size(); };
    std::vector<EdgeParts> parts(graph.edges.size());
    int rank_groups = 0;
    for (std::size_t i = 0; i < graph.edges.size(); ++i) {
        const auto& e = graph.edges[i];
        if (e.from >= nodes.size() || e.to >= nodes.size()) continue;
        std::string base = "e" + std::to_string(i);
        if (e.same_rank) {
            // a rank group inside the innermost cluster holding both ends
            int cl = graph.nodes[e.from].cluster == graph.nodes[e.to].cluster ? graph.nodes[e.from].cluster : -1;
            std::string name = "rank_" + std::to_string(rank_groups++);
            Agraph_t* r = agsubg(cl >= 0 ? subs[cl] : g, const_cast<char*>(name.c_str()), 1);
            set(r, "rank", "same");
            agsubnode(r, nodes[e.from], 1);
            agsubnode(r, nodes[e.to], 1);
            Agedge_t* a = agedge(g, nodes[e.from], nodes[e.to], const_cast<char*>(base.c_str()), 1);
            set(a, "dir", "none");
            set(a, "minlen", "0");
            parts[i] = {a, nullptr, nullptr, false};
            continue;
        }
        int min_len = (e.min_len <= 0 ? 0 : e.min_len) * (any_label ? 2 : 1);
        if (e.label_width > 0 && e.label_height > 0) {
            int cl = graph.nodes[e.from].cluster == graph.nodes[e.to].cluster ? graph.nodes[e.from].cluster : -1;
            Agnode_t* ln = make_node("l" + std::to_string(i), e.label_width, e.label_height, LayoutShape::Box, cl);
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
            int tc = rev ? e.head_cluster : e.tail_cluster, hc = rev ? e.tail_cluster : e.head_cluster;
            if (valid_cluster(tc)) set(a, "ltail", cluster_name(tc));
            if (valid_cluster(hc)) set(b, "lhead", cluster_name(hc));
            parts[i] = {a, b, ln, rev};
        } else {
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

    boxf bb = GD_bb(g);
    auto to_svg = [&](pointf p) { return Point{p.x - bb.LL.x, bb.UR.y - p.y}; };

    GraphPlacement out;
    out.width = bb.UR.x - bb.LL.x;
    out.height = bb.UR.y - bb.LL.y;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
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
                Point lc = to_svg(ND_coord(parts[i].label));
                place.label_center = lc;
                std::vector<Point> rest = svg_points(parts[i].second);
                if (!place.points.empty() && !rest.empty()) {
                    Point last = place.points.back();
                    place.points.push_back(last);
                    place.points.push_back(rest.front());
                    place.points.push_back(rest.front());
                    place.points.insert(place.points.end(), rest.begin() + 1, rest.end());
                } else if (place.points.empty()) {
                    place.points = rest;
                }
                if (parts[i].reversed) std::reverse(place.points.begin(), place.points.end());
            }
        }
        out.edges.push_back(std::move(place));
    }
    for (std::size_t i = 0; i < subs.size(); ++i) {
        boxf cb = GD_bb(subs[i]);
        Point tl = to_svg(pointf{cb.LL.x, cb.UR.y});
        out.clusters.push_back({tl.x, tl.y, cb.UR.x - cb.LL.x, cb.UR.y - cb.LL.y});
    }
    gvFreeLayout(ctx.gvc, g);
    agclose(g);
    return out;
}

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

Result<GraphPlacement> layout_graph_with_margin(const LayoutGraph& graph, double margin) {
    auto placed = layout_graph(graph);
    if (placed) offset_placement(*placed, margin, margin);
    return placed;
}

LayoutEdge labelled_edge(std::size_t from, std::size_t to, const TextBox& label) {
    LayoutEdge e;
    e.from = from;
    e.to = to;
    e.label_width = label.w + 4;
    e.label_height = label.h;
    return e;
}

}  // namespace qv
