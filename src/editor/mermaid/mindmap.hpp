#pragma once
// Mindmaps: a tree given by indentation, with node shapes, icons and classes,
// laid out as a tidy tree that grows to both sides of its root.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

enum class MindShape { Default, Square, Rounded, Circle, Bang, Cloud, Hexagon };

struct MindNode {
    std::string id, label;
    MindShape shape = MindShape::Default;
    int parent = -1;  // -1 for the root
    int depth = 0;
    std::string icon;                  // "fa fa-book", as written
    std::vector<std::string> classes;  // from ":::a b"
};

// Nodes in source order: the root first, every parent before its children.
struct Mindmap {
    std::vector<MindNode> nodes;
};

Result<Mindmap> parse_mindmap(const std::vector<SourceLine>& lines);

struct MindPlace {
    double cx = 0, cy = 0, w = 0, h = 0;
    int side = 1;     // +1 right of the root, -1 left
    int branch = -1;  // which child of the root the node descends from; -1 for the root
};

// Places nodes of the given sizes (w, h filled in): the root's children go to
// the right, then the left, each side a tidy tree growing outwards; the
// result is moved so that everything lies in (margin, margin) onwards.
void layout_mindmap(const Mindmap& map, std::vector<MindPlace>& places, double margin);

}  // namespace qv
