/*
 * Turns the indented lines of a mindmap into a flat list of nodes that name their parent by index.
 * parse_mindmap walks the lines after the first: a line is either an icon or class note for the
 * latest node, or a new node that read_node splits into id, shape and label. A stack of open
 * ancestors translates indentation into parents. Parents are stored before their children, an
 * order layout_mindmap needs for its backward pass. The first syntax error ends the parse.
 */
#include <optional>

#include "editor/mermaid/chart_words.hpp"
#include "editor/mermaid/mindmap.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

constexpr std::size_t kMaxNodes = 1000;

struct Delims {
    std::string_view open, close;
    MindShape shape;
};
// Longer openers first where one begins with another.
const Delims kDelims[] = {
    {"((", "))", MindShape::Circle}, {"))", "((", MindShape::Bang},    {"{{", "}}", MindShape::Hexagon},
    {"[", "]", MindShape::Square},   {"(", ")", MindShape::Rounded},   {")", "(", MindShape::Cloud},
};

// Where the shape begins: the first "[", "(", ")" or "{{".
std::optional<std::pair<std::size_t, const Delims*>> opener(std::string_view t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        // A single "{" passes this test but matches no table entry, so the scan simply moves on.
        if (t[i] != '[' && t[i] != '(' && t[i] != ')' && t[i] != '{') continue;
        for (const auto& d : kDelims)
            if (t.substr(i).starts_with(d.open)) return std::pair{i, &d};
    }
    return std::nullopt;
}

// Whether a shaped node's text is a quoted string whose closing quote is not on this line yet.
bool open_string(std::string_view t) {
    auto o = opener(t);
    if (!o) return false;
    // A quote counts only directly behind the opener: a["x is open, a["x"] is not.
    std::string_view inner = t.substr(o->first + o->second->open.size());
    return inner.starts_with('"') && inner.find('"', 1) == std::string_view::npos;
}

Status read_node(std::string_view t, int line, MindNode& node) {
    auto o = opener(t);
    if (!o) {
        node.label = label_text(t);
        node.id = node.label;
        return ok_status();
    }
    const Delims& d = *o->second;
    node.id = std::string(trim(t.substr(0, o->first)));
    std::string_view inner = t.substr(o->first + d.open.size());
    // For a((b)) the id is "a" and inner is "b))" here; the closer must be the very end of the
    // text.
    if (!inner.ends_with(d.close) || inner.size() < d.close.size())
        return syntax_error(line, "„" + std::string(d.close) + "“ am Ende des Knotens erwartet");
    inner.remove_suffix(d.close.size());
    node.shape = d.shape;
    node.label = label_text(inner);
    if (node.id.empty()) node.id = node.label;
    return ok_status();
}

}  // namespace

Result<Mindmap> parse_mindmap(const std::vector<SourceLine>& lines) {
    Mindmap m;
    struct Open {
        int indent;
        int node;
    };
    // Indents grow strictly from bottom to top, because entries at or beyond a new node's indent
    // are popped before it is pushed.
    std::vector<Open> stack;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        std::string_view t = lines[i].text;
        const int n = lines[i].number;
        if (t.starts_with("::icon(")) {
            if (m.nodes.empty() || !t.ends_with(")")) return syntax_error(n, "„::icon(…)“ nach einem Knoten erwartet");
            // 7 skips "::icon(" and 8 also counts the closing ")", so ::icon(fa x) yields "fa x".
            m.nodes.back().icon = std::string(trim(t.substr(7, t.size() - 8)));
            continue;
        }
        if (t.starts_with(":::")) {
            if (m.nodes.empty()) return syntax_error(n, "„:::Klasse“ nach einem Knoten erwartet");
            std::string_view list = t.substr(3);
            std::size_t pos = 0;
            while (pos < list.size()) {
                std::size_t sp = list.find_first_of(" \t", pos);
                std::string_view c = list.substr(pos, sp == std::string_view::npos ? sp : sp - pos);
                if (!c.empty()) m.nodes.back().classes.emplace_back(c);
                pos = sp == std::string_view::npos ? list.size() : sp + 1;
            }
            continue;
        }
        // a quoted text may go on over further lines, up to the one with its closing quote
        const int own_indent = lines[i].indent;
        std::string text(t);
        if (open_string(text)) {
            while (i + 1 < lines.size()) {
                // Advancing the outer index keeps continuation lines from being parsed as nodes; n
                // and own_indent still belong to the first line.
                const std::string& next = lines[++i].text;
                text += "\n" + next;
                if (next.find('"') != std::string::npos) break;
            }
        }
        if (m.nodes.size() >= kMaxNodes) return too_many(n, "Knoten", kMaxNodes);
        MindNode node;
        if (auto st = read_node(text, n, node); !st) return Error{st.error()};
        while (!stack.empty() && stack.back().indent >= own_indent) stack.pop_back();
        // With indents 0, 2, 4, 2 the fourth node pops 4 and 2 and becomes a second child of the
        // root. An empty stack is accepted for the very first node alone.
        if (stack.empty()) {
            if (!m.nodes.empty())
                return syntax_error(n, "nur ein Wurzelknoten möglich: „" + node.label + "“ muss eingerückt sein");
        } else {
            node.parent = stack.back().node;
            node.depth = m.nodes[static_cast<std::size_t>(node.parent)].depth + 1;
        }
        m.nodes.push_back(std::move(node));
        stack.push_back({own_indent, static_cast<int>(m.nodes.size()) - 1});
    }
    if (m.nodes.empty()) return syntax_error(lines[0].number, "mindestens einen Knoten erwartet");
    return m;
}

}  // namespace qv
