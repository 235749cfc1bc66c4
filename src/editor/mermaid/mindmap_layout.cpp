#include <algorithm>
#include <cmath>
#include <limits>

#include "editor/mermaid/mindmap.hpp"

namespace qv {
namespace {

constexpr double kSiblingGap = 12;             // between the blocks of neighbouring subtrees
constexpr double kLevelGap = 36, kRootGap = 50;  // from a node to its children

}  // namespace

void layout_mindmap(const Mindmap& map, std::vector<MindPlace>& places, double margin) {
    const std::size_t n = map.nodes.size();
    if (n == 0) return;
    auto parent = [&](std::size_t i) { return static_cast<std::size_t>(map.nodes[i].parent); };
    // The height each subtree needs: its node or its children stacked, whichever is taller. Children
    // come after their parent, so one pass backwards has every child done before its parent.
    std::vector<double> span(n, 0), block(n, 0);
    std::vector<int> children(n, 0);
    for (std::size_t i = n; i-- > 1;) {
        block[i] = std::max(places[i].h, span[i]);
        std::size_t p = parent(i);
        span[p] += block[i] + (children[p]++ > 0 ? kSiblingGap : 0);
    }
    // The root's children: the first ones to the right, the rest to the left, split where both sides are
    // most nearly equal.
    std::vector<std::size_t> top;
    for (std::size_t i = 1; i < n; ++i)
        if (map.nodes[i].parent == 0) top.push_back(i);
    double total = 0;
    for (std::size_t c : top) total += block[c];
    std::size_t split = top.size();
    double best = std::numeric_limits<double>::max(), run = 0;
    for (std::size_t k = 1; k <= top.size(); ++k) {
        run += block[top[k - 1]];
        double diff = std::abs(run - (total - run));
        if (diff < best) best = diff, split = k;
    }
    // Each side's children stacked around the root's middle; the left side in reverse, so that the
    // order runs clockwise from the top right.
    std::vector<double> cursor(n, 0);
    auto side_span = [&](std::size_t from, std::size_t to) {
        double s = 0;
        for (std::size_t k = from; k < to; ++k) s += block[top[k]] + (k > from ? kSiblingGap : 0);
        return s;
    };
    places[0].cx = places[0].cy = 0;
    places[0].side = 1;
    places[0].branch = -1;
    std::vector<double> first_top(n, 0);
    double y = -side_span(0, split) / 2;
    for (std::size_t k = 0; k < split; ++k) {
        first_top[top[k]] = y;
        places[top[k]].side = 1;
        y += block[top[k]] + kSiblingGap;
    }
    y = -side_span(split, top.size()) / 2;
    for (std::size_t k = top.size(); k-- > split;) {
        first_top[top[k]] = y;
        places[top[k]].side = -1;
        y += block[top[k]] + kSiblingGap;
    }
    for (std::size_t k = 0; k < top.size(); ++k) places[top[k]].branch = static_cast<int>(k);
    for (std::size_t i = 1; i < n; ++i) {
        std::size_t p = parent(i);
        MindPlace& me = places[i];
        double block_top;
        if (p == 0) {
            block_top = first_top[i];
        } else {
            me.side = places[p].side;
            me.branch = places[p].branch;
            block_top = cursor[p];
            cursor[p] += block[i] + kSiblingGap;
        }
        me.cy = block_top + block[i] / 2;
        me.cx = places[p].cx + me.side * (places[p].w / 2 + (p == 0 ? kRootGap : kLevelGap) + me.w / 2);
        cursor[i] = block_top + (block[i] - span[i]) / 2;
    }
    double min_x = std::numeric_limits<double>::max(), min_y = min_x;
    for (const auto& pl : places) {
        min_x = std::min(min_x, pl.cx - pl.w / 2);
        min_y = std::min(min_y, pl.cy - pl.h / 2);
    }
    for (auto& pl : places) {
        pl.cx += margin - min_x;
        pl.cy += margin - min_y;
    }
}

}  // namespace qv
