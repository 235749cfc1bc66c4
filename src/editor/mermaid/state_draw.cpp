#include <cmath>

#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/state.hpp"

namespace qv {
namespace {

constexpr double kPad = 8;

// The node that stands for a composite state when a line starts or ends at
// its frame: its first plain state, looking inside nested frames.
int anchor_of(const StateDiagram& d, const std::vector<int>& node_of, std::size_t s) {
    if (node_of[s] >= 0) return node_of[s];
    for (std::size_t i = 0; i < d.states.size(); ++i)
        if (d.states[i].parent == static_cast<int>(s)) {
            int a = anchor_of(d, node_of, i);
            if (a >= 0) return a;
        }
    return -1;
}

int depth_of(const StateDiagram& d, std::size_t s) {
    int depth = 0;
    for (int p = d.states[s].parent; p >= 0; p = d.states[p].parent) ++depth;
    return depth;
}

}  // namespace

Result<std::string> state_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_state_diagram(lines);
    if (!parsed) return Error{parsed.error()};
    const StateDiagram& d = *parsed;
    if (d.states.empty()) return syntax_error(lines[0].number, "mindestens ein Zustand erwartet");

    // Composite states become clusters, all others nodes; notes are nodes too.
    std::vector<int> cluster_of(d.states.size(), -1), node_of(d.states.size(), -1);
    std::vector<std::size_t> cluster_state;
    for (std::size_t i = 0; i < d.states.size(); ++i)
        if (is_composite(d, i)) {
            cluster_of[i] = static_cast<int>(cluster_state.size());
            cluster_state.push_back(i);
        }
    LayoutGraph g;
    g.dir = d.dir;
    g.rank_sep = 40;
    std::vector<TextBox> titles, descs;
    for (std::size_t i = 0; i < d.states.size(); ++i) {
        const StateNode& s = d.states[i];
        titles.push_back(text_box(t, s.label));
        std::string desc;
        for (const auto& line : s.descriptions) desc += (desc.empty() ? "" : "\n") + line;
        descs.push_back(s.descriptions.empty() ? TextBox{} : text_box(t, desc));
        if (cluster_of[i] >= 0) continue;
        LayoutNode n;
        n.cluster = s.parent >= 0 ? cluster_of[s.parent] : -1;
        bool across = d.dir == RankDir::LR || d.dir == RankDir::RL;
        switch (s.kind) {
            case StateKind::Start:
            case StateKind::End: n.width = n.height = 14; n.shape = LayoutShape::Circle; break;
            case StateKind::Choice: n.width = n.height = 28; n.shape = LayoutShape::Diamond; break;
            case StateKind::Fork:
            case StateKind::Join:
                n.width = across ? 10 : 70;
                n.height = across ? 70 : 10;
                break;
            case StateKind::Normal:
                n.width = std::max(std::max(titles[i].w, descs[i].w), 20.0) + 30;
                n.height = titles[i].h + 16 + (descs[i].lines.empty() ? 0 : descs[i].h + 8);
                break;
        }
        node_of[i] = static_cast<int>(g.nodes.size());
        g.nodes.push_back(n);
    }
    for (std::size_t c : cluster_state) {
        int parent = d.states[c].parent >= 0 ? cluster_of[d.states[c].parent] : -1;
        g.clusters.push_back({parent, titles[c].w + 20, titles[c].h + 2});
    }
    std::vector<TextBox> edge_labels;
    for (const auto& tr : d.transitions) {
        int a = anchor_of(d, node_of, tr.from), b = anchor_of(d, node_of, tr.to);
        edge_labels.push_back(tr.label.empty() ? TextBox{} : text_box(t, tr.label));
        LayoutEdge e;
        e.from = a < 0 ? g.nodes.size() : static_cast<std::size_t>(a);  // out of range: left out
        e.to = b < 0 ? g.nodes.size() : static_cast<std::size_t>(b);
        e.tail_cluster = cluster_of[tr.from];
        e.head_cluster = cluster_of[tr.to];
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
        n.cluster = target >= 0 ? g.nodes[static_cast<std::size_t>(target)].cluster : -1;
        std::size_t idx = g.nodes.size();
        g.nodes.push_back(n);
        if (target < 0) continue;
        LayoutEdge e;
        e.from = note.left ? idx : static_cast<std::size_t>(target);
        e.to = note.left ? static_cast<std::size_t>(target) : idx;
        e.same_rank = true;
        g.edges.push_back(e);
    }

    auto placed = layout_graph(g);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;
    offset_placement(pl, kPad, kPad);

    SvgWriter svg;
    svg.theme = &t;
    // frames, outer ones first
    for (std::size_t k = 0; k < cluster_state.size(); ++k) {
        std::size_t s = cluster_state[k];
        const ClusterPlace& c = pl.clusters[k];
        double title_h = titles[s].h + 6;
        svg.rect(c.x, c.y, c.width, c.height, t.node_fill, t.node_stroke, 1, 5);
        std::string inner = depth_of(d, s) % 2 == 0 ? t.background : t.activation_fill;
        svg.rect(c.x + 1, c.y + title_h, c.width - 2, c.height - title_h - 1, inner, t.node_stroke, 1, 0);
        svg.text(c.x + c.width / 2, c.y + title_h / 2, titles[s].lines, t.font_size, t.primary_text_color);
    }
    for (std::size_t i = 0; i < d.transitions.size(); ++i) {
        EdgeLook look;
        look.color = t.line_color;
        look.end = EndMark::Arrow;
        draw_edge(svg, pl.edges[i].points, look, t.background);
    }
    for (std::size_t i = 0; i < d.transitions.size(); ++i)
        if (pl.edges[i].label_center) draw_edge_label(svg, *pl.edges[i].label_center, edge_labels[i], t.text_color);
    for (std::size_t i = 0; i < d.states.size(); ++i) {
        if (node_of[i] < 0) continue;
        const NodePlace& p = pl.nodes[static_cast<std::size_t>(node_of[i])];
        double x = p.cx - p.width / 2, y = p.cy - p.height / 2;
        switch (d.states[i].kind) {
            case StateKind::Start: svg.circle(p.cx, p.cy, 7, t.line_color, t.line_color, 1); break;
            case StateKind::End:
                svg.circle(p.cx, p.cy, 7, t.background, t.line_color, 1.5);
                svg.circle(p.cx, p.cy, 4, t.line_color, t.line_color, 1);
                break;
            case StateKind::Choice:
                svg.polygon({{p.cx, y}, {x + p.width, p.cy}, {p.cx, y + p.height}, {x, p.cy}}, t.node_fill,
                            t.node_stroke, 1);
                break;
            case StateKind::Fork:
            case StateKind::Join: svg.rect(x, y, p.width, p.height, t.line_color, t.line_color, 1, 2); break;
            case StateKind::Normal: {
                svg.rect(x, y, p.width, p.height, t.node_fill, t.node_stroke, 1, 5);
                if (descs[i].lines.empty()) {
                    svg.text(p.cx, p.cy, titles[i].lines, t.font_size, t.primary_text_color);
                } else {
                    double split = y + 8 + titles[i].h;
                    svg.text(p.cx, y + 8 + titles[i].h / 2, titles[i].lines, t.font_size, t.primary_text_color);
                    svg.line(x, split, x + p.width, split, t.node_stroke, 1);
                    svg.text(p.cx, split + 4 + descs[i].h / 2, descs[i].lines, t.font_size, t.primary_text_color);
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
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
