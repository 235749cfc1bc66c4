#pragma once
// C4 diagrams (C4Context, C4Container, C4Component, C4Dynamic, C4Deployment):
// people, systems, containers and components in nested boundaries, laid out
// in rows in the order written, and the relations between them.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/svg_writer.hpp"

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

// Sizes shared by the layout and the drawing.
namespace c4_size {
inline constexpr double shape_width = 216, shape_pad = 10;
inline constexpr double boundary_pad = 20;
inline constexpr double type_px = 12, label_px = 16, techn_px = 12, descr_px = 14;
inline constexpr double person_icon = 48;
inline constexpr double database_rim = 14;  // extra room at the top of a cylinder
}  // namespace c4_size

struct C4Box {
    double x = 0, y = 0, w = 0, h = 0;
    Point center() const { return {x + w / 2, y + h / 2}; }
};

// The texts of an element, wrapped to its width and measured, top to bottom.
struct C4ElementText {
    TextBox type, label, techn, descr;  // "<<system_db>>", name, "[technology]", description
    double h = 0;                       // the box height they need
};

// A boundary's title block: its label, "[type]" and description.
struct C4BoundaryText {
    TextBox label, type, descr;
    double h = 0;
};

struct C4Placement {
    std::vector<C4Box> elements, boundaries;
    std::vector<C4ElementText> element_texts;
    std::vector<C4BoundaryText> boundary_texts;
    C4Box all;  // the top level
};

// Each level (the diagram or a boundary) holds its elements in rows of
// `shapes_in_row`, in the order written, and below them its boundaries in
// rows of `boundaries_in_row`; the top level starts at (0, top).
C4Placement layout_c4(const C4Diagram& d, const MermaidTheme& theme, double top);

// "<<person>>", "<<external_system_db>>", …
std::string c4_type_text(const C4Element& e);

}  // namespace qv
