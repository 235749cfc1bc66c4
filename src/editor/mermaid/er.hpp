#pragma once
// Entity-relationship diagrams: entities with attribute blocks and
// crow's-foot relations, aliases and styles.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/graph_layout.hpp"
#include "editor/mermaid/styles.hpp"

namespace qv {

struct ErAttribute {
    std::string type, name;
    std::string keys;     // "PK", "FK", "UK" as written, comma-separated
    std::string comment;  // from a quoted text at the end
};

struct ErEntity {
    std::string name;   // the id relations use
    std::string label;  // what the box shows: the alias, else the name
    std::vector<ErAttribute> attributes;
    std::vector<std::string> classes;
    FlowStyle style;
};

enum class ErCardinality { ExactlyOne, ZeroOrOne, OneOrMore, ZeroOrMore };

struct ErRelation {
    std::size_t from = 0, to = 0;
    ErCardinality from_card = ErCardinality::ExactlyOne, to_card = ErCardinality::ExactlyOne;
    bool identifying = true;  // "--" solid; ".." dashed
    std::string label;
};

struct ErDiagram {
    RankDir dir = RankDir::TB;
    std::vector<ErEntity> entities;
    std::vector<ErRelation> relations;
};

Result<ErDiagram> parse_er_diagram(const std::vector<SourceLine>& lines);

}  // namespace qv
