#pragma once
// Requirement diagrams: requirement and element boxes with their fields, and
// the relations between them (contains, copies, derives, satisfies, …).
#include <map>
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/graph_layout.hpp"
#include "editor/mermaid/styles.hpp"

namespace qv {

enum class ReqKind {
    Requirement, Functional, Interface, Performance, Physical, DesignConstraint, Element,
    Unknown,  // named in a relation only
};

enum class ReqRelKind { Contains, Copies, Derives, Satisfies, Verifies, Refines, Traces };

struct ReqNode {
    std::string name;
    bool markdown_name = false;  // written in quotes: drawn as a Markdown string
    ReqKind kind = ReqKind::Requirement;
    // requirements
    std::string id, text, risk, verify;  // risk and verify as shown ("High", "Test")
    // elements
    std::string type, docref;
    // (id, text, type and docref hold a quoted value as a Markdown string, in backticks)
    std::vector<std::string> classes;
    FlowStyle style;  // from "style" statements
};

struct ReqRelation {
    std::size_t from = 0, to = 0;
    ReqRelKind kind = ReqRelKind::Satisfies;
};

struct RequirementDiagram {
    RankDir dir = RankDir::TB;
    std::vector<ReqNode> nodes;
    std::vector<ReqRelation> relations;
    std::map<std::string, FlowStyle> class_defs;
};

Result<RequirementDiagram> parse_requirement_diagram(const std::vector<SourceLine>& lines);

// "<<Functional Requirement>>", "<<Element>>"; empty for Unknown.
std::string req_kind_title(ReqKind kind);
// "contains", "satisfies", …
std::string_view req_relation_name(ReqRelKind kind);

// The style a node is drawn with: classDef default, its classes in order, then its own style.
FlowStyle req_node_style(const RequirementDiagram& d, const ReqNode& node);

}  // namespace qv
