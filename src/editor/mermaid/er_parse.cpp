/*
 * Parses the lines of an entity-relationship diagram into an ErDiagram whose entities already
 * carry their final style. Each line, freed of its comment, is a row of the open block, a style
 * statement, a direction, an entity or a relation, tried in that order. entity_at and
 * cardinality_at read a piece from the front of the text and report its length, so the relation
 * parser can work its way along the line. Style statements collect in a sheet that is applied
 * after the last line.
 */
#include <algorithm>
#include <cctype>
#include <optional>

#include "editor/mermaid/er.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/source_text.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

bool entity_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c >= 0x80; }

// A spelling and its meaning. Both tables are searched from the top and the first fit wins, so
// their order matters.
struct Named {
    std::string_view text;
    ErCardinality card;
};
// Both spellings stand on either side ("PERSON o{--|| HOUSE" is written too).
const Named symbols[] = {
    {"||", ErCardinality::ExactlyOne}, {"|o", ErCardinality::ZeroOrOne},  {"o|", ErCardinality::ZeroOrOne},
    {"}|", ErCardinality::OneOrMore},  {"|{", ErCardinality::OneOrMore},  {"}o", ErCardinality::ZeroOrMore},
    {"o{", ErCardinality::ZeroOrMore},
};
// Longer words first where one begins with another ("1+" before "1").
const Named words[] = {
    {"only one", ErCardinality::ExactlyOne},     {"one or zero", ErCardinality::ZeroOrOne},
    {"zero or one", ErCardinality::ZeroOrOne},   {"one or more", ErCardinality::OneOrMore},
    {"one or many", ErCardinality::OneOrMore},   {"many(1)", ErCardinality::OneOrMore},
    {"1+", ErCardinality::OneOrMore},            {"zero or more", ErCardinality::ZeroOrMore},
    {"zero or many", ErCardinality::ZeroOrMore}, {"many(0)", ErCardinality::ZeroOrMore},
    {"0+", ErCardinality::ZeroOrMore},           {"1", ErCardinality::ExactlyOne},
};

// An entity as written: NAME or "a quoted name", then maybe [Alias] or
// ["Alias"], then maybe :::klasse,klasse.
struct EntityRef {
    // Characters read from the source, quotes and brackets included; 0 means that no entity was
    // found.
    std::size_t length = 0;
    std::string id, alias;
    bool quoted = false;
    std::vector<std::string> classes;
};

// For p[Person]:::big { the result is id p, alias Person, class big and length 15, which leaves
// the brace to the caller. An empty quoted name or one without a closing quote counts as no
// entity.
EntityRef entity_at(std::string_view s) {
    EntityRef r;
    std::size_t k = 0;
    if (s.starts_with("\"")) {
        std::size_t q = s.find('"', 1);
        if (q == std::string_view::npos || q == 1) return r;
        r.id = decode_entities(s.substr(1, q - 1));
        r.quoted = true;
        k = q + 1;
    } else {
        while (k < s.size() && entity_char(static_cast<unsigned char>(s[k]))) {
            if (s[k] == '-' && k + 1 < s.size() && s[k + 1] == '-') break;
            ++k;
        }
        if (k == 0) return r;
        r.id = std::string(s.substr(0, k));
    }
    if (k < s.size() && s[k] == '[') {
        std::size_t close = s.find(']', k);
        // An unclosed bracket is not consumed. It stays at the front of the remaining text, where
        // the caller reports it as a bad relation or label.
        if (close != std::string_view::npos) {
            std::string_view alias = trim(s.substr(k + 1, close - k - 1));
            if (alias.size() >= 2 && alias.front() == '"' && alias.back() == '"') alias = alias.substr(1, alias.size() - 2);
            r.alias = decode_entities(alias);
            k = close + 1;
        }
    }
    // The class list also ends at a brace or a bar, so a block or a relation sign may follow it
    // without a blank.
    if (s.substr(k).starts_with(":::")) {
        std::size_t e = k + 3;
        while (e < s.size() && s[e] != ' ' && s[e] != '\t' && s[e] != '{' && s[e] != '|' && s[e] != '}') ++e;
        r.classes = comma_list(s.substr(k + 3, e - k - 3));
        k = e;
    }
    r.length = k;
    return r;
}

// A cardinality at the start of `s` (symbol or words), with its length.
std::optional<std::pair<ErCardinality, std::size_t>> cardinality_at(std::string_view s, bool symbols_only) {
    // Symbols need nothing after them, because the line usually follows directly, as in ||--.
    // Words must be followed by a blank or the end of the text, so that 1 does not match the start
    // of 10.
    for (const auto& c : symbols)
        if (s.starts_with(c.text)) return std::pair{c.card, c.text.size()};
    if (symbols_only) return std::nullopt;
    for (const auto& w : words)
        if (s.starts_with(w.text) && (s.size() == w.text.size() || s[w.text.size()] == ' ' || s[w.text.size()] == '\t'))
            return std::pair{w.card, w.text.size()};
    return std::nullopt;
}

class ErParser {
public:
    explicit ErParser(const std::vector<SourceLine>& lines) : lines_(lines) {}

    // Styles wait until the end because a class may be defined after the entity that uses it, and
    // a later mention may add classes to an entity. The diagram is moved out, so one call is all a
    // parser is good for.
    Result<ErDiagram> run() {
        for (std::size_t i = 1; i < lines_.size(); ++i) {
            Status st = line(without_comment(lines_[i].text), lines_[i].number);
            if (!st) return Error{st.error()};
        }
        if (open_ >= 0)
            return syntax_error(lines_.back().number,
                                "„}“ erwartet (Entität „" + take_chars(d_.entities[static_cast<std::size_t>(open_)].name, 40) +
                                    "“ ist nicht geschlossen)");
        // styles: classDef default, the classes in order, then style statements
        for (auto& e : d_.entities) e.style = style_for(sheet_, e.name, e.classes);
        return std::move(d_);
    }

private:
    // Each mention of an entity ends up here. Names are compared after decoding, so A and "A" are
    // the same entity, and the first mention sets the plain label. A later alias replaces the
    // label, and classes add up over all mentions.
    Result<std::size_t> entity(const EntityRef& r, int n) {
        std::size_t i = 0;
        for (; i < d_.entities.size(); ++i)
            if (d_.entities[i].name == r.id) break;
        if (i == d_.entities.size()) {
            // Checked only for new names, so known entities can still be mentioned when the limit
            // is reached.
            if (d_.entities.size() >= kMaxLayoutNodes)
                return syntax_error(n, "zu viele Entitäten (höchstens " + std::to_string(kMaxLayoutNodes) + ")");
            ErEntity e;
            e.name = r.id;
            // a quoted name may hold Markdown
            e.label = r.quoted ? "`" + r.id + "`" : r.id;
            d_.entities.push_back(std::move(e));
        }
        ErEntity& e = d_.entities[i];
        if (!r.alias.empty()) e.label = r.alias;
        e.classes.insert(e.classes.end(), r.classes.begin(), r.classes.end());
        return i;
    }

    Status attribute(std::string_view t, int n) {
        ErAttribute a;
        if (t.ends_with("\"")) {
            // A line of a single quote mark has no opening quote. Without the size test, size() -
            // 2 would wrap round and the search would find the closing quote itself.
            std::size_t q = t.size() >= 2 ? t.rfind('"', t.size() - 2) : std::string_view::npos;
            if (q == std::string_view::npos) return syntax_error(n, "öffnendes „\"“ erwartet");
            a.comment = decode_entities(t.substr(q + 1, t.size() - q - 2));
            t = trim(t.substr(0, q));
        }
        std::vector<std::string_view> parts;
        std::size_t k = 0;
        while (k < t.size()) {
            while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
            std::size_t s = k;
            while (k < t.size() && t[k] != ' ' && t[k] != '\t') ++k;
            if (k > s) parts.push_back(t.substr(s, k - s));
        }
        if (parts.size() < 2) return syntax_error(n, "Attribut „Typ Name“ erwartet, gefunden „" + take_chars(t, 40) + "“");
        a.type = decode_entities(parts[0]);
        a.name = decode_entities(parts[1]);
        for (std::size_t w = 2; w < parts.size(); ++w) {
            // Takes the comma off "PK," so that the joined keys read the same whether or not the
            // source had one; a comma on its own is skipped.
            std::string_view key = parts[w];
            if (key.ends_with(",")) key.remove_suffix(1);
            if (key.empty()) continue;
            if (key != "PK" && key != "FK" && key != "UK")
                return syntax_error(n, "Schlüssel PK, FK oder UK erwartet, gefunden „" + take_chars(key, 20) + "“");
            if (!a.keys.empty()) a.keys += ", ";
            a.keys += key;
        }
        d_.entities[static_cast<std::size_t>(open_)].attributes.push_back(a);
        return ok_status();
    }

    Status line(std::string_view t, int n) {
        // A line that held only a comment arrives empty. Inside a block it would otherwise fail as
        // an attribute without type and name.
        if (t.empty()) return ok_status();
        if (open_ >= 0) {
            if (t == "}") {
                open_ = -1;
                return ok_status();
            }
            return attribute(t, n);
        }
        // Has to come before entity_at, which would read the keyword as the name of an entity.
        if (read_style_statement(t, sheet_, true)) return ok_status();
        if (t.starts_with("direction")) return parse_direction(trim(t.substr(9)), n, d_.dir);
        EntityRef a = entity_at(t);
        if (a.length == 0)
            return syntax_error(n, "Entität oder Beziehung („A ||--o{ B : Text“) erwartet, gefunden „" + take_chars(t, 40) + "“");
        std::string_view rest = trim(t.substr(a.length));
        if (rest.empty() || rest == "{") {
            auto e = entity(a, n);
            if (!e) return Error{e.error()};
            if (rest == "{") open_ = static_cast<int>(*e);
            return ok_status();
        }
        // relation: a cardinality, the line ("--", "..", "to", "optionally to"), a cardinality
        ErRelation r;
        // Quotes the start of the whole relation, not the place reached in s, so the message shows
        // the sign as written.
        auto bad = [&] {
            return syntax_error(n, "Beziehung wie „||--o{“ oder „}|..|{“ erwartet, gefunden „" + take_chars(rest, 6) + "“");
        };
        // s moves along the line while rest keeps its start. "one or more to zero or one HOUSE :
        // owns" gives OneOrMore, then an identifying line, ZeroOrOne, the entity HOUSE and the
        // label owns.
        std::string_view s = rest;
        auto left = cardinality_at(s, false);
        if (!left) return bad();
        r.from_card = left->first;
        s = trim_start(s.substr(left->second));
        // The blank in the test makes "to" a whole word, but only the two letters are cut;
        // trim_start below removes the blank. The 13 further down likewise is the length of
        // "optionally to" without its last blank.
        if (s.starts_with("--") || s.starts_with("to ")) {
            r.identifying = true;
            s = s.substr(2);
        } else if (s.starts_with("..")) {
            r.identifying = false;
            s = s.substr(2);
        } else if (s.starts_with("optionally to ")) {
            r.identifying = false;
            s = s.substr(13);
        } else {
            return bad();
        }
        s = trim_start(s);
        auto right = cardinality_at(s, false);
        if (!right) return bad();
        r.to_card = right->first;
        s = trim(s.substr(right->second));
        EntityRef b = entity_at(s);
        if (b.length == 0) return syntax_error(n, "Entität nach der Beziehung erwartet");
        s = trim(s.substr(b.length));
        if (!s.empty()) {
            if (s.front() != ':') return syntax_error(n, "„: Beschriftung“ erwartet, gefunden „" + take_chars(s, 40) + "“");
            std::string_view label = trim(s.substr(1));
            if (label.size() >= 2 && label.front() == '"' && label.back() == '"') label = label.substr(1, label.size() - 2);
            r.label = decode_entities(label);
        }
        // Entered after the whole line has been read, left before right, which settles the order
        // of two new entities. Either call can fail on the node limit, which ends the parse.
        auto from = entity(a, n);
        if (!from) return Error{from.error()};
        auto to = entity(b, n);
        if (!to) return Error{to.error()};
        if (d_.relations.size() >= kMaxLayoutEdges)
            return syntax_error(n, "zu viele Beziehungen (höchstens " + std::to_string(kMaxLayoutEdges) + ")");
        r.from = *from;
        r.to = *to;
        d_.relations.push_back(r);
        return ok_status();
    }

    const std::vector<SourceLine>& lines_;
    ErDiagram d_;
    // Index of the entity whose block is open, or -1. It stays valid because entities are only
    // appended.
    int open_ = -1;
    StyleSheet sheet_;
};

}  // namespace

Result<ErDiagram> parse_er_diagram(const std::vector<SourceLine>& lines) {
    return ErParser(lines).run();
}

}  // namespace qv
