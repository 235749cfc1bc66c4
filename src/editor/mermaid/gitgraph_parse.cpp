/*
 * Reads the statements of a git graph into commits and branches, and the diagram's settings into a
 * GitGraphConfig. The settings come first, because the parser needs the main branch's name and
 * order to create it before the first statement. GitParser then takes one statement at a time, and
 * its state is the graph built so far and the index of the current branch. Commits are only
 * appended, so a parent's index is lower than its child's, which the drawing code relies on.
 * Errors are returned with the line number, and the first one met in a statement ends it.
 */
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "editor/mermaid/diagram_config.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/gitgraph.hpp"
#include "editor/mermaid/source_text.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// Too many commits or branches is an error, while tags beyond the limit are dropped silently. The
// error texts repeat the first two numbers, so change them together. The main branch counts as one
// of the 64.
constexpr std::size_t kMaxCommits = 2000;
constexpr std::size_t kMaxBranches = 64;
constexpr std::size_t kMaxTags = 8;

// Pairs stay in source order and keys may repeat; the statement decides what a repeated key means.
struct Attr {
    std::string key, value;
};

// "id: \"x\" type: REVERSE tag:\"t\"" into (key, value) pairs; `rest` gets a leading text without a key.
Result<std::vector<Attr>> attributes(std::string_view s, int n, std::string* rest = nullptr) {
    std::vector<Attr> out;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    };
    // A quoted value runs to the next quote, may contain blanks and has its entities decoded. A
    // bare value ends at the next blank and is taken as written. At the end of the text it is
    // empty and not an error, so "tag:" alone gives an empty value.
    auto value_at = [&]() -> Result<std::string> {
        skip();
        if (i < s.size() && s[i] == '"') {
            std::size_t q = s.find('"', i + 1);
            if (q == std::string_view::npos) return syntax_error(n, "schließendes „\"“ erwartet");
            std::string v = decode_entities(s.substr(i + 1, q - i - 1));
            i = q + 1;
            return v;
        }
        std::size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
        return std::string(s.substr(start, i - start));
    };
    skip();
    if (rest && i < s.size()) {
        // a branch name before the attributes
        std::size_t save = i;
        // Looks ahead to tell a name from a key. In "dev id: x" the scan stops at a blank, so
        // "dev" is the name; in "order: 2" it stops at the colon, so the text is a key and rest
        // stays untouched. A name with a colon in it therefore has to be quoted.
        std::size_t k = i;
        while (k < s.size() && s[k] != ' ' && s[k] != '\t' && s[k] != ':' && s[k] != '"') ++k;
        if (s[i] == '"' || k >= s.size() || s[k] != ':') {
            auto v = value_at();
            if (!v) return Error{v.error()};
            *rest = *v;
        } else {
            i = save;
        }
    }
    while (true) {
        skip();
        if (i >= s.size()) break;
        // A key consists of letters only, and blanks may stand before its colon. Each round either
        // uses up a key with its colon or returns an error, so the loop ends.
        std::size_t start = i;
        while (i < s.size() && std::isalpha(static_cast<unsigned char>(s[i]))) ++i;
        std::string key(s.substr(start, i - start));
        skip();
        if (key.empty() || i >= s.size() || s[i] != ':')
            return syntax_error(n, "„Name: Wert“ erwartet, gefunden „" + std::string(s.substr(start)) + "“");
        ++i;
        auto v = value_at();
        if (!v) return Error{v.error()};
        out.push_back({key, *v});
    }
    return out;
}

// Makes an id for a commit that has none: its index, a dash and seven hex digits of a hash over
// index and branch. The index differs for each commit, so two generated ids cannot be equal.
std::string generated_id(std::size_t seq, int branch) {
    // deterministic, so a diagram looks the same every time it is drawn
    std::uint32_t h = 2166136261u;
    // FNV-1a over the eight bytes of both numbers, lowest byte first. The multiplication is meant
    // to wrap at 32 bits.
    for (std::uint32_t v : {static_cast<std::uint32_t>(seq), static_cast<std::uint32_t>(branch)}) {
        for (int k = 0; k < 4; ++k) {
            h ^= (v >> (8 * k)) & 0xff;
            h *= 16777619u;
        }
    }
    char buf[32];
    // The mask keeps 28 bits, which fit the seven digits exactly.
    std::snprintf(buf, sizeof buf, "%zu-%07x", seq, h & 0xfffffff);
    return buf;
}

// Good for one parse: run() moves the graph out. The lines are held by reference and must outlive
// the parser.
class GitParser {
public:
    GitParser(const std::vector<SourceLine>& lines, const GitGraphConfig& cfg) : lines_(lines) {
        // The main branch becomes index 0, where current_ starts, so commits before any "branch"
        // land on it. Its head of -1 marks it as empty.
        g_.branches.push_back({cfg.main_name, cfg.main_order, -1});
    }

    Result<GitGraph> run() {
        // Needs at least one line, and the first must begin with the eight characters of the
        // keyword. The colon may stand on either side: "gitGraph: TB" and "gitGraph TB:" both
        // leave "TB". If nothing is left, the direction stays LR.
        std::string_view head = trim(std::string_view(lines_[0].text).substr(8));  // after "gitGraph"
        if (head.starts_with(":")) head = trim(head.substr(1));
        if (head.ends_with(":")) head = trim(head.substr(0, head.size() - 1));
        if (head == "LR") g_.dir = GitDir::LR;
        else if (head == "TB" || head == "TD") g_.dir = GitDir::TB;
        else if (head == "BT") g_.dir = GitDir::BT;
        else if (!head.empty())
            return syntax_error(lines_[0].number, "Richtung „LR:“, „TB:“ oder „BT:“ erwartet, gefunden „" + std::string(head) + "“");
        Status st = each_statement(lines_, [this](const SourceLine& l) { return line(l.text, l.number); });
        if (!st) return Error{st.error()};
        // A member is not moved by a plain return, hence the explicit std::move.
        return std::move(g_);
    }

private:
    // Names are compared exactly, including case. A linear search is enough for at most 64
    // branches.
    int branch_index(const std::string& name) const {
        for (std::size_t i = 0; i < g_.branches.size(); ++i)
            if (g_.branches[i].name == name) return static_cast<int>(i);
        return -1;
    }

    Result<int> existing_branch(const std::string& name, int n) const {
        int b = branch_index(name);
        if (b < 0) return syntax_error(n, "unbekannter Zweig „" + name + "“");
        return b;
    }

    // Changes only the look and leaves it untouched on an error. A merge with a type keeps its
    // merge flag.
    Status look_of(const std::string& v, int n, CommitLook& look) {
        if (v == "NORMAL") look = CommitLook::Normal;
        else if (v == "REVERSE") look = CommitLook::Reverse;
        else if (v == "HIGHLIGHT") look = CommitLook::Highlight;
        else return syntax_error(n, "Typ NORMAL, REVERSE oder HIGHLIGHT erwartet, gefunden „" + v + "“");
        return ok_status();
    }

    // A new commit on the current branch; its id, type and tags from the attributes.
    Status add_commit(GitCommit c, const std::vector<Attr>& attrs, int n, std::initializer_list<std::string_view> keys) {
        if (g_.commits.size() >= kMaxCommits) return syntax_error(n, "höchstens 2000 Commits");
        for (const auto& a : attrs) {
            // The caller passes the keys its statement allows, and the error lists them. "msg" is
            // accepted for a commit but has no effect.
            if (std::find(keys.begin(), keys.end(), a.key) == keys.end()) {
                std::string allowed;
                for (auto k : keys) allowed += (allowed.empty() ? "„" : ", „") + std::string(k) + ":“";
                return syntax_error(n, allowed + " erwartet, gefunden „" + a.key + ":“");
            }
            if (a.key == "id") {
                // A repeated "id:" overwrites the one before, while repeated tags add up.
                c.id = a.value;
                c.custom_id = true;
            }
            else if (a.key == "tag") {
                if (c.tags.size() < kMaxTags) c.tags.push_back(a.value);
            } else if (a.key == "type") {
                if (Status st = look_of(a.value, n, c.look); !st) return st;
            }
        }
        c.branch = current_;
        // Must run before the push, while the size is still the new commit's own index. An id
        // given as empty is replaced as well.
        if (c.id.empty()) c.id = generated_id(g_.commits.size(), current_);
        g_.commits.push_back(std::move(c));
        // The head moves last. Callers have already copied the old head into c.parents, which
        // links the new commit to its predecessor.
        g_.branches[current_].head = static_cast<int>(g_.commits.size() - 1);
        return ok_status();
    }

    Status line(std::string_view t, int n) {
        auto [kw, rest] = first_word(t);
        // A reference into g_.branches: adding a branch can invalidate it, so cur must not be used
        // after the push_back in "branch".
        GitBranch& cur = g_.branches[current_];
        if (kw == "commit") {
            auto attrs = attributes(rest, n);
            if (!attrs) return Error{attrs.error()};
            GitCommit c;
            // Without a head the commit becomes a root with no parents.
            if (cur.head >= 0) c.parents.push_back(cur.head);
            return add_commit(std::move(c), *attrs, n, {"id", "type", "tag", "msg"});
        }
        if (kw == "branch") {
            std::string name;
            auto attrs = attributes(rest, n, &name);
            if (!attrs) return Error{attrs.error()};
            if (name.empty()) return syntax_error(n, "Name des Zweigs erwartet");
            if (branch_index(name) >= 0) return syntax_error(n, "Zweig „" + name + "“ gibt es schon");
            if (g_.branches.size() >= kMaxBranches) return syntax_error(n, "höchstens 64 Zweige");
            // without an order: after the main branch, in the order made
            GitBranch b{name, static_cast<double>(g_.branches.size()) / 1000.0, cur.head};
            // The default orders are 0.001, 0.002 and so on up to 0.063, so a branch with "order:
            // 1" comes after those without one. The new branch starts with the current head, so
            // its first commit gets that one as parent.
            for (const auto& a : *attrs) {
                if (a.key != "order") return syntax_error(n, "„order:“ erwartet, gefunden „" + a.key + ":“");
                auto v = read_number(a.value);
                if (!v) return syntax_error(n, "eine Zahl nach „order:“ erwartet");
                b.order = std::clamp(*v, -1e6, 1e6);
            }
            g_.branches.push_back(b);
            current_ = static_cast<int>(g_.branches.size() - 1);
            return ok_status();
        }
        if (kw == "checkout" || kw == "switch") {
            // The whole rest is the name here; no attributes are read.
            auto b = existing_branch(unquote(rest), n);
            if (!b) return Error{b.error()};
            current_ = *b;
            return ok_status();
        }
        if (kw == "merge") {
            std::string name;
            auto attrs = attributes(rest, n, &name);
            if (!attrs) return Error{attrs.error()};
            // A missing name is still empty at this point and ends as an unknown branch.
            auto b = existing_branch(name, n);
            if (!b) return Error{b.error()};
            if (*b == current_) return syntax_error(n, "ein Zweig kann nicht mit sich selbst zusammengeführt werden");
            const GitBranch& other = g_.branches[*b];
            if (cur.head < 0) return syntax_error(n, "Zweig „" + cur.name + "“ hat noch keinen Commit");
            if (other.head < 0) return syntax_error(n, "Zweig „" + other.name + "“ hat noch keinen Commit");
            // Equal heads mean there is nothing to merge, for example right after "branch dev",
            // when dev and its origin point at the same commit.
            if (other.head == cur.head) return syntax_error(n, "Zweig „" + other.name + "“ ist schon zusammengeführt");
            GitCommit c;
            c.merge = true;
            c.look = CommitLook::Merge;
            // The order matters: the drawing code treats the second parent as the merged one, for
            // the line's colour and its turn.
            c.parents = {cur.head, other.head};
            return add_commit(std::move(c), *attrs, n, {"id", "type", "tag"});
        }
        if (kw == "cherry-pick") {
            auto attrs = attributes(rest, n);
            if (!attrs) return Error{attrs.error()};
            std::string id, parent;
            std::vector<Attr> own;
            // Here "id:" names the commit to copy, not the new one, so it is taken out before
            // add_commit sees the attributes. The new commit therefore gets a generated id.
            for (const auto& a : *attrs) {
                if (a.key == "id") id = a.value;
                else if (a.key == "parent") parent = a.value;
                else own.push_back(a);
            }
            if (id.empty()) return syntax_error(n, "„cherry-pick id: \"…\"“ erwartet");
            int src = -1;
            // The search runs to the end on purpose of the result: if an id was used twice, the
            // latest commit wins.
            for (std::size_t i = 0; i < g_.commits.size(); ++i)
                if (g_.commits[i].id == id) src = static_cast<int>(i);
            if (src < 0) return syntax_error(n, "unbekannter Commit „" + id + "“");
            // Refers into g_.commits, so it is valid only until add_commit appends.
            const GitCommit& s = g_.commits[src];
            if (s.branch == current_) return syntax_error(n, "Commit „" + id + "“ liegt schon auf dem Zweig „" + cur.name + "“");
            if (cur.head < 0) return syntax_error(n, "Zweig „" + cur.name + "“ hat noch keinen Commit");
            GitCommit c;
            c.look = CommitLook::CherryPick;
            c.parents = {cur.head, src};
            std::string tag = "cherry-pick:" + id;
            if (s.look == CommitLook::Merge) {
                if (parent.empty()) return syntax_error(n, "beim Übernehmen des Merge-Commits „" + id + "“ „parent:“ angeben");
                bool immediate = false;
                // The parent must be one of the commit's direct parents, compared by id. Picking
                // m1 with parent a gives the tag "cherry-pick:m1|parent:a".
                for (int p : s.parents) immediate = immediate || g_.commits[p].id == parent;
                if (!immediate) return syntax_error(n, "„" + parent + "“ ist kein direkter Vorgänger von „" + id + "“");
                tag += "|parent:" + parent;
            }
            // A tag from the source replaces the default one instead of joining it.
            bool own_tag = false;
            for (const auto& a : own) own_tag = own_tag || a.key == "tag";
            if (!own_tag) c.tags.push_back(tag);
            return add_commit(std::move(c), own, n, {"tag"});
        }
        return syntax_error(n, "„commit“, „branch“, „checkout“, „merge“ oder „cherry-pick“ erwartet, gefunden „" +
                                   std::string(kw) + "“");
    }

    const std::vector<SourceLine>& lines_;
    GitGraph g_;
    // An index and not a pointer, because the vector of branches may move when it grows.
    int current_ = 0;
};

}  // namespace

GitGraphConfig gitgraph_config(const DiagramConfig& config) {
    GitGraphConfig c;
    const std::string k = "config.gitGraph.", v = "config.themeVariables.";
    c.show_branches = config.flag(k + "showBranches", true);
    c.show_commit_labels = config.flag(k + "showCommitLabel", true);
    c.rotate_labels = config.flag(k + "rotateCommitLabel", true);
    c.parallel = config.flag(k + "parallelCommits", false);
    // A blank name is ignored and "main" stays.
    if (auto name = config.get(k + "mainBranchName"); name && !trim(*name).empty()) c.main_name = trim(*name);
    c.main_order = std::clamp(config.number(k + "mainBranchOrder", 0), -1e6, 1e6);
    auto color = [&](const std::string& key) { return config.color(v + key).value_or(std::string()); };
    // An entry is pushed for each of the eight slots even when unset, because the drawing code
    // indexes them modulo 8. An empty string stands for "take the theme's colour".
    for (int i = 0; i < 8; ++i) {
        c.git.push_back(color("git" + std::to_string(i)));
        c.inv.push_back(color("gitInv" + std::to_string(i)));
        c.branch_label.push_back(color("gitBranchLabel" + std::to_string(i)));
    }
    c.commit_label_color = color("commitLabelColor");
    c.commit_label_bg = color("commitLabelBackground");
    c.tag_color = color("tagLabelColor");
    c.tag_bg = color("tagLabelBackground");
    c.tag_border = color("tagLabelBorder");
    // Limits the font size, so that 2 becomes 6 and 100 becomes 40.
    c.commit_label_px = std::clamp(config.number(v + "commitLabelFontSize", 10), 6.0, 40.0);
    c.tag_label_px = std::clamp(config.number(v + "tagLabelFontSize", 10), 6.0, 40.0);
    return c;
}

Result<GitGraph> parse_gitgraph(const std::vector<SourceLine>& lines, const GitGraphConfig& config) {
    return GitParser(lines, config).run();
}

std::vector<int> branch_lanes(const GitGraph& g) {
    std::vector<int> order(g.branches.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    // Stable, so branches of equal order stay in the order they were made. With main at 0, a
    // second branch at 0.001 and a third at -1, the result is {2, 0, 1}.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return g.branches[a].order < g.branches[b].order; });
    return order;
}

}  // namespace qv
