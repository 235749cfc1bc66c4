#pragma once
// C4 diagrams (C4Context, C4Container, C4Component, C4Dynamic, C4Deployment):
// people, systems, containers and components in nested boundaries, laid out
// in rows in the order written, and the relations between them.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

enum class C4Shape { Person, System, Container, Component };
enum class C4Form { Box, Database, Queue };

struct C4Element {
    std::string alias, label, techn, descr;
    C4Shape shape = C4Shape::System;
    C4Form form = C4Form::Box;
    bool external = false;
    int boundary = -1;  // index into boundaries, or -1 for the top level
    std::string bg, font, border;  // from UpdateElementStyle, empty for the default
};

enum class C4BoundaryKind { Plain, Enterprise, System, Container, Node };
enum class C4Align { Center, Left, Right };

struct C4Boundary {
    std::string alias, label, type;  // `type` shown as "[type]"
    C4BoundaryKind kind = C4BoundaryKind::Plain;
    C4Align align = C4Align::Center;
    std::string descr;
    int parent = -1;
    std::string bg, font, border;
};

struct C4Relation {
    std::string from, to;  // aliases
    std::string label, techn;
    bool both = false;      // BiRel
    bool backward = false;  // Rel_Back: the arrow points at `from`
    std::string text_color, line_color;
    double offset_x = 0, offset_y = 0;
    int line = 0;  // source line, for the error about an unknown name
};

struct C4Diagram {
    std::string kind;  // the header word, e.g. "C4Context"
    std::string title;
    std::vector<C4Element> elements;
    std::vector<C4Boundary> boundaries;
    std::vector<C4Relation> relations;
    int shapes_in_row = 4, boundaries_in_row = 2;
};

Result<C4Diagram> parse_c4(const std::vector<SourceLine>& lines);

}  // namespace qv
