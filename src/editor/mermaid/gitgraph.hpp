#pragma once
// Git graphs: commits on branches, merges and cherry-picks, in the order the
// source gives them, drawn left to right, top to bottom or bottom to top.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

enum class GitDir { LR, TB, BT };
enum class CommitLook { Normal, Reverse, Highlight, Merge, CherryPick };

struct GitCommit {
    std::string id;
    bool custom_id = false;  // given with "id:"
    bool merge = false;      // made by "merge", whatever its look
    CommitLook look = CommitLook::Normal;
    std::vector<std::string> tags;
    int branch = 0;
    std::vector<int> parents;  // indices into commits; a merge has two
};

struct GitBranch {
    std::string name;
    double order = 0;  // drawn in ascending order
    int head = -1;     // last commit, or -1
};

// What a diagram's configuration (front matter, init directive) can change.
struct GitGraphConfig {
    bool show_branches = true, show_commit_labels = true, rotate_labels = true, parallel = false;
    std::string main_name = "main";
    double main_order = 0;
    // theme variables: branch colours, highlight colours, branch label colours (by branch index)
    std::vector<std::string> git, inv, branch_label;
    std::string commit_label_color, commit_label_bg, tag_color, tag_bg, tag_border;
    double commit_label_px = 10, tag_label_px = 10;
};

struct GitGraph {
    GitDir dir = GitDir::LR;
    std::vector<GitCommit> commits;
    std::vector<GitBranch> branches;  // in the order they were made; [0] is the main branch
};

GitGraphConfig gitgraph_config(const DiagramConfig& config);
Result<GitGraph> parse_gitgraph(const std::vector<SourceLine>& lines, const GitGraphConfig& config);

// The branches' indices in drawing order (lanes from top or left).
std::vector<int> branch_lanes(const GitGraph& g);

}  // namespace qv
