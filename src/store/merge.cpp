// Line-based three-way merge: the changes of each side against the base come
// from a shortest edit script (Myers), and the two lists of changes are
// joined when no change of one side touches a change of the other.
#include "store/merge.hpp"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace qv {

namespace {

// Each line with its "\n"; a last piece without one is a line when not empty.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t nl = text.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? text.size() : nl + 1;
        out.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

// Base lines [base_begin, base_end) become side lines [side_begin, side_end).
struct Hunk {
    std::size_t base_begin = 0, base_end = 0;
    std::size_t side_begin = 0, side_end = 0;
};

// Beyond this many inserted and removed lines between the common start and
// end, the middle counts as one change: coarser, so it merges less, never wrongly.
constexpr int kMaxEdits = 1500;

// The matched line pairs of a shortest edit script from a to b (line ids),
// in order; none when the script is longer than kMaxEdits.
std::optional<std::vector<std::pair<int, int>>> matches_between(const std::vector<int>& a, const std::vector<int>& b) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    const int max = n + m;
    const int off = max + 1;
    std::vector<int> v(static_cast<std::size_t>(2 * max + 3), 0);
    std::vector<std::vector<int>> trace;  // v over [-d, d] after step d
    int final_d = -1;
    for (int d = 0; d <= std::min(max, kMaxEdits) && final_d < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[off + k - 1] < v[off + k + 1])) ? v[off + k + 1] : v[off + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) ++x, ++y;
            v[off + k] = x;
            if (x >= n && y >= m) final_d = d;
        }
        trace.emplace_back(v.begin() + off - d, v.begin() + off + d + 1);
    }
    if (final_d < 0) return std::nullopt;
    std::vector<std::pair<int, int>> out;
    int x = n, y = m;
    for (int d = final_d; d >= 0; --d) {
        const int k = x - y;
        int prev_x = 0, prev_y = 0;
        if (d > 0) {
            const std::vector<int>& pv = trace[static_cast<std::size_t>(d - 1)];
            const auto at = [&](int kk) { return pv[static_cast<std::size_t>(kk + d - 1)]; };
            const int prev_k = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
            prev_x = at(prev_k);
            prev_y = prev_x - prev_k;
            // The snake of step d starts after the one edit from (prev_x, prev_y).
            const int sx = prev_k == k + 1 ? prev_x : prev_x + 1;
            const int sy = sx - k;
            while (x > sx && y > sy) out.emplace_back(--x, --y);
            x = prev_x;
            y = prev_y;
        } else {
            while (x > 0 && y > 0) out.emplace_back(--x, --y);
        }
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::vector<Hunk> hunks_between(const std::vector<int>& base, const std::vector<int>& side) {
    // The common start and end are matched outright; the script runs on the middle.
    std::size_t head = 0;
    while (head < base.size() && head < side.size() && base[head] == side[head]) ++head;
    std::size_t tail = 0;
    while (tail < base.size() - head && tail < side.size() - head &&
           base[base.size() - 1 - tail] == side[side.size() - 1 - tail])
        ++tail;
    const std::vector<int> a(base.begin() + static_cast<std::ptrdiff_t>(head), base.end() - static_cast<std::ptrdiff_t>(tail));
    const std::vector<int> b(side.begin() + static_cast<std::ptrdiff_t>(head), side.end() - static_cast<std::ptrdiff_t>(tail));
    std::vector<Hunk> out;
    if (a.empty() && b.empty()) return out;
    std::vector<std::pair<int, int>> matched;
    if (auto found = matches_between(a, b)) matched = std::move(*found);
    std::size_t ai = 0, bi = 0;
    const auto gap_to = [&](std::size_t a_end, std::size_t b_end) {
        if (a_end > ai || b_end > bi) out.push_back({head + ai, head + a_end, head + bi, head + b_end});
        ai = a_end + 1;
        bi = b_end + 1;
    };
    for (const auto& [x, y] : matched) gap_to(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
    if (a.size() > ai || b.size() > bi) out.push_back({head + ai, head + a.size(), head + bi, head + b.size()});
    return out;
}

struct SideHunk {
    Hunk hunk;
    const std::vector<std::string_view>* lines;
};

bool same_change(const SideHunk& x, const SideHunk& y) {
    if (x.hunk.base_begin != y.hunk.base_begin || x.hunk.base_end != y.hunk.base_end) return false;
    if (x.hunk.side_end - x.hunk.side_begin != y.hunk.side_end - y.hunk.side_begin) return false;
    for (std::size_t i = 0; i < x.hunk.side_end - x.hunk.side_begin; ++i)
        if ((*x.lines)[x.hunk.side_begin + i] != (*y.lines)[y.hunk.side_begin + i]) return false;
    return true;
}

// Two changes of different sides touch: their base lines overlap, or one
// inserts at a place that is inside or at an edge of the other.
bool touch(const Hunk& x, const Hunk& y) {
    const bool x_insert = x.base_begin == x.base_end, y_insert = y.base_begin == y.base_end;
    if (x_insert) return y.base_begin <= x.base_begin && x.base_begin <= y.base_end;
    if (y_insert) return x.base_begin <= y.base_begin && y.base_begin <= x.base_end;
    return x.base_begin < y.base_end && y.base_begin < x.base_end;
}

}  // namespace

std::optional<std::string> merge_lines(std::string_view base, std::string_view ours, std::string_view theirs) {
    const std::vector<std::string_view> b = lines_of(base), o = lines_of(ours), t = lines_of(theirs);
    // Lines as numbers, equal lines the same number.
    std::unordered_map<std::string_view, int> ids;
    const auto numbered = [&](const std::vector<std::string_view>& lines) {
        std::vector<int> out;
        out.reserve(lines.size());
        for (std::string_view l : lines) out.push_back(ids.try_emplace(l, static_cast<int>(ids.size())).first->second);
        return out;
    };
    const std::vector<int> bn = numbered(b), on = numbered(o), tn = numbered(t);

    std::vector<SideHunk> changes;
    for (const Hunk& h : hunks_between(bn, on)) changes.push_back({h, &o});
    const std::size_t own = changes.size();
    for (const Hunk& h : hunks_between(bn, tn)) {
        const SideHunk theirs_change{h, &t};
        bool duplicate = false;
        for (std::size_t i = 0; i < own; ++i) {
            if (same_change(changes[i], theirs_change)) {
                duplicate = true;
                break;
            }
            if (touch(changes[i].hunk, h)) return std::nullopt;
        }
        if (!duplicate) changes.push_back(theirs_change);
    }
    std::sort(changes.begin(), changes.end(), [](const SideHunk& x, const SideHunk& y) {
        return x.hunk.base_begin != y.hunk.base_begin ? x.hunk.base_begin < y.hunk.base_begin
                                                      : x.hunk.base_end < y.hunk.base_end;
    });
    std::string out;
    out.reserve(std::max(ours.size(), theirs.size()) + 64);
    std::size_t at = 0;
    for (const SideHunk& c : changes) {
        for (; at < c.hunk.base_begin; ++at) out.append(b[at]);
        for (std::size_t i = c.hunk.side_begin; i < c.hunk.side_end; ++i) out.append((*c.lines)[i]);
        at = c.hunk.base_end;
    }
    for (; at < b.size(); ++at) out.append(b[at]);
    return out;
}

}  // namespace qv
