/*
 * Turns state diagram source into an SVG picture: it parses, measures the texts, builds a layout
 * graph, has it placed and draws from the placement. Index tables tie these steps together:
 * cluster_of and node_of map a state to its cluster or its node, with -1 where it has none.
 * Clusters of composite states come before region clusters, nodes of states before those of notes,
 * and edges of transitions before those of notes. The drawing half relies on these orders when it
 * reads the placement back by index.
 */
#include <algorithm>
#include <cmath>

#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/state.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;

// The node that stands for a composite state when a line starts or ends at
// its frame: its first plain state, looking inside nested frames.
int anchor_of(const StateDiagram& d, const std::vector<int>& node_of, std::size_t s, int depth = 0) {
    if (node_of[s] >= 0) return node_of[s];
    // The limit ends the search in frames nested too deeply; the result is then -1, as for a frame
    // without plain states.
    if (depth > kMaxLayoutDepth) return -1;
    for (std::size_t i = 0; i < d.states.size(); ++i)
        if (d.states[i].parent == static_cast<int>(s)) {
            int a = anchor_of(d, node_of, i, depth + 1);
            if (a >= 0) return a;
        }
    return -1;
}

// Nesting level counted through the parents, 0 for a state at the top. It chooses the shade of a
// frame.
int depth_of(const StateDiagram& d, std::size_t s) {
    int depth = 0;
    for (int p = d.states[s].parent; p >= 0 && depth <= kMaxLayoutDepth; p = d.states[p].parent) ++depth;
    return depth;
}

// What a state box shows: its name alone, or its one description in its
// place, or its name above its several descriptions.
struct StateText {
    std::string title, body;
};
StateText state_text(const StateNode& s) {
    if (s.descriptions.empty()) return {s.label, {}};
    // A label that differs from the id is a name of its own and stays visible. Id and label "s1"
    // with the description "Waiting" show just "Waiting"; with the label "Idle" the box shows
    // "Idle" above "Waiting".
    if (s.descriptions.size() == 1 && s.label == s.id) return {s.descriptions[0], {}};
    std::string body;
    for (const auto& line : s.descriptions) body += (body.empty() ? "" : "\n") + line;
    return {s.label, body};
}

}  // namespace

Result<std::string> state_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_state_diagram(lines);
    if (!parsed) return Error{parsed.error()};
    const StateDiagram& d = *parsed;
    if (d.states.empty()) return syntax_error(lines[0].number, "mindestens ein Zustand erwartet");

    // Composite states become clusters, their concurrent regions clusters
    // inside them; all other states are nodes, notes are nodes too.
    std::vector<int> cluster_of(d.states.size(), -1), node_of(d.states.size(), -1);
    std::vector<std::size_t> cluster_state;
    // Cluster k belongs to cluster_state[k]. These clusters enter g.clusters first and in this
    // order, so cluster_of also indexes g.clusters and pl.clusters.
    for (std::size_t i = 0; i < d.states.size(); ++i)
        if (is_composite(d, i)) {
            cluster_of[i] = static_cast<int>(cluster_state.size());
            cluster_state.push_back(i);
        }
    LayoutGraph g;
    g.dir = d.dir;
    g.rank_sep = 40;
    std::vector<TextBox> titles(d.states.size()), descs(d.states.size());
    for (std::size_t i = 0; i < d.states.size(); ++i) {
        StateText text = state_text(d.states[i]);
        bool bold = style_bold(d.states[i].style);
        titles[i] = text_box(t, text.title, 0, bold);
        if (!text.body.empty()) descs[i] = text_box(t, text.body, 0, bold);
    }
    for (std::size_t c : cluster_state) {
        // This parent is provisional, since the region clusters do not exist yet; the loop after
        // home_cluster sets the final one.
        int parent = d.states[c].parent >= 0 ? cluster_of[static_cast<std::size_t>(d.states[c].parent)] : -1;
        LayoutCluster lc{parent, titles[c].w + 20, titles[c].h + 2};
        lc.dir = d.states[c].dir;
        g.clusters.push_back(lc);
    }
    // regions: clusters without a title, one per region of a composite state with several
    std::vector<std::vector<int>> region_clusters(d.states.size());
    for (std::size_t c : cluster_state) {
        int n = region_count(d, c);
        // A single region needs no cluster of its own; its states go straight into the frame.
        // Region clusters are appended after all frames, so the indices in cluster_of stay right.
        if (n < 2) continue;
        for (int r = 0; r < n; ++r) {
            region_clusters[c].push_back(static_cast<int>(g.clusters.size()));
            g.clusters.push_back({cluster_of[c], 0, 0});
        }
    }
    // a composite's parent cluster: its region's when the parent has regions
    auto home_cluster = [&](const StateNode& s) {
        if (s.parent < 0) return -1;
        const auto& regions = region_clusters[static_cast<std::size_t>(s.parent)];
        if (!regions.empty() && s.region < static_cast<int>(regions.size())) return regions[static_cast<std::size_t>(s.region)];
        return cluster_of[static_cast<std::size_t>(s.parent)];
    };
    for (std::size_t c : cluster_state) g.clusters[static_cast<std::size_t>(cluster_of[c])].parent = home_cluster(d.states[c]);

    bool across = d.dir == RankDir::LR || d.dir == RankDir::RL;
    for (std::size_t i = 0; i < d.states.size(); ++i) {
        const StateNode& s = d.states[i];
        if (cluster_of[i] >= 0) continue;
        LayoutNode n;
        n.cluster = home_cluster(s);
        switch (s.kind) {
            case StateKind::Start:
            case StateKind::End: n.width = n.height = 14; n.shape = LayoutShape::Circle; break;
            case StateKind::Choice: n.width = n.height = 28; n.shape = LayoutShape::Diamond; break;
            case StateKind::Fork:
            case StateKind::Join:
                // The bar lies across the flow: 70 wide and 10 high when the ranks run vertically,
                // turned when they run sideways.
                n.width = across ? 10 : 70;
                n.height = across ? 70 : 10;
                break;
            case StateKind::Normal:
                // The text counts as at least 20 wide, plus 30 for the margins: widths of 40 and
                // 90 give 120. Text heights of 16 each give 16 + 16 + 24 = 56, or 32 without a
                // description.
                n.width = std::max(std::max(titles[i].w, descs[i].w), 20.0) + 30;
                n.height = titles[i].h + 16 + (descs[i].lines.empty() ? 0 : descs[i].h + 8);
                break;
        }
        node_of[i] = static_cast<int>(g.nodes.size());
        g.nodes.push_back(n);
    }
    std::vector<TextBox> edge_labels;
    for (const auto& tr : d.transitions) {
        // All states must have their nodes by now, since anchor_of reads node_of. A composite
        // state lends an inner node as the end point, and its cluster is passed along so that the
        // layout can tell that the frame is meant.
        int a = anchor_of(d, node_of, tr.from), b = anchor_of(d, node_of, tr.to);
        edge_labels.push_back(tr.label.empty() ? TextBox{} : text_box(t, tr.label));
        LayoutEdge e;
        e.from = a < 0 ? SIZE_MAX : static_cast<std::size_t>(a);  // none: the layout picks one in the frame
        e.to = b < 0 ? SIZE_MAX : static_cast<std::size_t>(b);
        e.tail_cluster = cluster_of[tr.from];
        e.head_cluster = cluster_of[tr.to];
        // A transition from a composite state to itself names the same cluster at both ends. It is
        // then laid out as a plain edge between nodes, without reference to the frame.
        if (e.tail_cluster >= 0 && e.tail_cluster == e.head_cluster) e.tail_cluster = e.head_cluster = -1;
        e.label_width = edge_labels.back().w;
        e.label_height = edge_labels.back().h;
        g.edges.push_back(e);
    }
    std::vector<TextBox> note_text;
    std::size_t first_note_node = g.nodes.size();
    for (const auto& note : d.notes) {
        note_text.push_back(text_box(t, note.text));
        int target = anchor_of(d, node_of, note.state);
        LayoutNode n;
        n.width = note_text.back().w + 20;
        n.height = note_text.back().h + 14;
        // The note joins the cluster of its state's anchor node, so both belong to the same frame
        // or region.
        n.cluster = target >= 0 ? g.nodes[static_cast<std::size_t>(target)].cluster : -1;
        std::size_t idx = g.nodes.size();
        g.nodes.push_back(n);
        // The note's node stays even without an edge, so first_note_node + k still finds note k.
        if (target < 0) continue;
        LayoutEdge e;
        // The direction of the edge tells the layout on which side the note goes. Note edges
        // follow the transitions in g.edges and are not drawn, because the edge loops below stop
        // at d.transitions.size().
        e.from = note.left ? idx : static_cast<std::size_t>(target);
        e.to = note.left ? static_cast<std::size_t>(target) : idx;
        e.same_rank = true;
        g.edges.push_back(e);
    }

    auto placed = layout_graph_with_margin(g, kPad);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;

    SvgWriter svg;
    svg.theme = &t;
    // frames, outer ones first
    for (std::size_t k = 0; k < cluster_state.size(); ++k) {
        std::size_t s = cluster_state[k];
        const ClusterPlace& c = pl.clusters[k];
        const FlowStyle& st = d.states[s].style;
        double title_h = titles[s].h + 6;
        svg.rect(c.x, c.y, c.width, c.height, st.fill.empty() ? t.node_fill : st.fill,
                 st.stroke.empty() ? t.node_stroke : st.stroke, style_width(st.stroke_width, 1), 5);
        // Depths 0 and 2 get the background and depth 1 the activation fill, so a nested frame
        // stands out from the one around it. The inner rectangle covers the frame's own fill
        // except for the title strip and a thin rim.
        std::string inner = depth_of(d, s) % 2 == 0 ? t.background : t.activation_fill;
        double ix = c.x + 1, iy = c.y + title_h, iw = c.width - 2, ih = c.height - title_h - 1;
        svg.rect(ix, iy, iw, ih, inner, t.node_stroke, 1, 0);
        svg.text(c.x + c.width / 2, c.y + title_h / 2, styled_lines(titles[s].lines, st), t.font_size,
                 st.color.empty() ? t.primary_text_color : st.color, TextAnchor::Middle, style_bold(st));
        // dashed lines between concurrent regions, across the frame
        std::vector<const ClusterPlace*> regions;
        for (int r : region_clusters[s]) regions.push_back(&pl.clusters[static_cast<std::size_t>(r)]);
        // Every ordered pair is tried, but only direct neighbours get a line, halfway between
        // them. If p spans 10 to 110 and q starts at 130, the line is at (110 + 130) / 2 = 120.
        for (std::size_t a = 0; a < regions.size(); ++a)
            for (std::size_t b = 0; b < regions.size(); ++b) {
                if (a == b) continue;
                const ClusterPlace& p = *regions[a];
                const ClusterPlace& q = *regions[b];
                // q is the next region to the right of p, or the next one below it
                bool right = q.x >= p.x + p.width - 1;
                bool below = q.y >= p.y + p.height - 1;
                // A third region that starts between p and q rules the pair out, so three regions
                // in a row get two lines, not three.
                auto nearest = [&](bool horizontal) {
                    for (const ClusterPlace* o : regions) {
                        if (o == &p || o == &q) continue;
                        if (horizontal && o->x >= p.x + p.width - 1 && o->x < q.x) return false;
                        if (!horizontal && o->y >= p.y + p.height - 1 && o->y < q.y) return false;
                    }
                    return true;
                };
                if (right && nearest(true)) {
                    double x = (p.x + p.width + q.x) / 2;
                    svg.line(x, iy, x, iy + ih, t.node_stroke, 1, "6,4");
                } else if (!right && below && nearest(false)) {
                    double y = (p.y + p.height + q.y) / 2;
                    svg.line(ix, y, ix + iw, y, t.node_stroke, 1, "6,4");
                }
            }
    }
    for (std::size_t i = 0; i < d.transitions.size(); ++i) {
        EdgeLook look;
        look.color = t.line_color;
        look.end = EndMark::Barb;
        draw_edge(svg, pl.edges[i].points, look, t.background);
    }
    // Labels get a loop of their own so that no later line runs over a label already drawn.
    for (std::size_t i = 0; i < d.transitions.size(); ++i)
        if (pl.edges[i].label_center) draw_edge_label(svg, *pl.edges[i].label_center, edge_labels[i], t.text_color);
    for (std::size_t i = 0; i < d.states.size(); ++i) {
        // Composite states have no node; they were drawn above as frames.
        if (node_of[i] < 0) continue;
        const NodePlace& p = pl.nodes[static_cast<std::size_t>(node_of[i])];
        const StateNode& s = d.states[i];
        double x = p.cx - p.width / 2, y = p.cy - p.height / 2;
        const BoxLook look = box_look(s.style, t.node_fill, t.node_stroke, t.primary_text_color);
        const std::string &fill = look.fill, &stroke = look.stroke, &color = look.text;
        const double sw = look.width;
        bool bold = style_bold(s.style);
        switch (s.kind) {
            case StateKind::Start: svg.circle(p.cx, p.cy, 7, t.line_color, t.line_color, 1); break;
            case StateKind::End:
                svg.circle(p.cx, p.cy, 7, t.background, t.line_color, 1.5);
                svg.circle(p.cx, p.cy, 4, t.line_color, t.line_color, 1);
                break;
            case StateKind::Choice:
                svg.polygon({{p.cx, y}, {x + p.width, p.cy}, {p.cx, y + p.height}, {x, p.cy}}, fill, stroke, sw);
                break;
            case StateKind::Fork:
            case StateKind::Join: svg.rect(x, y, p.width, p.height, t.line_color, t.line_color, 1, 2); break;
            case StateKind::Normal: {
                svg.rect(x, y, p.width, p.height, fill, stroke, sw, 5, look.dash_css);
                if (descs[i].lines.empty()) {
                    svg.text(p.cx, p.cy, styled_lines(titles[i].lines, s.style), t.font_size, color, TextAnchor::Middle, bold);
                } else {
                    // The title keeps 8 above it and the description starts 4 below the line. With
                    // both texts 16 high, the line is 24 below the top of the box and the
                    // description is centred at 24 + 4 + 8 = 36.
                    double split = y + 8 + titles[i].h;
                    svg.text(p.cx, y + 8 + titles[i].h / 2, styled_lines(titles[i].lines, s.style), t.font_size, color,
                             TextAnchor::Middle, bold);
                    svg.line(x, split, x + p.width, split, stroke, sw);
                    svg.text(p.cx, split + 4 + descs[i].h / 2, styled_lines(descs[i].lines, s.style), t.font_size,
                             color, TextAnchor::Middle, bold);
                }
                break;
            }
        }
    }
    for (std::size_t k = 0; k < d.notes.size(); ++k) {
        const NodePlace& p = pl.nodes[first_note_node + k];
        svg.rect(p.cx - p.width / 2, p.cy - p.height / 2, p.width, p.height, t.note_fill, t.note_stroke, 1);
        svg.text(p.cx, p.cy, note_text[k].lines, t.font_size, t.note_text);
    }
    // The margin counts on both sides, to match the kPad handed to the layout.
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
