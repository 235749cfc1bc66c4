/*
 * Parses the statements of a requirement diagram into nodes, relations and class styles, and looks
 * up titles, relation names and the merged style of a node for drawing. RequirementParser gets one
 * statement at a time and keeps its state between them: inside a node's body, waiting for an
 * opening brace, or at the top level. Nodes are found or added by name, so relations and style
 * statements may come before the definition they refer to. Classes given apart from the definition
 * are collected and added to the nodes at the end. The first error stops the parse.
 */
#include <algorithm>
#include <cctype>

#include "editor/mermaid/requirement.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

constexpr std::size_t kMaxNodes = 300;
constexpr std::size_t kMaxRelations = 600;

// Ties a source keyword to its kind and to the title shown in the box. Unknown has no entry, which
// is why req_kind_title gives an empty string for it.
struct KindWord {
    std::string_view word;
    ReqKind kind;
    std::string_view title;
};
const KindWord kind_words[] = {
    {"requirement", ReqKind::Requirement, "<<Requirement>>"},
    {"functionalRequirement", ReqKind::Functional, "<<Functional Requirement>>"},
    {"interfaceRequirement", ReqKind::Interface, "<<Interface Requirement>>"},
    {"performanceRequirement", ReqKind::Performance, "<<Performance Requirement>>"},
    {"physicalRequirement", ReqKind::Physical, "<<Physical Requirement>>"},
    {"designConstraint", ReqKind::DesignConstraint, "<<Design Constraint>>"},
    {"element", ReqKind::Element, "<<Element>>"},
};

// Read in both directions: relation() looks up the kind by word, req_relation_name the word by
// kind. Each word and each kind must therefore stay unique.
const std::pair<std::string_view, ReqRelKind> relation_words[] = {
    {"contains", ReqRelKind::Contains}, {"copies", ReqRelKind::Copies},       {"derives", ReqRelKind::Derives},
    {"satisfies", ReqRelKind::Satisfies}, {"verifies", ReqRelKind::Verifies}, {"refines", ReqRelKind::Refines},
    {"traces", ReqRelKind::Traces},
};

// A value in the list of allowed ones, ignoring case, as the list writes it.
std::string pick(std::string_view v, std::initializer_list<std::string_view> allowed) {
    // Returns the spelling of the list, so HIGH becomes High. An empty result means the value is
    // not allowed, and field() turns it into an error.
    for (auto a : allowed)
        if (equals_ignore_ascii_case(v, a)) return std::string(a);
    return {};
}

FlowStyle style_of(std::string_view props) {
    FlowStyle s;
    apply_style_list(s, props);
    return s;
}

// A field's value as drawn: a quoted one is a Markdown string (bold and
// italic inside), a bare one plain text.
std::string shown_text(std::string_view raw) {
    raw = trim(raw);
    // Judged on the raw text, because the quotes are gone after unquote. The size check keeps a
    // lone quote character from counting as both opening and closing quote.
    const bool quoted = raw.size() >= 2 && raw.front() == '"' && raw.back() == '"';
    std::string text = decode_entities(unquote(raw));
    // An empty quoted value stays empty instead of becoming a pair of backticks, so the drawing
    // still leaves the field out. Text already in Markdown form is not wrapped twice.
    if (!quoted || text.empty() || is_markdown_label(text)) return text;
    return "`" + text + "`";
}

// Splits before unquoting, so a comma inside quotes stays part of its name. Empty entries, as from
// a doubled comma, are dropped.
std::vector<std::string> names_of(std::string_view list) {
    std::vector<std::string> out;
    for (auto n : split_outside_quotes(list, ','))
        if (!n.empty()) out.push_back(unquote(n));
    return out;
}

class RequirementParser {
public:
    explicit RequirementParser(const std::vector<SourceLine>& lines) : lines_(lines) {}

    // Can be called once per parser, as the diagram is moved out at the end.
    Result<RequirementDiagram> run() {
        Status st = each_statement(lines_, [this](const SourceLine& l) { return line(l.text, l.number); });
        if (!st) return Error{st.error()};
        // A body still open after the last statement is an error; the message names the node and
        // the line where its definition began.
        if (open_ >= 0)
            return syntax_error(lines_.back().number, "„}“ erwartet („" + d_.nodes[open_].name + "“ aus Zeile " +
                                                          std::to_string(open_line_) + " ist nicht geschlossen)");
        // Applied last, so a class statement may stand before the node it names. These classes
        // land behind those of the definition and are merged later in req_node_style. A name
        // without a node is ignored and creates none, unlike in a style statement.
        for (const auto& [name, classes] : pending_classes_)
            for (auto& n : d_.nodes)
                if (n.name == name) n.classes.insert(n.classes.end(), classes.begin(), classes.end());
        return std::move(d_);
    }

private:
    // Finds a node by name or adds it as Unknown, to be given its kind by a later definition.
    // Returns an index, which stays valid when the vector grows, where a reference might not. The
    // limit applies to new names alone, so a full diagram can still refer to its existing nodes.
    Result<std::size_t> node(const std::string& name, int n) {
        for (std::size_t i = 0; i < d_.nodes.size(); ++i)
            if (d_.nodes[i].name == name) return i;
        if (d_.nodes.size() >= kMaxNodes) return syntax_error(n, "höchstens 300 Anforderungen und Elemente");
        ReqNode node;
        node.name = name;
        node.kind = ReqKind::Unknown;
        d_.nodes.push_back(node);
        return d_.nodes.size() - 1;
    }

    // "name", "name:::a,b" or a quoted name; the classes go to `classes`.
    static std::string name_and_classes(std::string_view s, std::vector<std::string>& classes, bool* quoted = nullptr) {
        s = trim(s);
        std::size_t cls = s.rfind(":::");
        // For a quoted name the separator counts only behind the last quote. In "a:::b" it stands
        // at 2 after the opening quote and before the closing one, so the whole is the name;
        // x:::a,b gives the name x with classes a and b.
        if (cls != std::string_view::npos && (s.empty() || s.front() != '"' || cls > s.rfind('"'))) {
            for (auto c : split_outside_quotes(s.substr(cls + 3), ','))
                if (!c.empty()) classes.emplace_back(c);
            s = trim(s.substr(0, cls));
        }
        if (quoted) *quoted = s.size() >= 2 && s.front() == '"' && s.back() == '"';
        return decode_entities(unquote(s));
    }

    // Handles one line of a node's body. Must be called with open_ set; the reference to the node
    // holds throughout, since no node is added here.
    Status field(std::string_view t, int n) {
        ReqNode& node = d_.nodes[open_];
        // The first colon splits, so the value may hold more of them: text: a: b gives the key
        // text and the value a: b.
        std::size_t colon = t.find(':');
        if (colon == std::string_view::npos)
            return syntax_error(n, "„Feld: Wert“ oder „}“ erwartet, gefunden „" + std::string(t) + "“");
        std::string key = ascii_lower(trim(t.substr(0, colon)));
        // The value is read twice: plain for comparing with the allowed words of risk and
        // verifymethod, and in its drawn form, perhaps with backticks, for the free text fields.
        std::string value = decode_entities(unquote(t.substr(colon + 1)));
        std::string shown = shown_text(t.substr(colon + 1));
        bool element = node.kind == ReqKind::Element;
        if (element) {
            if (key == "type") node.type = shown;
            else if (key == "docref") node.docref = shown;
            else return syntax_error(n, "Feld „type“ oder „docRef“ erwartet, gefunden „" + key + "“");
            return ok_status();
        }
        if (key == "id") node.id = shown;
        else if (key == "text") node.text = shown;
        else if (key == "risk") {
            node.risk = pick(value, {"Low", "Medium", "High"});
            if (node.risk.empty()) return syntax_error(n, "Risiko „low“, „medium“ oder „high“ erwartet, gefunden „" + value + "“");
        } else if (key == "verifymethod") {
            node.verify = pick(value, {"Analysis", "Inspection", "Test", "Demonstration"});
            if (node.verify.empty())
                return syntax_error(n, "Prüfmethode „analysis“, „inspection“, „test“ oder „demonstration“ erwartet, gefunden „" +
                                           value + "“");
        } else {
            return syntax_error(n, "Feld „id“, „text“, „risk“ oder „verifymethod“ erwartet, gefunden „" + key + "“");
        }
        return ok_status();
    }

    // "A - satisfies -> B" or "B <- satisfies - A"
    Result<bool> relation(std::string_view t, int n) {
        // Returns false when there is no arrow at all, which lets the caller try other statements;
        // an arrow with something wrong around it is an error.
        std::size_t fwd = t.rfind("->"), back = t.find("<-");
        if (fwd == std::string_view::npos && back == std::string_view::npos) return false;
        std::string_view src, dst, kind;
        // Counts the letters at one end of the text. The cast is needed because isalpha is
        // undefined for negative char values, which UTF-8 bytes can be.
        auto letters = [](std::string_view s, bool from_end) {
            std::size_t k = 0;
            while (k < s.size() && std::isalpha(static_cast<unsigned char>(from_end ? s[s.size() - 1 - k] : s[k]))) ++k;
            return k;
        };
        if (fwd != std::string_view::npos && (back == std::string_view::npos || fwd > back)) {
            dst = trim(t.substr(fwd + 2));
            std::string_view left = trim(t.substr(0, fwd));
            // Reads back from the arrow, so names may contain hyphens. In sys-a - copies -> b the
            // left side is sys-a - copies; six letters from the end give copies, the hyphen before
            // them is removed, and sys-a remains.
            std::size_t k = letters(left, true);
            kind = left.substr(left.size() - k);
            left = trim(left.substr(0, left.size() - k));
            if (left.empty() || left.back() != '-') return syntax_error(n, "„Quelle - Beziehung -> Ziel“ erwartet");
            src = trim(left.substr(0, left.size() - 1));
        } else {
            dst = trim(t.substr(0, back));
            // The mirror image: the relation word follows the arrow directly, then a hyphen, then
            // the source. Whichever way it is written, from is the source and to the target.
            std::string_view right = trim(t.substr(back + 2));
            std::size_t k = letters(right, false);
            kind = right.substr(0, k);
            right = trim(right.substr(k));
            if (right.empty() || right.front() != '-') return syntax_error(n, "„Ziel <- Beziehung - Quelle“ erwartet");
            src = trim(right.substr(1));
        }
        ReqRelation r;
        bool known = false;
        for (const auto& [word, k] : relation_words)
            if (equals_ignore_ascii_case(kind, word)) {
                r.kind = k;
                known = true;
            }
        if (!known)
            return syntax_error(n, "Beziehung contains, copies, derives, satisfies, verifies, refines oder traces erwartet, gefunden „" +
                                       std::string(kind) + "“");
        // Checked before node() is called, so no node with an empty name is created.
        if (src.empty() || dst.empty()) return syntax_error(n, "Namen auf beiden Seiten der Beziehung erwartet");
        if (d_.relations.size() >= kMaxRelations) return syntax_error(n, "höchstens 600 Beziehungen");
        auto a = node(decode_entities(unquote(src)), n);
        if (!a) return Error{a.error()};
        auto b = node(decode_entities(unquote(dst)), n);
        if (!b) return Error{b.error()};
        r.from = *a;
        r.to = *b;
        d_.relations.push_back(r);
        return true;
    }

    // Dispatches one statement by state, with an open body first, then an expected brace, then the
    // top level. At the top level keywords are tested before relations, so a line beginning with a
    // keyword is not read as a relation.
    Status line(std::string_view t, int n) {
        if (open_ >= 0) {
            if (t == "}") {
                open_ = -1;
                return ok_status();
            }
            // A field and the closing brace may share a line: id: 1 } sets the id and ends the
            // body.
            bool closes = t.ends_with("}") && !t.ends_with("\"}");
            if (closes) t = trim(t.substr(0, t.size() - 1));
            Status st = field(t, n);
            if (closes) open_ = -1;
            return st;
        }
        if (expect_brace_ >= 0) {
            if (t != "{") return syntax_error(n, "„{“ erwartet, gefunden „" + std::string(t) + "“");
            open_ = expect_brace_;
            expect_brace_ = -1;
            return ok_status();
        }
        auto [kw, rest] = first_word(t);
        if (kw == "direction") return parse_direction(rest, n, d_.dir);
        if (kw == "classDef") {
            auto [names, props] = first_word(rest);
            if (names.empty()) return syntax_error(n, "Klassenname nach „classDef“ erwartet");
            // Merged into what the name already has, so several classDef lines for one class add
            // up.
            for (const auto& name : names_of(names)) merge_style(d_.class_defs[name], style_of(props));
            return ok_status();
        }
        if (kw == "class") {
            // The last blank separates names from classes, so blanks after commas are fine among
            // the names but not among the classes: a, b big,red puts big and red on both a and b.
            std::size_t sp = rest.find_last_of(" \t");
            if (sp == std::string_view::npos) return syntax_error(n, "„class Namen Klassen“ erwartet");
            std::vector<std::string> classes = names_of(rest.substr(sp + 1));
            for (const auto& name : names_of(rest.substr(0, sp)))
                pending_classes_.push_back({name, classes});
            return ok_status();
        }
        if (kw == "style") {
            auto [names, props] = first_word(rest);
            if (names.empty()) return syntax_error(n, "Name nach „style“ erwartet");
            FlowStyle s = style_of(props);
            for (const auto& name : names_of(names)) {
                // Adds the node if it is not defined yet. The later definition sets its kind and
                // leaves this style in place.
                auto i = node(name, n);
                if (!i) return Error{i.error()};
                merge_style(d_.nodes[*i].style, s);
            }
            return ok_status();
        }
        for (const auto& kwd : kind_words) {
            if (kw != kwd.word) continue;
            std::string_view spec = rest;
            bool brace = spec.ends_with("{");
            bool closed = false;
            // An empty pair of braces completes the definition on the spot, so neither open_ nor
            // expect_brace_ is set.
            if (spec.ends_with("{}")) {
                closed = true;
                spec = trim(spec.substr(0, spec.size() - 2));
            } else if (brace) {
                spec = trim(spec.substr(0, spec.size() - 1));
            }
            std::vector<std::string> classes;
            bool quoted = false;
            std::string name = name_and_classes(spec, classes, &quoted);
            if (name.empty()) return syntax_error(n, "Name nach „" + std::string(kw) + "“ erwartet");
            auto i = node(name, n);
            if (!i) return Error{i.error()};
            // Taken after node(), which may have moved the vector's contents.
            ReqNode& nd = d_.nodes[*i];
            // A node known from a relation or style statement gets its real kind here. Classes are
            // appended, not replaced.
            nd.kind = kwd.kind;
            nd.markdown_name = quoted;
            nd.classes.insert(nd.classes.end(), classes.begin(), classes.end());
            if (!closed) {
                // With the brace on the same line the body starts now, otherwise the next
                // statement must be the brace alone.
                if (brace) open_ = static_cast<int>(*i);
                else expect_brace_ = static_cast<int>(*i);
                open_line_ = n;
            }
            return ok_status();
        }
        // False means no arrow was found, so the statement may still be a name with classes.
        auto rel = relation(t, n);
        if (!rel) return Error{rel.error()};
        if (*rel) return ok_status();
        if (t.find(":::") != std::string_view::npos) {  // "name:::class" after the definition
            std::vector<std::string> classes;
            std::string name = name_and_classes(t, classes);
            pending_classes_.push_back({name, classes});
            return ok_status();
        }
        return syntax_error(n, "Anforderung, Element, Beziehung („a - satisfies -> b“) oder Stil erwartet, gefunden „" +
                                   std::string(t) + "“");
    }

    const std::vector<SourceLine>& lines_;
    RequirementDiagram d_;
    // open_ and expect_brace_ are node indexes with -1 for none, and at most one of them is set.
    // open_line_ is kept for the error about a missing closing brace.
    int open_ = -1, expect_brace_ = -1, open_line_ = 0;
    std::vector<std::pair<std::string, std::vector<std::string>>> pending_classes_;
};

}  // namespace

Result<RequirementDiagram> parse_requirement_diagram(const std::vector<SourceLine>& lines) {
    return RequirementParser(lines).run();
}

std::string req_kind_title(ReqKind kind) {
    for (const auto& k : kind_words)
        if (k.kind == kind) return std::string(k.title);
    return {};
}

std::string_view req_relation_name(ReqRelKind kind) {
    for (const auto& [word, k] : relation_words)
        if (k == kind) return word;
    return {};
}

FlowStyle req_node_style(const RequirementDiagram& d, const ReqNode& node) {
    FlowStyle s;
    if (auto it = d.class_defs.find("default"); it != d.class_defs.end()) merge_style(s, it->second);
    // Class names without a classDef are skipped silently.
    for (const auto& c : node.classes)
        if (auto it = d.class_defs.find(c); it != d.class_defs.end()) merge_style(s, it->second);
    merge_style(s, node.style);
    return s;
}

}  // namespace qv
