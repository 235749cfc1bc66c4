/*
 * Turns the source lines of a state diagram into a StateDiagram of states, transitions and notes.
 * A StateParser feeds one line after another to line(), which tries the statement forms in a fixed
 * order, and the first error ends the parse. A stack of open scopes supplies the parent and region
 * of each new state. Style statements gather in a sheet that is applied after the last line, so
 * they may stand before the states they style. The two helpers in front read the nesting back from
 * the finished states' parent and region fields.
 */
#include <algorithm>
#include <cctype>
#include <optional>

#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/source_text.hpp"
#include "editor/mermaid/state.hpp"
#include "store/text.hpp"

namespace qv {

// A state counts as composite once another state names it as parent, so "state X {" closed again
// with nothing inside is not composite.
bool is_composite(const StateDiagram& d, std::size_t state) {
    for (const auto& s : d.states)
        if (s.parent == static_cast<int>(state)) return true;
    return false;
}

// The highest region index among the children plus one, and at least 1. Children in regions 0 and
// 2 give 3, so an empty region in between counts, while one after the last child does not.
int region_count(const StateDiagram& d, std::size_t state) {
    int n = 0;
    for (const auto& s : d.states)
        if (s.parent == static_cast<int>(state)) n = std::max(n, s.region + 1);
    return std::max(n, 1);
}

namespace {

// Bytes from 0x80 up are accepted undecoded, which lets UTF-8 letters such as umlauts into names.
bool state_id_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80; }

// "[*]" passes here, so callers that need an ordinary state must rule it out themselves.
bool valid_state_id(std::string_view id) {
    if (id == "[*]") return true;
    if (id.empty()) return false;
    for (char c : id)
        if (!state_id_char(static_cast<unsigned char>(c))) return false;
    return true;
}

// "Name:::klasse" → "Name", with "klasse" into `cls`
std::string_view split_class(std::string_view s, std::string& cls) {
    std::size_t c = s.find(":::");
    if (c == std::string_view::npos) return trim(s);
    // Without ":::" the caller's `cls` stays as it was; callers pass an empty string and test it
    // afterwards.
    cls = std::string(trim(s.substr(c + 3)));
    return trim(s.substr(0, c));
}

std::string quoted_or_plain(std::string_view s) {
    s = trim(s);
    // The size test keeps a lone quote from being taken for both ends. The quotes come off before
    // decoding, so a character that decoding yields is not mistaken for an enclosing one.
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return decode_entities(s);
}

// Good for one run: run() moves the diagram out, and cursor, scopes and sheet are not reset.
class StateParser {
public:
    explicit StateParser(const std::vector<SourceLine>& lines) : lines_(lines) {}

    Result<StateDiagram> run() {
        for (i_ = 1; i_ < lines_.size(); ++i_) {
            Status st = line(without_comment(lines_[i_].text), lines_[i_].number);
            if (!st) return Error{st.error()};
        }
        // Names the innermost scope still open and the line that opened it. lines_ cannot be empty
        // here, since a scope is opened only by a parsed line.
        if (!scopes_.empty()) {
            const auto& open = scopes_.back();
            return syntax_error(lines_.back().number,
                                "„}“ erwartet (Zustand „" + take_chars(d_.states[open.state].label, 40) + "“ aus Zeile " +
                                    std::to_string(open.line) + " ist nicht geschlossen)");
        }
        // styles: classes in order, then style statements; start and end points keep their look
        for (auto& s : d_.states)
            if (s.kind != StateKind::Start && s.kind != StateKind::End) s.style = style_for(sheet_, s.id, s.classes);
        // d_ is a member, so without std::move the whole diagram would be copied.
        return std::move(d_);
    }

private:
    // The state is held as an index, not a reference, because d_.states may reallocate while the
    // scope is open.
    struct Scope {
        std::size_t state = 0;
        int line = 0;
        int region = 0;
    };

    // -1 stands for the top level and is what top-level states carry as parent.
    int scope() const { return scopes_.empty() ? -1 : static_cast<int>(scopes_.back().state); }
    int region() const { return scopes_.empty() ? 0 : scopes_.back().region; }

    // A state by id, created in the current scope on first use. Start and end
    // points are separate per scope and region: "[*]" as a source is the
    // start, as a target the end.
    Result<std::size_t> state(std::string_view id, bool as_target, int n) {
        if (id == "[*]") {
            StateKind k = as_target ? StateKind::End : StateKind::Start;
            for (std::size_t i = 0; i < d_.states.size(); ++i)
                if (d_.states[i].kind == k && d_.states[i].parent == scope() && d_.states[i].region == region()) return i;
        } else {
            // The search covers the whole diagram, not just the current scope. After "A --> B" at
            // the top, an "A --> D" inside composite C reuses the outer A, and only D becomes a
            // child of C.
            for (std::size_t i = 0; i < d_.states.size(); ++i)
                if (d_.states[i].kind != StateKind::Start && d_.states[i].kind != StateKind::End && d_.states[i].id == id)
                    return i;
        }
        // Tested after the search, so a full diagram can still refer to the states it has.
        if (d_.states.size() >= kMaxLayoutNodes)
            return syntax_error(n, "zu viele Zustände (höchstens " + std::to_string(kMaxLayoutNodes) + ")");
        StateNode s;
        s.id = std::string(id);
        s.label = id == "[*]" ? std::string() : std::string(id);
        s.kind = id != "[*]" ? StateKind::Normal : as_target ? StateKind::End : StateKind::Start;
        // The open scope is a state created earlier, so a parent's index is always below its
        // child's and nesting cannot form a cycle.
        s.parent = scope();
        s.region = region();
        d_.states.push_back(std::move(s));
        return d_.states.size() - 1;
    }

    // A state as written in a statement, with its ":::klasse".
    Result<std::size_t> state_ref(std::string_view written, bool as_target, int n) {
        std::string cls;
        std::string_view id = split_class(written, cls);
        // The class has to be split off first, as ":" is not allowed in a name.
        if (!valid_state_id(id)) return bad_id(n, id);
        auto s = state(id, as_target, n);
        // Classes keep the order in which they are written, and style_for lets later ones win.
        if (s && !cls.empty()) d_.states[*s].classes.push_back(cls);
        return s;
    }

    Error bad_id(int n, std::string_view id) {
        return syntax_error(n, "Zustandsname erwartet, gefunden „" + take_chars(id, 40) + "“");
    }

    // The order of the tests matters. Keyword statements come before the arrow, so a note whose
    // text contains "-->" stays a note, and the arrow comes before the colon, because a
    // transition's label has a colon too.
    Status line(std::string_view t, int n) {
        // Blank lines and these two statements are accepted and have no effect.
        if (t.empty() || t.starts_with("hide empty") ||
            t.starts_with("click "))
            return ok_status();
        if (t == "--") {
            // The counter belongs to the innermost scope, so closing a nested composite brings
            // back the outer one's region. At the top level "--" does nothing.
            if (!scopes_.empty()) ++scopes_.back().region;
            return ok_status();
        }
        // `true` makes "class a hot" assign a class here.
        if (read_style_statement(t, sheet_, true)) return ok_status();
        if (t.starts_with("direction")) {
            // Parsed into a copy, then stored on the diagram or on the innermost open composite.
            RankDir dir = d_.dir;
            if (Status st = parse_direction(trim(t.substr(9)), n, dir); !st) return st;
            if (scopes_.empty()) d_.dir = dir;
            else d_.states[scopes_.back().state].dir = dir;
            return ok_status();
        }
        if (t == "}") {
            if (scopes_.empty()) return syntax_error(n, "„}“ ohne offenen zusammengesetzten Zustand");
            scopes_.pop_back();
            return ok_status();
        }
        if (t.starts_with("note ")) return note(t, n);
        if (t.starts_with("state ")) return state_line(trim(t.substr(6)), n);
        if (std::size_t arrow = t.find("-->"); arrow != std::string_view::npos) {
            std::string_view rest = t.substr(arrow + 3);
            std::string label;
            // the label follows the first single ":" (":::" belongs to the state)
            for (std::size_t k = 0; k < rest.size(); ++k) {
                if (rest[k] != ':') continue;
                if (rest.substr(k).starts_with(":::")) {
                    // Together with the loop's own ++k this passes all three colons. In "A -->
                    // B:::hot : go" the scan skips ":::", stops at the later single colon, and
                    // leaves target "B:::hot" and label "go".
                    k += 2;
                    continue;
                }
                label = decode_entities(trim(rest.substr(k + 1)));
                rest = rest.substr(0, k);
                break;
            }
            std::string_view b = trim(rest);
            // Tested ahead of state_ref so that a missing target gets its own message instead of
            // the one for a bad name.
            if (b.empty()) return syntax_error(n, "Zielzustand nach „-->“ erwartet");
            // The source is resolved first and so gets the lower index when both are new. "[*] -->
            // [*]" yields two states, a start and an end.
            auto from = state_ref(t.substr(0, arrow), false, n);
            if (!from) return Error{from.error()};
            auto to = state_ref(b, true, n);
            if (!to) return Error{to.error()};
            if (d_.transitions.size() >= kMaxLayoutEdges)
                return syntax_error(n, "zu viele Übergänge (höchstens " + std::to_string(kMaxLayoutEdges) + ")");
            d_.transitions.push_back({*from, *to, label});
            return ok_status();
        }
        // If the first colon begins ":::", it introduces a class and the line goes on to the
        // bare-state case.
        if (std::size_t colon = t.find(':'); colon != std::string_view::npos && !t.substr(colon).starts_with(":::")) {
            std::string_view id = trim(t.substr(0, colon));
            if (!valid_state_id(id) || id == "[*]") return bad_id(n, id);
            auto s = state(id, false, n);
            if (!s) return Error{s.error()};
            // Descriptions add up over several lines; the label is not touched.
            d_.states[*s].descriptions.push_back(decode_entities(trim(t.substr(colon + 1))));
            return ok_status();
        }
        std::string cls;
        // This split only tests the name; state_ref splits the line again and stores the class. A
        // lone "[*]" is refused, as nothing says whether it is start or end.
        std::string_view id = split_class(t, cls);
        if (valid_state_id(id) && id != "[*]") {
            auto s = state_ref(t, false, n);
            if (!s) return Error{s.error()};
            return ok_status();
        }
        return syntax_error(n, "Zustand, Übergang („A --> B“), „state“ oder „note“ erwartet, gefunden „" +
                                   take_chars(t, 40) + "“");
    }

    // state "Langer Name" as s1 [{] | state s1 [{] | state s1 <<choice>>
    Status state_line(std::string_view t, int n) {
        // Parts are peeled off until the bare name is left: brace, label, "<<kind>>", description,
        // class. From "s1:::hot <<fork>>" the tag goes first, then split_class separates "s1" and
        // "hot".
        bool opens = false;
        if (t.ends_with("{")) {
            opens = true;
            t = trim(t.substr(0, t.size() - 1));
        }
        std::string label;
        std::string_view id;
        if (t.starts_with("\"")) {
            // The closing quote is found before "as" is looked for, so " as " within the quoted
            // label does no harm.
            std::size_t q = t.find('"', 1);
            if (q == std::string_view::npos) return syntax_error(n, "schließendes „\"“ erwartet");
            label = decode_entities(t.substr(1, q - 1));
            std::string_view rest = trim(t.substr(q + 1));
            if (!rest.starts_with("as ")) return syntax_error(n, "„as“ und ein Zustandsname erwartet");
            id = trim(rest.substr(3));
        } else {
            id = t;
            if (std::size_t as = t.find(" as "); as != std::string_view::npos) {
                id = trim(t.substr(as + 4));
                label = quoted_or_plain(t.substr(0, as));
            }
        }
        StateKind kind = StateKind::Normal;
        if (std::size_t a = id.find("<<"); a != std::string_view::npos) {
            std::string_view tag = trim(id.substr(a));
            id = trim(id.substr(0, a));
            if (tag == "<<choice>>") kind = StateKind::Choice;
            else if (tag == "<<fork>>") kind = StateKind::Fork;
            else if (tag == "<<join>>") kind = StateKind::Join;
            else return syntax_error(n, "„<<choice>>“, „<<fork>>“ oder „<<join>>“ erwartet");
        }
        std::string_view desc;
        // Finds the first single colon. In "s1:::hot: waits" the colon at 2 starts ":::", the
        // search resumes at 5 and stops at 8, giving description "waits" and leaving "s1:::hot".
        for (std::size_t colon = id.find(':'); colon != std::string_view::npos; colon = id.find(':', colon + 3)) {
            if (id.substr(colon).starts_with(":::")) continue;
            desc = trim(id.substr(colon + 1));
            id = trim(id.substr(0, colon));
            break;
        }
        std::string cls;
        id = split_class(id, cls);
        if (!valid_state_id(id) || id == "[*]") return bad_id(n, id);
        // The size is the depth before this scope is pushed, so at most kMaxLayoutDepth scopes are
        // open at once.
        if (opens && static_cast<int>(scopes_.size()) >= kMaxLayoutDepth)
            return syntax_error(n, "zu tief verschachtelt (höchstens " + std::to_string(kMaxLayoutDepth) + " Ebenen)");
        auto found = state(id, false, n);
        if (!found) return Error{found.error()};
        std::size_t s = *found;
        // The state may exist already, so just the parts written here are applied. A later plain
        // "state X" keeps X's label and its fork, join or choice kind.
        if (!label.empty()) d_.states[s].label = label;
        if (!desc.empty()) d_.states[s].descriptions.push_back(decode_entities(desc));
        if (!cls.empty()) d_.states[s].classes.push_back(cls);
        if (kind != StateKind::Normal) d_.states[s].kind = kind;
        // A composite opened a second time starts at region 0 again.
        if (opens) scopes_.push_back({s, n, 0});
        return ok_status();
    }

    // note left of X : text | note right of X ⏎ lines ⏎ end note
    Status note(std::string_view t, int n) {
        std::string_view rest = trim(t.substr(5));
        bool left;
        if (rest.starts_with("left of ")) left = true;
        else if (rest.starts_with("right of ")) left = false;
        else return syntax_error(n, "„note left of“ oder „note right of“ erwartet");
        // 8 and 9 are the lengths of "left of " and "right of ".
        rest = trim(rest.substr(left ? 8 : 9));
        std::string text;
        std::string_view id = rest;
        if (std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
            id = trim(rest.substr(0, colon));
            text = decode_entities(trim(rest.substr(colon + 1)));
        } else {
            std::size_t start = i_;
            // Moves the parser's own index, so run() does not read the note's lines as statements.
            // It stops on "end note", which run()'s ++i_ then steps over.
            for (++i_; i_ < lines_.size() && lines_[i_].text != "end note"; ++i_) {
                if (!text.empty()) text += "\n";
                text += decode_entities(lines_[i_].text);
            }
            // `start` still points at the line that opened the note, the useful place for the
            // message.
            if (i_ >= lines_.size()) return syntax_error(lines_[start].number, "„end note“ erwartet");
        }
        if (!valid_state_id(id) || id == "[*]") return bad_id(n, id);
        auto s = state(id, false, n);
        if (!s) return Error{s.error()};
        d_.notes.push_back({*s, left, text});
        return ok_status();
    }

    // A reference, so the caller's lines must outlive the parser.
    const std::vector<SourceLine>& lines_;
    std::size_t i_ = 0;
    StateDiagram d_;
    std::vector<Scope> scopes_;
    StyleSheet sheet_;
};

}  // namespace

Result<StateDiagram> parse_state_diagram(const std::vector<SourceLine>& lines) {
    return StateParser(lines).run();
}

}  // namespace qv
