#include <cctype>

#include "editor/mermaid/class_diagram.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

bool class_id_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c >= 0x80; }

// "Liste~int~" → "Liste<int>"
std::string generics(std::string_view s) {
    std::string out;
    bool open = false;
    for (char c : s) {
        if (c == '~') {
            out += open ? '>' : '<';
            open = !open;
        } else {
            out += c;
        }
    }
    return decode_entities(out);
}

}  // namespace

ClassMember class_member(std::string_view w) {
    ClassMember m;
    w = trim(w);
    // the visibility mark stays as written ("~" is package visibility, no generic)
    std::string vis;
    if (!w.empty() && (w.front() == '+' || w.front() == '-' || w.front() == '#' || w.front() == '~')) {
        vis = w.front();
        w = trim(w.substr(1));
    }
    if (w.ends_with("$")) {
        m.is_static = true;
        w = trim(w.substr(0, w.size() - 1));
    } else if (w.ends_with("*")) {
        m.is_abstract = true;
        w = trim(w.substr(0, w.size() - 1));
    }
    std::size_t close = w.rfind(')');
    if (w.find('(') != std::string_view::npos && close != std::string_view::npos) {
        std::string_view head = w.substr(0, close + 1);
        std::string_view ret = trim(w.substr(close + 1));
        // "()$" / "()*" written before the return type
        if (ret.starts_with("$")) {
            m.is_static = true;
            ret = trim(ret.substr(1));
        } else if (ret.starts_with("*")) {
            m.is_abstract = true;
            ret = trim(ret.substr(1));
        }
        if (ret.starts_with(":")) ret = trim(ret.substr(1));
        m.text = vis + generics(head) + (ret.empty() ? "" : " : " + generics(ret));
    } else {
        m.text = vis + generics(w);
    }
    return m;
}

namespace {

class ClassParser {
public:
    explicit ClassParser(const std::vector<SourceLine>& lines) : lines_(lines) {}

    Result<ClassDiagram> run() {
        for (i_ = 1; i_ < lines_.size(); ++i_) {
            Status st = line(lines_[i_].text, lines_[i_].number);
            if (!st) return Error{st.error()};
        }
        if (open_class_ >= 0)
            return syntax_error(lines_.back().number, "„}“ erwartet (Klasse „" + d_.classes[open_class_].label +
                                                          "“ ist nicht geschlossen)");
        if (namespaces_ > 0) return syntax_error(lines_.back().number, "„}“ erwartet (Namensraum nicht geschlossen)");
        return std::move(d_);
    }

private:
    // Reads a class name at the start of `s`; "" when there is none.
    static std::string_view name_at(std::string_view s) {
        std::size_t k = 0;
        while (k < s.size() && (class_id_char(static_cast<unsigned char>(s[k])) || s[k] == '~')) {
            if (s[k] == '-' && k + 1 < s.size() && (s[k + 1] == '-' || s[k + 1] == '.')) break;  // a relation
            ++k;
        }
        return s.substr(0, k);
    }

    static std::string id_of(std::string_view name) {
        std::size_t t = name.find('~');
        return std::string(t == std::string_view::npos ? name : name.substr(0, t));
    }

    std::size_t cls(std::string_view name) {
        std::string id = id_of(name);
        for (std::size_t i = 0; i < d_.classes.size(); ++i)
            if (d_.classes[i].id == id) {
                if (name.find('~') != std::string_view::npos) d_.classes[i].label = generics(name);
                return i;
            }
        d_.classes.push_back({id, generics(name), {}, {}, {}});
        return d_.classes.size() - 1;
    }

    static void add_member(ClassBox& c, std::string_view w) {
        w = trim(w);
        if (w.empty()) return;
        if (w.starts_with("<<") && w.ends_with(">>")) {
            c.annotation = decode_entities(trim(w.substr(2, w.size() - 4)));
            return;
        }
        ClassMember m = class_member(w);
        (w.find('(') != std::string_view::npos ? c.methods : c.attributes).push_back(m);
    }

    Status expected(int n, std::string_view t) {
        return syntax_error(n, "Klasse, Beziehung („A <|-- B“), „class“ oder „note“ erwartet, gefunden „" +
                                   std::string(t) + "“");
    }

    Status line(std::string_view t, int n) {
        if (open_class_ >= 0) {
            if (t == "}") open_class_ = -1;
            else if (t.ends_with("}")) {
                add_member(d_.classes[open_class_], t.substr(0, t.size() - 1));
                open_class_ = -1;
            } else add_member(d_.classes[open_class_], t);
            return ok_status();
        }
        if (t.starts_with("accTitle") || t.starts_with("accDescr") || t.starts_with("classDef ") ||
            t.starts_with("cssClass ") || t.starts_with("style ") || t.starts_with("click ") ||
            t.starts_with("link ") || t.starts_with("callback "))
            return ok_status();
        if (t.starts_with("direction")) return parse_direction(trim(t.substr(9)), n, d_.dir);
        if (t.starts_with("namespace ") && t.ends_with("{")) {
            ++namespaces_;
            return ok_status();
        }
        if (t == "}") {
            if (namespaces_ == 0) return syntax_error(n, "„}“ ohne offene Klasse");
            --namespaces_;
            return ok_status();
        }
        if (t.starts_with("note")) return note(t, n);
        if (t.starts_with("<<")) {
            std::size_t close = t.find(">>");
            if (close == std::string_view::npos) return syntax_error(n, "„>>“ erwartet");
            std::string_view name = name_at(trim(t.substr(close + 2)));
            if (name.empty()) return syntax_error(n, "Klassenname nach der Annotation erwartet");
            add_member(d_.classes[cls(name)], t.substr(0, close + 2));
            return ok_status();
        }
        if (t.starts_with("class ")) return class_line(trim(t.substr(6)), n);
        if (Status st = ok_status(); relation(t, n, st)) return st;
        std::string_view name = name_at(t);
        if (name.empty()) return expected(n, t);
        std::string_view rest = trim(t.substr(name.size()));
        if (rest.starts_with(":::")) rest = {};
        if (rest.empty()) {
            cls(name);
            return ok_status();
        }
        if (rest.front() == ':') {
            add_member(d_.classes[cls(name)], rest.substr(1));
            return ok_status();
        }
        return expected(n, t);
    }

    // class Name [~T~] [["Label"]] [:::css] [{ members [}]]
    Status class_line(std::string_view t, int n) {
        std::string_view name = name_at(t);
        if (name.empty()) return syntax_error(n, "Klassenname nach „class“ erwartet");
        std::size_t c = cls(name);
        std::string_view rest = trim(t.substr(name.size()));
        if (rest.starts_with("[\"")) {
            std::size_t close = rest.find("\"]");
            if (close == std::string_view::npos) return syntax_error(n, "„\"]“ erwartet");
            d_.classes[c].label = decode_entities(rest.substr(2, close - 2));
            rest = trim(rest.substr(close + 2));
        }
        if (rest.starts_with(":::")) {
            std::size_t k = 3;
            while (k < rest.size() && rest[k] != ' ' && rest[k] != '{') ++k;
            rest = trim(rest.substr(k));
        }
        if (rest.empty()) return ok_status();
        if (rest.front() != '{') return syntax_error(n, "„{“ oder Zeilenende nach dem Klassennamen erwartet");
        rest = trim(rest.substr(1));
        if (rest.ends_with("}")) {  // class A { +x }
            add_member(d_.classes[c], rest.substr(0, rest.size() - 1));
            return ok_status();
        }
        if (!rest.empty()) add_member(d_.classes[c], rest);
        open_class_ = static_cast<int>(c);
        return ok_status();
    }

    // note "text" | note for Name "text"
    Status note(std::string_view t, int n) {
        std::string_view rest = trim(t.substr(4));
        int target = -1;
        if (rest.starts_with("for ")) {
            rest = trim(rest.substr(4));
            std::string_view name = name_at(rest);
            if (name.empty()) return syntax_error(n, "Klassenname nach „note for“ erwartet");
            target = static_cast<int>(cls(name));
            rest = trim(rest.substr(name.size()));
        }
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
            return syntax_error(n, "Notiztext in Anführungszeichen erwartet");
        std::string text = decode_entities(rest.substr(1, rest.size() - 2));
        std::string lines;
        for (std::size_t k = 0; k < text.size(); ++k) {
            if (text[k] == '\\' && k + 1 < text.size() && text[k + 1] == 'n') {
                lines += '\n';
                ++k;
            } else lines += text[k];
        }
        d_.notes.push_back({target, lines});
        return ok_status();
    }

    // A "Name "1" <|-- "*" Name : label" line; false when the line holds no relation.
    bool relation(std::string_view t, int n, Status& st) {
        // the line of the arrow: the first "--" or ".." outside quotes
        std::size_t at = std::string_view::npos;
        bool quoted = false;
        for (std::size_t k = 0; k + 1 < t.size(); ++k) {
            if (t[k] == '"') quoted = !quoted;
            if (quoted) continue;
            if (t[k] == ':') break;
            if ((t[k] == '-' && t[k + 1] == '-') || (t[k] == '.' && t[k + 1] == '.')) {
                at = k;
                break;
            }
        }
        if (at == std::string_view::npos) return false;
        ClassRelation r;
        r.dashed = t[at] == '.';
        std::size_t left_end = at, right_start = at + 2;
        auto before = [&](std::string_view s) { return left_end >= s.size() && t.substr(left_end - s.size(), s.size()) == s; };
        auto space_or_quote = [&](std::size_t k) { return k == 0 || t[k - 1] == ' ' || t[k - 1] == '"'; };
        if (before("<|")) r.from_end = ClassEnd::Inheritance, left_end -= 2;
        else if (before("*")) r.from_end = ClassEnd::Composition, left_end -= 1;
        else if (before("o") && space_or_quote(left_end - 1)) r.from_end = ClassEnd::Aggregation, left_end -= 1;
        else if (before("<")) r.from_end = ClassEnd::Arrow, left_end -= 1;
        std::string_view after = t.substr(right_start);
        auto end_here = [&](std::size_t len) { return after.size() == len || after[len] == ' ' || after[len] == '"'; };
        if (after.starts_with("|>")) r.to_end = ClassEnd::Inheritance, right_start += 2;
        else if (after.starts_with("*")) r.to_end = ClassEnd::Composition, right_start += 1;
        else if (after.starts_with("o") && end_here(1)) r.to_end = ClassEnd::Aggregation, right_start += 1;
        else if (after.starts_with(">")) r.to_end = ClassEnd::Arrow, right_start += 1;

        std::string_view left = trim(t.substr(0, left_end));
        std::string_view right = trim(t.substr(right_start));
        // cardinalities: a quoted text next to the arrow
        if (left.ends_with("\"")) {
            std::size_t q = left.rfind('"', left.size() - 2);
            if (q == std::string_view::npos) return st = syntax_error(n, "öffnendes „\"“ erwartet"), true;
            r.from_card = decode_entities(left.substr(q + 1, left.size() - q - 2));
            left = trim(left.substr(0, q));
        }
        if (right.starts_with("\"")) {
            std::size_t q = right.find('"', 1);
            if (q == std::string_view::npos) return st = syntax_error(n, "schließendes „\"“ erwartet"), true;
            r.to_card = decode_entities(right.substr(1, q - 1));
            right = trim(right.substr(q + 1));
        }
        std::string_view a = name_at(left);
        if (a.empty() || a.size() != left.size())
            return st = syntax_error(n, "Klassenname vor der Beziehung erwartet, gefunden „" + std::string(left) + "“"), true;
        std::string_view b = name_at(right);
        if (b.empty()) return st = syntax_error(n, "Klassenname nach der Beziehung erwartet"), true;
        std::string_view rest = trim(right.substr(b.size()));
        if (!rest.empty()) {
            if (rest.front() != ':')
                return st = syntax_error(n, "„: Beschriftung“ oder Zeilenende erwartet, gefunden „" + std::string(rest) + "“"), true;
            r.label = decode_entities(trim(rest.substr(1)));
        }
        r.from = cls(a);
        r.to = cls(b);
        d_.relations.push_back(r);
        return true;
    }

    const std::vector<SourceLine>& lines_;
    std::size_t i_ = 0;
    ClassDiagram d_;
    int open_class_ = -1;
    int namespaces_ = 0;
};

}  // namespace

Result<ClassDiagram> parse_class_diagram(const std::vector<SourceLine>& lines) {
    return ClassParser(lines).run();
}

}  // namespace qv
