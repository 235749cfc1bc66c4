/*
 * Draws a git graph as SVG text: each branch gets a lane, each commit a position along it, and
 * both are turned into picture coordinates. gitgraph_svg reads the configuration, parses the lines
 * with it, measures the texts and only then places the lanes, because their distance depends on
 * label and tag sizes. Elements are written back to front: branch lines, then lines between
 * commits, then the commits with labels and tags, so later ones cover earlier ones. Bounds
 * collects the extent during drawing, and the finished body is shifted by it at the end.
 */
#include <algorithm>
#include <cmath>

#include "editor/mermaid/colors.hpp"
#include "editor/mermaid/gitgraph.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_layout.hpp"
#include "editor/mermaid/text_metrics.hpp"

namespace qv {
namespace {

constexpr double kStep = 50;         // between commits along the branches
constexpr double kRadius = 10;       // commit circle
constexpr double kBranchPx = 14;     // branch names
constexpr double kCorner = 10;       // rounding where a line turns
constexpr double kMargin = 10;

// The bounds of everything drawn, to size and shift the picture.
struct Bounds {
    // The limits start inverted, so the first point added sets all four, and x1 < x0 means nothing
    // was added.
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    void add(double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void add_box(double x, double y, double w, double h) {
        add(x, y);
        add(x + w, y + h);
    }
};

// The three lists are indexed by lane, the position in drawing order, and not by the index in
// g.branches.
struct Look {
    std::vector<std::string> color, inv, label;  // by lane
    std::string commit_text, commit_bg, tag_text, tag_bg, tag_border, hole, light;
};

}  // namespace

// Errors from the parser are passed on unchanged. A graph without commits still draws its branch
// lines and names if these are switched on.
Result<std::string> gitgraph_svg(const std::vector<SourceLine>& lines, const DiagramConfig& config,
                                 const MermaidTheme& t) {
    GitGraphConfig cfg = gitgraph_config(config);
    auto parsed = parse_gitgraph(lines, cfg);
    if (!parsed) return Error{parsed.error()};
    const GitGraph& g = *parsed;
    const bool lr = g.dir == GitDir::LR;

    // lanes and colours
    std::vector<int> order = branch_lanes(g);
    // The inverse of order: order maps lane to branch, lane_of maps branch to lane. With order {2,
    // 0, 1}, branch 2 lies in lane 0 and lane_of is {1, 2, 0}.
    std::vector<int> lane_of(g.branches.size());
    for (std::size_t i = 0; i < order.size(); ++i) lane_of[order[i]] = static_cast<int>(i);
    Look look;
    for (std::size_t i = 0; i < order.size(); ++i) {
        // The configured lists hold eight entries, so lane 9 takes entry 1 again. Theme colours
        // repeat after their own count, which must not be zero. An empty configured entry falls
        // back to the theme, or to a colour derived from the lane's own.
        std::size_t k = i % 8;
        std::string c = !cfg.git[k].empty() ? cfg.git[k] : t.git_colors[i % t.git_colors.size()];
        look.color.push_back(c);
        look.inv.push_back(!cfg.inv[k].empty() ? cfg.inv[k] : inverse_color(c));
        look.label.push_back(!cfg.branch_label[k].empty() ? cfg.branch_label[k] : readable_text(c, "#ffffff"));
    }
    look.commit_text = cfg.commit_label_color.empty() ? t.primary_text_color : cfg.commit_label_color;
    look.commit_bg = cfg.commit_label_bg.empty() ? t.node_fill : cfg.commit_label_bg;
    look.tag_text = cfg.tag_color.empty() ? t.primary_text_color : cfg.tag_color;
    look.tag_bg = cfg.tag_bg.empty() ? t.node_fill : cfg.tag_bg;
    look.tag_border = cfg.tag_border.empty() ? t.node_stroke : cfg.tag_border;
    look.hole = t.text_color;
    look.light = t.node_fill;

    // positions along the branches: one step per commit, or one past the latest parent
    std::vector<double> pos(g.commits.size());
    double max_pos = 0;
    for (std::size_t i = 0; i < g.commits.size(); ++i) {
        double p = static_cast<double>(i);
        // Parents have lower indices than their children, so pos[par] is final when it is read. If
        // commits 1 and 2 both have only commit 0 as parent, both land on position 1; without
        // parallel they get 1 and 2.
        if (cfg.parallel) {
            p = 0;
            for (int par : g.commits[i].parents) p = std::max(p, pos[par] + 1);
        }
        pos[i] = p;
        max_pos = std::max(max_pos, p);
    }

    // Cherry-picks show their tag instead; merges only an id of their own.
    auto has_label = [&](const GitCommit& c) {
        // Tests the merge flag instead of the look, because a "type:" on a merge replaces its look
        // but leaves the flag set.
        return cfg.show_commit_labels && c.look != CommitLook::CherryPick && (!c.merge || c.custom_id);
    };

    // label sizes
    std::vector<TextBox> labels, branch_names;
    // Measured for each commit, labelled or not, so that labels[i] belongs to commits[i].
    // branch_names follows the lanes instead.
    for (const auto& c : g.commits) labels.push_back(text_box(t, c.id, cfg.commit_label_px));
    for (int b : order) branch_names.push_back(text_box(t, g.branches[b].name, kBranchPx));
    double name_w = 0;
    for (const auto& b : branch_names) name_w = std::max(name_w, b.w);
    std::vector<std::vector<TextBox>> tags(g.commits.size());
    for (std::size_t i = 0; i < g.commits.size(); ++i)
        for (const auto& tg : g.commits[i].tags) tags[i].push_back(text_box(t, tg, cfg.tag_label_px));

    // where the lanes lie across the branches
    std::vector<double> lane_at(order.size());
    if (lr) {
        // rows far enough apart for the labels below a lane and the tags above the next
        const bool rotated = cfg.rotate_labels && cfg.show_commit_labels;
        std::vector<double> below(order.size(), 0.0), above(order.size(), 0.0);
        for (std::size_t i = 0; i < g.commits.size(); ++i) {
            int lane = lane_of[g.commits[i].branch];
            if (has_label(g.commits[i])) {
                const TextBox& lb = labels[i];
                // A box turned by 45 degrees reaches (width + height) * sin 45° down. For a text
                // of 60 by 12 that is 0.7071 * 76 + 2, about 56, against 18 when it lies flat. The
                // 4 is the padding the label box gets when drawn.
                double h = rotated ? 0.7071 * (lb.w + 4 + lb.h) + 2 : lb.h + 6;
                below[lane] = std::max(below[lane], h);
            }
            double t = 0;
            // Tags stack upwards, each taking its box of tb.h + 2 and a gap of 6, as in the
            // drawing loop below. Two tags with 12 high text need 20 + 20, and 8 more for the gap
            // to the circle: 48.
            for (const auto& tb : tags[i]) t += tb.h + 8;
            above[lane] = std::max(above[lane], t > 0 ? t + 8 : 0.0);
        }
        // Lane 0 stays at 0. With 56 below one lane and 48 above the next, the distance is 20 + 56
        // + 48 + 8 = 132, more than the minimum of 90 for rotated labels.
        for (std::size_t i = 1; i < order.size(); ++i)
            lane_at[i] = lane_at[i - 1] + std::max(rotated ? 90.0 : 50.0, 2 * kRadius + below[i - 1] + above[i] + 8);
    } else {
        // columns wide enough for the commit labels and tags left of each lane
        std::vector<double> left(order.size(), 0.0);
        for (std::size_t i = 0; i < g.commits.size(); ++i) {
            double w = has_label(g.commits[i]) ? labels[i].w + 8 : 0;
            // A drawn tag uses tb.w + 22: 8 of padding, 8 for the point and 6 of gaps. Changing
            // the tag geometry below means changing this reserve too.
            for (const auto& tb : tags[i]) w += tb.w + 24;
            double& l = left[lane_of[g.commits[i].branch]];
            l = std::max(l, w);
        }
        double x = 0;
        for (std::size_t i = 0; i < order.size(); ++i) {
            if (i > 0) {
                // Names are centred on their lanes, so half of each lies between two neighbours.
                // Of the 24, the padding of the two boxes takes 16 and 8 remain as a gap.
                double names = cfg.show_branches ? (branch_names[i - 1].w + branch_names[i].w) / 2 + 24 : 0;
                x += std::max({50.0, kRadius * 2 + left[i] + 16, names});
            }
            lane_at[i] = x;
        }
    }
    // The name boxes end 20 before start and are up to name_w + 16 wide, so the widest begins at
    // 4.
    const double start = (lr && cfg.show_branches) ? name_w + 40 : 0;
    auto along = [&](double p) {
        double a = start + kRadius + p * kStep;
        // SVG's y grows downwards, so bottom to top negates the coordinate: position 2 lies at 110
        // for TB and at -110 for BT. Negative values are fine here, since the whole body is
        // shifted at the end.
        return g.dir == GitDir::BT ? -a : a;
    };
    // Swaps the axes for vertical graphs, so the layout can work with "along" and "across" in each
    // direction.
    auto at = [&](double a, double c) { return lr ? Point{a, c} : Point{c, a}; };
    auto commit_point = [&](std::size_t i) { return at(along(pos[i]), lane_at[lane_of[g.commits[i].branch]]); };

    SvgWriter svg;
    svg.theme = &t;
    Bounds bounds;

    // the branch lines and their names
    double end = along(max_pos) + (g.dir == GitDir::BT ? -kStep : kStep);
    // left to right: from the branch names on; else from just before the first commit
    double begin = lr ? start : g.dir == GitDir::BT ? 10.0 : -10.0;
    for (std::size_t i = 0; i < order.size() && cfg.show_branches; ++i) {
        Point a = at(begin, lane_at[i]), b = at(end, lane_at[i]);
        svg.line(a.x, a.y, b.x, b.y, t.line_color, 1, "2");
        bounds.add(a.x, a.y);
        bounds.add(b.x, b.y);
        const TextBox& nb = branch_names[i];
        double w = nb.w + 16, h = nb.h + 4;
        Point c = lr ? Point{start - 20 - w / 2, lane_at[i]}
                     : Point{lane_at[i], g.dir == GitDir::BT ? begin + 10 + h / 2 : begin - 10 - h / 2};
        svg.rect(c.x - w / 2, c.y - h / 2, w, h, look.color[i], {}, 0, 4);
        svg.text(c.x, c.y, nb.lines, kBranchPx, look.label[i]);
        bounds.add_box(c.x - w / 2, c.y - h / 2, w, h);
    }

    // the lines between commits
    for (std::size_t i = 0; i < g.commits.size(); ++i) {
        const GitCommit& c = g.commits[i];
        Point p2 = commit_point(i);
        for (std::size_t k = 0; k < c.parents.size(); ++k) {
            std::size_t par = static_cast<std::size_t>(c.parents[k]);
            Point p1 = commit_point(par);
            // The parser puts the current branch's head first and the merged or picked commit
            // second, so the index tells the two kinds of line apart.
            bool merged_in = k > 0;  // from the merged or cherry-picked commit
            int color_lane = lane_of[merged_in ? g.commits[par].branch : c.branch];
            std::string d = "M" + svg_num(p1.x) + "," + svg_num(p1.y);
            // Commits in one lane share the same lane_at value, so the exact comparison holds and
            // they get a straight line.
            if (p1.x != p2.x && p1.y != p2.y) {
                // turn once: along the parent's lane into a merge, else across first
                double a1 = lr ? p1.x : p1.y, c1 = lr ? p1.y : p1.x, a2 = lr ? p2.x : p2.y, c2 = lr ? p2.y : p2.x;
                // From (60,0) to (110,90) in LR, a new branch turns at (60,90) and a merge at
                // (110,0).
                Point corner = merged_in ? at(a2, c1) : at(a1, c2);
                // The radius is capped by the shorter leg, so the curve never starts before p1 or
                // ends beyond p2. In the branch example it is 10: the line runs to (60,80), curves
                // round (60,90) to (70,90) and goes on to p2.
                double r = std::min({kCorner, std::fabs(a2 - a1), std::fabs(c2 - c1)});
                auto toward = [&](Point from, Point to) {
                    double len = std::hypot(to.x - from.x, to.y - from.y);
                    // A leg of almost no length has no direction to divide by, so the corner
                    // itself is used.
                    return len < 1e-9 ? from : Point{from.x + (to.x - from.x) / len * r, from.y + (to.y - from.y) / len * r};
                };
                Point q1 = toward(corner, p1), q2 = toward(corner, p2);
                d += " L" + svg_num(q1.x) + "," + svg_num(q1.y) + " Q" + svg_num(corner.x) + "," + svg_num(corner.y) + " " +
                     svg_num(q2.x) + "," + svg_num(q2.y);
            }
            d += " L" + svg_num(p2.x) + "," + svg_num(p2.y);
            svg.path(d, {}, look.color[color_lane], 8, {}, "stroke-linecap:round;stroke-linejoin:round");
        }
    }

    // the commits, their labels and tags
    for (std::size_t i = 0; i < g.commits.size(); ++i) {
        const GitCommit& c = g.commits[i];
        int lane = lane_of[c.branch];
        const std::string& col = look.color[lane];
        Point p = commit_point(i);
        // The connecting lines add no bounds of their own: their ends and corners lie within the
        // span of the commit centres.
        bounds.add_box(p.x - kRadius, p.y - kRadius, 2 * kRadius, 2 * kRadius);
        switch (c.look) {
            case CommitLook::Highlight:
                svg.rect(p.x - 10, p.y - 10, 20, 20, look.inv[lane], look.inv[lane], 1);
                svg.rect(p.x - 6, p.y - 6, 12, 12, look.light, look.light, 1);
                break;
            case CommitLook::Merge:
                svg.circle(p.x, p.y, 9, col, col, 1);
                svg.circle(p.x, p.y, 5.5, col, look.light, 2);
                break;
            case CommitLook::Reverse:
                svg.circle(p.x, p.y, kRadius, col, col, 1);
                svg.path("M" + svg_num(p.x - 5) + "," + svg_num(p.y - 5) + " L" + svg_num(p.x + 5) + "," + svg_num(p.y + 5) +
                             " M" + svg_num(p.x - 5) + "," + svg_num(p.y + 5) + " L" + svg_num(p.x + 5) + "," + svg_num(p.y - 5),
                         {}, look.light, 3);
                break;
            case CommitLook::CherryPick:
                svg.circle(p.x, p.y, kRadius, col, col, 1);
                svg.circle(p.x - 3, p.y + 2, 2.75, "#ffffff", "#ffffff", 1);
                svg.circle(p.x + 3, p.y + 2, 2.75, "#ffffff", "#ffffff", 1);
                svg.line(p.x + 3, p.y + 1, p.x, p.y - 5, "#ffffff", 1.5);
                svg.line(p.x - 3, p.y + 1, p.x, p.y - 5, "#ffffff", 1.5);
                break;
            case CommitLook::Normal: svg.circle(p.x, p.y, kRadius, col, col, 1); break;
        }
        const TextBox& lb = labels[i];
        double label_left = p.x - kRadius - 6;  // TB/BT: where the tags start, right to left
        if (has_label(c)) {
            double w = lb.w + 4, h = lb.h;
            if (!lr) {
                double x = p.x - kRadius - 6 - w;
                svg.rect(x, p.y - h / 2, w, h, look.commit_bg, {}, 0, 0, "fill-opacity:0.5");
                svg.text(x + w / 2, p.y, lb.lines, cfg.commit_label_px, look.commit_text);
                bounds.add_box(x, p.y - h / 2, w, h);
                label_left = x - 4;
            } else if (cfg.rotate_labels) {
                // The anchor is the box's top right corner. Turning by -45 degrees about it swings
                // the left end down, so the text climbs towards its commit.
                Point a{p.x - 8, p.y + kRadius + 2};
                begin_rotation(svg, -45, a.x, a.y);
                svg.rect(a.x - w, a.y, w, h, look.commit_bg, {}, 0, 0, "fill-opacity:0.5");
                svg.text(a.x - w / 2, a.y + h / 2, lb.lines, cfg.commit_label_px, look.commit_text);
                end_rotation(svg);
                // The bounds take the full h where the turned box needs only 0.7071 of it, which
                // leaves a little room.
                bounds.add(a.x - w * 0.7071, a.y + w * 0.7071 + h);
                bounds.add(a.x + h, a.y + h);
            } else {
                double y = p.y + kRadius + 6;
                svg.rect(p.x - w / 2, y, w, h, look.commit_bg, {}, 0, 0, "fill-opacity:0.5");
                svg.text(p.x, y + h / 2, lb.lines, cfg.commit_label_px, look.commit_text);
                bounds.add_box(p.x - w / 2, y, w, h);
            }
        }
        // tags: above the commit (LR), else to the left of its label
        double tag_y = p.y - kRadius - 8;
        // In LR tag_y is the bottom edge of the next tag and moves up; otherwise label_left is the
        // limit for the next tag and moves left.
        for (const auto& tb : tags[i]) {
            double w = tb.w + 8, h = tb.h + 2;
            double cx, cy;
            std::vector<Point> shape;
            if (lr) {
                cx = p.x, cy = tag_y - h / 2;
                tag_y -= h + 6;
                double l = cx - w / 2, r = cx + w / 2, top = cy - h / 2, bot = cy + h / 2;
                shape = {{l - 8, cy}, {l, top}, {r, top}, {r, bot}, {l, bot}};
            } else {
                // With label_left at -16 and a text 30 wide, r is -26 and l is -64; the point ends
                // at -18 and the next tag starts from -68.
                double r = label_left - 10, l = r - w;  // the point ends before the label
                cx = (l + r) / 2, cy = p.y;
                label_left = l - 4;
                double top = cy - h / 2, bot = cy + h / 2;
                shape = {{l, top}, {r, top}, {r + 8, cy}, {r, bot}, {l, bot}};
            }
            svg.polygon(shape, look.tag_bg, look.tag_border, 1);
            Point hole = lr ? Point{cx - w / 2 - 2, cy} : Point{cx + w / 2 + 2, cy};
            svg.circle(hole.x, hole.y, 1.5, look.hole, {}, 0);
            svg.text(cx, cy, tb.lines, cfg.tag_label_px, look.tag_text);
            for (const auto& s : shape) bounds.add(s.x, s.y);
        }
    }

    if (g.commits.empty() && !cfg.show_branches) bounds.add_box(0, 0, 10, 10);
    if (bounds.x1 < bounds.x0) bounds.add_box(0, 0, 10, 10);
    // Known only once the last element is drawn. If the leftmost edge is -68, dx is 78 and that
    // edge ends up at 10; the size adds the margin on both sides.
    double dx = kMargin - bounds.x0, dy = kMargin - bounds.y0;
    shift_body(svg, dx, dy);
    return svg.finish(bounds.x1 - bounds.x0 + 2 * kMargin, bounds.y1 - bounds.y0 + 2 * kMargin);
}

}  // namespace qv
