#pragma once
// Class diagrams: classes with attributes and methods, relations with labels
// and cardinalities, lollipop interfaces, namespaces, notes and styles.
#include <string>
#include <vector>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/graph_layout.hpp"
#include "editor/mermaid/styles.hpp"

namespace qv {

struct ClassMember {
    std::string text;  // as shown: "+String name", "+fressen() : void"
    bool is_static = false;    // written with a trailing "$": underlined
    bool is_abstract = false;  // written with a trailing "*": italic
};

struct ClassBox {
    std::string id;
    std::string label;       // the id with "~T~" shown as "<T>"
    std::string annotation;  // "interface" from <<interface>>
    std::vector<ClassMember> attributes, methods;
    bool interface_only = false;  // the far end of a lollipop ("bar ()-- foo"): a circle with its name
    int space = -1;               // the namespace it lies in, or -1
    std::vector<std::string> classes;
    FlowStyle style;
};

enum class ClassEnd { None, Inheritance, Composition, Aggregation, Arrow, Lollipop };

struct ClassRelation {
    std::size_t from = 0, to = 0;
    ClassEnd from_end = ClassEnd::None, to_end = ClassEnd::None;
    bool dashed = false;
    std::string label, from_card, to_card;
};

struct ClassNote {
    int target = -1;  // the class it is attached to, or -1
    std::string text;
};

struct ClassNamespace {
    std::string name;   // the full name: "Company.Engineering"
    std::string label;  // what its frame shows
    int parent = -1;
    bool declared = false;  // named in a namespace statement, not only the parent of a dotted name
    bool labelled = false;  // the label was written ("namespace A["Titel"]")
};

struct ClassDiagram {
    RankDir dir = RankDir::TB;
    std::vector<ClassBox> classes;
    std::vector<ClassRelation> relations;
    std::vector<ClassNote> notes;
    std::vector<ClassNamespace> namespaces;  // parents before their children
};

Result<ClassDiagram> parse_class_diagram(const std::vector<SourceLine>& lines);

// One member line as written ("+fressen() void$") to its shown form.
ClassMember class_member(std::string_view written);

}  // namespace qv
