/*
 * Reads the source lines of a C4 diagram into a C4Diagram, one statement at a time. Each statement
 * is a brace, a title or a macro call, whose name is looked up in tables and whose arguments may
 * be given by position or by name. A stack of open boundaries gives new elements and boundaries
 * their parent, so the order of the lines defines the nesting. Style calls change what has been
 * read before them, and a failed statement becomes the result of the whole parse.
 */
#include <algorithm>
#include <cctype>
#include <map>

#include "editor/mermaid/c4.hpp"
#include "editor/mermaid/css_color.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/source_text.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// The error texts in line() spell these limits out as digits, so change both together.
constexpr std::size_t kMaxElements = 500;
constexpr std::size_t kMaxBoundaries = 200;
constexpr std::size_t kMaxRelations = 1000;
constexpr std::size_t kMaxDepth = 16;

// The arguments of a call: positional ones in order, "$name=value" ones by name.
struct Args {
    std::vector<std::string> pos;
    std::map<std::string, std::string> named;
    // The positional argument `i`, or the named one.
    std::string get(std::size_t i, const char* name) const {
        // A named argument wins over a positional one, even when its value is empty; one that is
        // given neither way reads as "".
        if (auto it = named.find(name); it != named.end()) return it->second;
        return i < pos.size() ? pos[i] : std::string();
    }
};

Args read_args(std::string_view inner) {
    Args a;
    // Blank parentheses give no arguments at all, so a required alias then reads as empty and is
    // reported by the caller.
    if (trim(inner).empty()) return a;
    // Splitting comes before unquoting and decoding, so a comma inside quotes, or one written as
    // an entity, stays part of its argument.
    for (auto item : split_outside_quotes(inner, ',')) {
        if (!item.empty() && item.front() == '$') {
            std::size_t eq = item.find('=');
            if (eq != std::string_view::npos) {
                // In "$techn=Java" the "=" is at 6, so the name is the 5 characters from position
                // 1. A repeated name keeps the last value. An item with "$" but no "=" falls
                // through to the positional ones.
                a.named[std::string(trim(item.substr(1, eq - 1)))] = decode_entities(unquote(item.substr(eq + 1)));
                continue;
            }
        }
        a.pos.push_back(decode_entities(unquote(item)));
    }
    return a;
}

struct ElementMacro {
    std::string_view name;
    C4Shape shape;
    C4Form form;
    bool external;
};

// Names are compared whole, so the order of the rows does not matter and "System" cannot catch
// "SystemDb".
const ElementMacro element_macros[] = {
    {"Person", C4Shape::Person, C4Form::Box, false},
    {"Person_Ext", C4Shape::Person, C4Form::Box, true},
    {"System", C4Shape::System, C4Form::Box, false},
    {"SystemDb", C4Shape::System, C4Form::Database, false},
    {"SystemQueue", C4Shape::System, C4Form::Queue, false},
    {"System_Ext", C4Shape::System, C4Form::Box, true},
    {"SystemDb_Ext", C4Shape::System, C4Form::Database, true},
    {"SystemQueue_Ext", C4Shape::System, C4Form::Queue, true},
    {"Container", C4Shape::Container, C4Form::Box, false},
    {"ContainerDb", C4Shape::Container, C4Form::Database, false},
    {"ContainerQueue", C4Shape::Container, C4Form::Queue, false},
    {"Container_Ext", C4Shape::Container, C4Form::Box, true},
    {"ContainerDb_Ext", C4Shape::Container, C4Form::Database, true},
    {"ContainerQueue_Ext", C4Shape::Container, C4Form::Queue, true},
    {"Component", C4Shape::Component, C4Form::Box, false},
    {"ComponentDb", C4Shape::Component, C4Form::Database, false},
    {"ComponentQueue", C4Shape::Component, C4Form::Queue, false},
    {"Component_Ext", C4Shape::Component, C4Form::Box, true},
    {"ComponentDb_Ext", C4Shape::Component, C4Form::Database, true},
    {"ComponentQueue_Ext", C4Shape::Component, C4Form::Queue, true},
};

// The alignment comes from the macro alone: Node_L and Node_R differ from Node in nothing else.
struct BoundaryMacro {
    std::string_view name;
    C4BoundaryKind kind;
    C4Align align;
};
const BoundaryMacro boundary_macros[] = {
    {"Boundary", C4BoundaryKind::Plain, C4Align::Left},
    {"Enterprise_Boundary", C4BoundaryKind::Enterprise, C4Align::Left},
    {"System_Boundary", C4BoundaryKind::System, C4Align::Left},
    {"Container_Boundary", C4BoundaryKind::Container, C4Align::Left},
    {"Deployment_Node", C4BoundaryKind::Node, C4Align::Center},
    {"Node", C4BoundaryKind::Node, C4Align::Center},
    {"Node_L", C4BoundaryKind::Node, C4Align::Left},
    {"Node_R", C4BoundaryKind::Node, C4Align::Right},
};

// The direction suffixes are accepted but not recorded; only BiRel, Rel_Back and RelIndex are
// treated differently further on.
const std::string_view rel_macros[] = {"Rel", "BiRel", "Rel_U", "Rel_Up", "Rel_D", "Rel_Down", "Rel_L", "Rel_Left",
                                       "Rel_R", "Rel_Right", "Rel_Back", "RelIndex"};

// Layout hints and legend calls that change nothing in our drawing.
bool ignored(std::string_view name) {
    return name.starts_with("Lay_") || name == "AddElementTag" || name == "AddRelTag" ||
           name == "UpdateBoundaryStyle" || name == "SHOW_LEGEND" || name == "HIDE_STEREOTYPE" ||
           name.starts_with("LAYOUT_");
}

// An unreadable colour becomes "", which the style calls take as "leave this one as it is".
std::string color(const std::string& v) { return css_color(v).value_or(std::string()); }

class C4Parser {
public:
    explicit C4Parser(const std::vector<SourceLine>& lines) : lines_(lines) {}

    Result<C4Diagram> run() {
        // Needs at least one line: the first word of the first line names the kind of diagram.
        d_.kind = std::string(first_word(lines_[0].text).first);
        Status st = each_statement(lines_, [this](const SourceLine& l) { return line(l.text, l.number); });
        if (!st) return Error{st.error()};
        // A boundary still waiting for its "{" is the latest one opened, so it is named in the
        // error before the innermost open one.
        if (!stack_.empty() || pending_ >= 0) {
            int b = pending_ >= 0 ? pending_ : stack_.back();
            return syntax_error(lines_.back().number, "„}“ erwartet („" + d_.boundaries[b].alias + "“ ist nicht geschlossen)");
        }
        return std::move(d_);
    }

private:
    // The index of the innermost open boundary, or -1 at the top level.
    int current() const { return stack_.empty() ? -1 : stack_.back(); }

    Status line(std::string_view t, int n) {
        // Comes before all other cases, so nothing can stand between a boundary call and its
        // brace. The boundary joins the stack only here, once the brace is seen.
        if (pending_ >= 0) {  // a boundary whose "{" is on the next line
            if (t != "{") return syntax_error(n, "„{“ erwartet, gefunden „" + std::string(t) + "“");
            stack_.push_back(pending_);
            pending_ = -1;
            return ok_status();
        }
        if (t == "}") {
            if (stack_.empty()) return syntax_error(n, "„}“ ohne offene Grenze");
            stack_.pop_back();
            return ok_status();
        }
        auto [kw, rest] = first_word(t);
        // Tested before the call syntax, so a title may contain parentheses.
        if (kw == "title") {
            d_.title = decode_entities(unquote(rest));
            return ok_status();
        }
        std::size_t open = t.find('(');
        // The last ")" closes the call, so Person(a, "Bob (admin)") keeps the inner pair in its
        // label.
        std::size_t close = t.rfind(')');
        if (open == std::string_view::npos || close == std::string_view::npos || close < open)
            return syntax_error(n, "Aufruf wie „Person(alias, \"Name\")“ erwartet, gefunden „" + std::string(t) + "“");
        std::string name(trim(t.substr(0, open)));
        // Lets "person" match "Person"; the other letters must match exactly. The cast matters
        // because toupper is undefined for negative char values.
        if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        std::string_view after = trim(t.substr(close + 1));
        if (!after.empty() && after != "{") return syntax_error(n, "„{“ oder Zeilenende nach „)“ erwartet");
        Args args = read_args(t.substr(open + 1, close - open - 1));
        bool brace = after == "{";
        // Comes after the syntax checks, so even a call without effect needs its parentheses.
        if (ignored(name)) return ok_status();

        for (const auto& m : element_macros) {
            if (name != m.name) continue;
            if (brace) return syntax_error(n, "„" + name + "“ kann nichts enthalten");
            if (d_.elements.size() >= kMaxElements) return syntax_error(n, "höchstens 500 Elemente");
            C4Element e;
            e.shape = m.shape;
            e.form = m.form;
            e.external = m.external;
            e.alias = args.get(0, "alias");
            e.label = args.get(1, "label");
            // Containers and components have the technology third and the description fourth; for
            // persons and systems the description is third. Thus index 2 is "Go" in Container(a,
            // "API", "Go", "Text") but the description in Person(a, "Bob", "Text").
            bool techn = m.shape == C4Shape::Container || m.shape == C4Shape::Component;
            e.techn = techn ? args.get(2, "techn") : std::string();
            e.descr = args.get(techn ? 3 : 2, "descr");
            if (e.alias.empty()) return syntax_error(n, "Alias als erstes Argument von „" + name + "“ erwartet");
            e.boundary = current();
            d_.elements.push_back(std::move(e));
            return ok_status();
        }
        for (const auto& m : boundary_macros) {
            if (name != m.name) continue;
            if (d_.boundaries.size() >= kMaxBoundaries) return syntax_error(n, "höchstens 200 Grenzen");
            // The stack holds the boundaries around this one, so 16 levels fit and a 17th is
            // refused.
            if (stack_.size() >= kMaxDepth) return syntax_error(n, "höchstens 16 Grenzen ineinander");
            C4Boundary b;
            b.kind = m.kind;
            b.align = m.align;
            b.alias = args.get(0, "alias");
            b.label = args.get(1, "label");
            // Enterprise, system and container boundaries have a fixed type text; a type argument
            // written for them is not read.
            switch (m.kind) {
                case C4BoundaryKind::Plain: b.type = args.get(2, "type"); break;
                case C4BoundaryKind::Enterprise: b.type = "ENTERPRISE"; break;
                case C4BoundaryKind::System: b.type = "SYSTEM"; break;
                case C4BoundaryKind::Container: b.type = "CONTAINER"; break;
                case C4BoundaryKind::Node:
                    b.type = args.get(2, "type");
                    b.descr = args.get(3, "descr");
                    break;
            }
            if (b.alias.empty()) return syntax_error(n, "Alias als erstes Argument von „" + name + "“ erwartet");
            // Read before this boundary goes on the stack, so it cannot become its own parent.
            // Parents thus get lower indices than their children.
            b.parent = current();
            d_.boundaries.push_back(std::move(b));
            int idx = static_cast<int>(d_.boundaries.size() - 1);
            // Each boundary needs a block, even an empty one: without a brace here, the next
            // statement must be "{".
            if (brace) stack_.push_back(idx);
            else pending_ = idx;
            return ok_status();
        }
        if (std::find(std::begin(rel_macros), std::end(rel_macros), name) != std::end(rel_macros)) {
            if (d_.relations.size() >= kMaxRelations) return syntax_error(n, "höchstens 1000 Beziehungen");
            // RelIndex(1, a, b, "Text") moves each position up by one, so "from" is at 1 and "to"
            // at 2.
            std::size_t k = name == "RelIndex" ? 1 : 0;  // the index itself is not used
            C4Relation r;
            // The ends are kept as written and not looked up, so a relation may come before the
            // elements it names.
            r.from = args.get(k, "from");
            r.to = args.get(k + 1, "to");
            r.label = args.get(k + 2, "label");
            r.techn = args.get(k + 3, "techn");
            r.both = name == "BiRel";
            r.backward = name == "Rel_Back";
            r.line = n;
            if (r.from.empty() || r.to.empty()) return syntax_error(n, "„" + name + "(von, nach, \"Text\")“ erwartet");
            d_.relations.push_back(std::move(r));
            return ok_status();
        }
        if (name == "UpdateElementStyle") {
            std::string alias = args.get(0, "elementName");
            std::string bg = color(args.get(1, "bgColor")), font = color(args.get(2, "fontColor")),
                        border = color(args.get(3, "borderColor"));
            // Generic, because elements and boundaries are different types with the same three
            // colour fields. A colour that is missing keeps its earlier value.
            auto apply = [&](auto& x) {
                if (!bg.empty()) x.bg = bg;
                if (!font.empty()) x.font = font;
                if (!border.empty()) x.border = border;
            };
            // Styles everything read so far under this alias; an alias without a match is no
            // error.
            for (auto& e : d_.elements)
                if (e.alias == alias) apply(e);
            for (auto& b : d_.boundaries)
                if (b.alias == alias) apply(b);
            return ok_status();
        }
        if (name == "UpdateRelStyle") {
            std::string from = args.get(0, "from"), to = args.get(1, "to");
            std::string text = color(args.get(2, "textColor")), line = color(args.get(3, "lineColor"));
            auto ox = read_number(args.get(4, "offsetX")), oy = read_number(args.get(5, "offsetY"));
            for (auto& r : d_.relations) {
                // Both ends must match in the written order, so a style for a to b leaves b to a
                // alone, while several relations from a to b all get it.
                if (r.from != from || r.to != to) continue;
                if (!text.empty()) r.text_color = text;
                if (!line.empty()) r.line_color = line;
                // A missing or unreadable offset changes nothing; 5000 is held to 2000.
                if (ox) r.offset_x = std::clamp(*ox, -2000.0, 2000.0);
                if (oy) r.offset_y = std::clamp(*oy, -2000.0, 2000.0);
            }
            return ok_status();
        }
        if (name == "UpdateLayoutConfig") {
            // The value is limited before the cast: 3.7 gives 3 and 80 gives 50. Anything below 1
            // is passed over, since the layout steps through rows by this number and needs at
            // least 1.
            if (auto v = read_number(args.get(0, "c4ShapeInRow")); v && *v >= 1) d_.shapes_in_row = static_cast<int>(std::min(*v, 50.0));
            if (auto v = read_number(args.get(1, "c4BoundaryInRow")); v && *v >= 1)
                d_.boundaries_in_row = static_cast<int>(std::min(*v, 50.0));
            return ok_status();
        }
        // An unknown name ends in an error instead of being skipped, so a harmless new macro has
        // to be listed in ignored().
        return syntax_error(n, "unbekannter C4-Aufruf „" + name + "“");
    }

    const std::vector<SourceLine>& lines_;
    C4Diagram d_;
    // Indices into d_.boundaries, the innermost last; indices stay valid when that vector grows,
    // as pointers would not.
    std::vector<int> stack_;
    // The boundary read without its brace, or -1; while it is set, it is not on the stack yet.
    int pending_ = -1;
};

}  // namespace

Result<C4Diagram> parse_c4(const std::vector<SourceLine>& lines) { return C4Parser(lines).run(); }

}  // namespace qv
