#include <cctype>
#include <optional>

#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/state.hpp"
#include "store/text.hpp"

namespace qv {

bool is_composite(const StateDiagram& d, std::size_t state) {
    for (const auto& s : d.states)
        if (s.parent == static_cast<int>(state)) return true;
    return false;
}

namespace {

bool state_id_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c == '.' || c >= 0x80; }

bool valid_state_id(std::string_view id) {
    if (id == "[*]") return true;
    if (id.empty()) return false;
    for (char c : id)
        if (!state_id_char(static_cast<unsigned char>(c))) return false;
    return true;
}

// "Name:::klasse" → "Name"
std::string_view strip_class(std::string_view s) {
    std::size_t c = s.find(":::");
    return trim(c == std::string_view::npos ? s : s.substr(0, c));
}

std::string quoted_or_plain(std::string_view s) {
    s = trim(s);
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
    return decode_entities(s);
}

class StateParser {
public:
    explicit StateParser(const std::vector<SourceLine>& lines) : lines_(lines) {}

    Result<StateDiagram> run() {
        for (i_ = 1; i_ < lines_.size(); ++i_) {
            Status st = line(lines_[i_].text, lines_[i_].number);
            if (!st) return Error{st.error()};
        }
        if (!scopes_.empty()) {
            const auto& open = scopes_.back();
            return syntax_error(lines_.back().number,
                                "„}“ erwartet (Zustand „" + d_.states[open.state].label + "“ aus Zeile " +
                                    std::to_string(open.line) + " ist nicht geschlossen)");
        }
        return std::move(d_);
    }

private:
    struct Scope {
        std::size_t state = 0;
        int line = 0;
    };

    int scope() const { return scopes_.empty() ? -1 : static_cast<int>(scopes_.back().state); }

    // A state by id, created in the current scope on first use. Start and end
    // points are separate per scope: "[*]" as a source is the start, as a target the end.
    std::size_t state(std::string_view id, bool as_target) {
        if (id == "[*]") {
            StateKind k = as_target ? StateKind::End : StateKind::Start;
            for (std::size_t i = 0; i < d_.states.size(); ++i)
                if (d_.states[i].kind == k && d_.states[i].parent == scope()) return i;
            d_.states.push_back({"[*]", "", {}, k, scope()});
            return d_.states.size() - 1;
        }
        for (std::size_t i = 0; i < d_.states.size(); ++i)
            if (d_.states[i].kind != StateKind::Start && d_.states[i].kind != StateKind::End && d_.states[i].id == id)
                return i;
        d_.states.push_back({std::string(id), std::string(id), {}, StateKind::Normal, scope()});
        return d_.states.size() - 1;
    }

    Status bad_id(int n, std::string_view id) {
        return syntax_error(n, "Zustandsname erwartet, gefunden „" + std::string(id) + "“");
    }

    Status line(std::string_view t, int n) {
        if (t.starts_with("accTitle") || t.starts_with("accDescr") || t.starts_with("classDef ") ||
            t.starts_with("class ") || t.starts_with("style ") || t.starts_with("hide empty") || t == "--")
            return ok_status();
        if (t.starts_with("direction")) return parse_direction(trim(t.substr(9)), n, d_.dir);
        if (t == "}") {
            if (scopes_.empty()) return syntax_error(n, "„}“ ohne offenen zusammengesetzten Zustand");
            scopes_.pop_back();
            return ok_status();
        }
        if (t.starts_with("note ")) return note(t, n);
        if (t.starts_with("state ")) return state_line(trim(t.substr(6)), n);
        if (std::size_t arrow = t.find("-->"); arrow != std::string_view::npos) {
            std::string_view a = strip_class(t.substr(0, arrow));
            std::string_view rest = t.substr(arrow + 3);
            std::string label;
            if (std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
                label = decode_entities(trim(rest.substr(colon + 1)));
                rest = rest.substr(0, colon);
            }
            std::string_view b = strip_class(rest);
            if (!valid_state_id(a)) return bad_id(n, a);
            if (b.empty()) return syntax_error(n, "Zielzustand nach „-->“ erwartet");
            if (!valid_state_id(b)) return bad_id(n, b);
            std::size_t from = state(a, false);
            std::size_t to = state(b, true);
            d_.transitions.push_back({from, to, label});
            return ok_status();
        }
        if (std::size_t colon = t.find(':'); colon != std::string_view::npos) {
            std::string_view id = trim(t.substr(0, colon));
            if (!valid_state_id(id) || id == "[*]") return bad_id(n, id);
            d_.states[state(id, false)].descriptions.push_back(decode_entities(trim(t.substr(colon + 1))));
            return ok_status();
        }
        std::string_view id = strip_class(t);
        if (valid_state_id(id) && id != "[*]") {
            state(id, false);
            return ok_status();
        }
        return syntax_error(n, "Zustand, Übergang („A --> B“), „state“ oder „note“ erwartet, gefunden „" +
                                   std::string(t) + "“");
    }

    // state "Langer Name" as s1 [{] | state s1 [{] | state s1 <<choice>>
    Status state_line(std::string_view t, int n) {
        bool opens = false;
        if (t.ends_with("{")) {
            opens = true;
            t = trim(t.substr(0, t.size() - 1));
        }
        std::string label;
        std::string_view id;
        if (t.starts_with("\"")) {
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
        if (std::size_t colon = id.find(':'); colon != std::string_view::npos) {
            desc = trim(id.substr(colon + 1));
            id = trim(id.substr(0, colon));
        }
        id = strip_class(id);
        if (!valid_state_id(id) || id == "[*]") return bad_id(n, id);
        std::size_t s = state(id, false);
        if (!label.empty()) d_.states[s].label = label;
        if (!desc.empty()) d_.states[s].descriptions.push_back(decode_entities(desc));
        if (kind != StateKind::Normal) d_.states[s].kind = kind;
        if (opens) scopes_.push_back({s, n});
        return ok_status();
    }

    // note left of X : text | note right of X ⏎ lines ⏎ end note
    Status note(std::string_view t, int n) {
        std::string_view rest = trim(t.substr(5));
        bool left;
        if (rest.starts_with("left of ")) left = true;
        else if (rest.starts_with("right of ")) left = false;
        else return syntax_error(n, "„note left of“ oder „note right of“ erwartet");
        rest = trim(rest.substr(left ? 8 : 9));
        std::string text;
        std::string_view id = rest;
        if (std::size_t colon = rest.find(':'); colon != std::string_view::npos) {
            id = trim(rest.substr(0, colon));
            text = decode_entities(trim(rest.substr(colon + 1)));
        } else {
            std::size_t start = i_;
            for (++i_; i_ < lines_.size() && lines_[i_].text != "end note"; ++i_) {
                if (!text.empty()) text += "\n";
                text += decode_entities(lines_[i_].text);
            }
            if (i_ >= lines_.size()) return syntax_error(lines_[start].number, "„end note“ erwartet");
        }
        if (!valid_state_id(id) || id == "[*]") return bad_id(n, id);
        d_.notes.push_back({state(id, false), left, text});
        return ok_status();
    }

    const std::vector<SourceLine>& lines_;
    std::size_t i_ = 0;
    StateDiagram d_;
    std::vector<Scope> scopes_;
};

}  // namespace

Result<StateDiagram> parse_state_diagram(const std::vector<SourceLine>& lines) {
    return StateParser(lines).run();
}

}  // namespace qv
