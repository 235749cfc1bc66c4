#pragma once
// State diagrams ("stateDiagram" and "stateDiagram-v2"): states, start and
// end points, transitions, composite states with concurrent regions, notes
// and styles.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/graph_layout.hpp"

namespace qv {

enum class StateKind { Normal, Start, End, Choice, Fork, Join };

struct StateNode {
    std::string id;     // as written; "[*]" for start and end points
    std::string label;  // the shown name
    std::vector<std::string> descriptions;  // "id : text" lines
    StateKind kind = StateKind::Normal;
    int parent = -1;  // the composite state it lies in, or -1
    int region = 0;   // the concurrent region of the parent ("--" separates them)
    std::optional<RankDir> dir;  // "direction" inside a composite state
    std::vector<std::string> classes;
    FlowStyle style;  // from classDef, class, ":::" and style
};

struct StateTransition {
    std::size_t from = 0, to = 0;
    std::string label;
};

struct StateNote {
    std::size_t state = 0;
    bool left = false;
    std::string text;
};

struct StateDiagram {
    RankDir dir = RankDir::TB;
    std::vector<StateNode> states;
    std::vector<StateTransition> transitions;
    std::vector<StateNote> notes;
};

Result<StateDiagram> parse_state_diagram(const std::vector<SourceLine>& lines);

// Whether a state holds other states (it is then drawn as a frame around them).
bool is_composite(const StateDiagram& d, std::size_t state);

// The number of concurrent regions inside a composite state (1 without "--").
int region_count(const StateDiagram& d, std::size_t state);

}  // namespace qv
