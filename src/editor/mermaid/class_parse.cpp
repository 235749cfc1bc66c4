/*
 * Reads the lines after the first into a ClassDiagram and stops at the first error. Each line runs
 * through a fixed chain of tests where the first match decides; a line that no keyword claims is
 * tried as a relation, then as a class name with a style class or member. Classes are created at
 * first mention, so relations and notes may name a class before its declaration. An open class
 * body and a stack of open namespaces carry over from line to line and must be closed at the end.
 * Styles are worked out last, so a style statement may follow the classes it applies to.
 */
#include <cctype>

#include "editor/mermaid/class_diagram.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/source_text.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// Bytes from 0x80 up count as name characters, which lets UTF-8 letters such as umlauts stand in
// names. The unsigned parameter keeps them in the range std::isalnum accepts.
bool class_id_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c >= 0x80; }

// "Liste~int~" → "Liste<int>", "List~List~int~~" → "List<List<int>>": a "~"
// before a name opens, one after it closes.
std::string generics(std::string_view s) {
    std::string out;
    int depth = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c != '~') {
            out += c;
            continue;
        }
        // In "List~List~int~~" the first two marks have a name behind them and open, bringing
        // depth to 2; the last two have none and close. At depth 0 a mark opens whatever follows,
        // since there is nothing to close.
        bool next_is_name = i + 1 < s.size() && class_id_char(static_cast<unsigned char>(s[i + 1]));
        if (depth > 0 && !next_is_name) {
            out += '>';
            --depth;
        } else {
            out += '<';
            ++depth;
        }
    }
    // Decoded last, so that a "~" written as an entity stays a plain character.
    return decode_entities(out);
}

}  // namespace

// Takes the row apart from the outside in: visibility in front, static or abstract mark at the
// end, then the return type after the parentheses. "+items()* List~int~" becomes abstract with the
// text "+items() : List<int>".
ClassMember class_member(std::string_view w) {
    ClassMember m;
    w = trim(w);
    // the visibility mark stays as written ("~" is package visibility, no generic)
    std::string vis;
    if (!w.empty() && (w.front() == '+' || w.front() == '-' || w.front() == '#' || w.front() == '~')) {
        vis = w.front();
        w = trim(w.substr(1));
    }
    // One mark at most is taken from the end, and it doesn't become part of the text.
    if (w.ends_with("$")) {
        m.is_static = true;
        w = trim(w.substr(0, w.size() - 1));
    } else if (w.ends_with("*")) {
        m.is_abstract = true;
        w = trim(w.substr(0, w.size() - 1));
    }
    // The last ")" ends the parameter list, so nested parentheses stay in the head: "run(f(x))
    // int" splits into "run(f(x))" and "int".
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
        // The colon is optional in the source and put back below, so "size() int" and "size() :
        // int" give the same text.
        if (ret.starts_with(":")) ret = trim(ret.substr(1));
        m.text = vis + generics(head) + (ret.empty() ? "" : " : " + generics(ret));
    } else {
        m.text = vis + generics(w);
    }
    return m;
}

namespace {

// A class name as written: a plain name (with "~T~"), or any text in backticks.
struct ClassName {
    std::size_t length = 0;  // of the written form
    // Classes are matched by id and shown by label: "List~int~" has the id "List" and the label
    // "List<int>".
    std::string id, label;
};

// Reads the name at the very start of s, without skipping spaces. A length of 0 means there is
// none; otherwise callers cut length characters off to go on.
ClassName name_at(std::string_view s) {
    ClassName n;
    if (s.starts_with("`")) {
        std::size_t close = s.find('`', 1);
        // A missing closing backtick and an empty pair both count as no name.
        if (close == std::string_view::npos || close == 1) return n;
        // Both backticks count: `My class` has length 10 and an id of 8 characters.
        n.length = close + 1;
        n.id = n.label = std::string(s.substr(1, close - 1));
        return n;
    }
    std::size_t k = 0;
    while (k < s.size() && (class_id_char(static_cast<unsigned char>(s[k])) || s[k] == '~')) {
        // A hyphen may be part of a name, but two of them, or "-.", end it: "my-class" is read
        // whole, "A--B" stops after "A".
        if (s[k] == '-' && k + 1 < s.size() && (s[k + 1] == '-' || s[k + 1] == '.')) break;  // a relation
        ++k;
    }
    std::string_view written = s.substr(0, k);
    n.length = k;
    std::size_t t = written.find('~');
    n.id = std::string(t == std::string_view::npos ? written : written.substr(0, t));
    n.label = generics(written);
    // A text that starts with "~" has a type but no id, so it isn't a name.
    if (n.id.empty()) n.length = 0;
    return n;
}

// Works for a single run, which moves the finished diagram out. It keeps a reference to the lines,
// so they must outlive it.
class ClassParser {
public:
    explicit ClassParser(const std::vector<SourceLine>& lines) : lines_(lines) {}

    Result<ClassDiagram> run() {
        // Starts at 1: the first entry is not read as a statement.
        for (i_ = 1; i_ < lines_.size(); ++i_) {
            Status st = line(without_comment(lines_[i_].text), lines_[i_].number);
            if (!st) return Error{st.error()};
        }
        // What is still open here lacks its brace. Since the place where it belongs can't be
        // known, the last line is reported.
        if (open_class_ >= 0)
            return syntax_error(lines_.back().number, "„}“ erwartet (Klasse „" +
                                                          take_chars(d_.classes[static_cast<std::size_t>(open_class_)].label, 40) +
                                                          "“ ist nicht geschlossen)");
        if (!spaces_.empty()) return syntax_error(lines_.back().number, "„}“ erwartet (Namensraum nicht geschlossen)");
        // styles: classDef default, the classes in order, then style statements
        for (auto& c : d_.classes) c.style = style_for(sheet_, c.id, c.classes);
        return std::move(d_);
    }

private:
    // Finds a class by id or adds it. A later mention with a type updates the label, so "List"
    // followed by "List~int~" shows "List<int>", while a plain mention leaves the label alone. The
    // result is an index because adding another class can move the elements and would break a
    // reference.
    Result<std::size_t> cls(const ClassName& name, int n) {
        for (std::size_t i = 0; i < d_.classes.size(); ++i)
            if (d_.classes[i].id == name.id) {
                if (name.label != name.id) d_.classes[i].label = name.label;
                return i;
            }
        // The limit stops new classes; those already known are still found.
        if (d_.classes.size() >= kMaxLayoutNodes)
            return syntax_error(n, "zu viele Klassen (höchstens " + std::to_string(kMaxLayoutNodes) + ")");
        ClassBox box;
        box.id = name.id;
        box.label = name.label;
        // The innermost open namespace at the first mention. A later mention doesn't change it,
        // except for a class statement.
        box.space = spaces_.empty() ? -1 : spaces_.back();
        d_.classes.push_back(std::move(box));
        return d_.classes.size() - 1;
    }

    static void add_member(ClassBox& c, std::string_view w) {
        w = trim(w);
        if (w.empty()) return;
        // A row in double angle brackets is the annotation and not a member. It replaces an
        // earlier one, so the last one counts.
        if (w.starts_with("<<") && w.ends_with(">>")) {
            c.annotation = decode_entities(trim(w.substr(2, w.size() - 4)));
            return;
        }
        // The row is sorted by its raw text: an opening parenthesis anywhere makes it a method.
        ClassMember m = class_member(w);
        (w.find('(') != std::string_view::npos ? c.methods : c.attributes).push_back(m);
    }

    Status expected(int n, std::string_view t) {
        return syntax_error(n, "Klasse, Beziehung („A <|-- B“), „class“ oder „note“ erwartet, gefunden „" +
                                   take_chars(t, 40) + "“");
    }

    // "namespace A.B["Titel"] {": opens the namespace, creating its parents
    Status namespace_line(std::string_view t, int n) {
        // Cuts off the 10 characters of "namespace " and the closing "{"; the caller has tested
        // for both. "namespace A.B {" leaves "A.B".
        std::string_view rest = trim(t.substr(10, t.size() - 11));
        std::string label;
        if (std::size_t br = rest.find('['); br != std::string_view::npos && rest.ends_with("]")) {
            std::string_view l = trim(rest.substr(br + 1, rest.size() - br - 2));
            // The quotes around the title may be left out.
            if (l.size() >= 2 && l.front() == '"' && l.back() == '"') l = l.substr(1, l.size() - 2);
            label = decode_entities(l);
            rest = trim(rest.substr(0, br));
        }
        if (rest.empty()) return syntax_error(n, "Name des Namensraums erwartet");
        // Names are relative to the open namespace: "B.C" inside "A" stands for "A.B.C".
        int parent = spaces_.empty() ? -1 : spaces_.back();
        std::string prefix = parent >= 0 ? d_.namespaces[static_cast<std::size_t>(parent)].name + "." : "";
        std::size_t pos = 0;
        // Goes through the dotted parts from the outside in and reuses those that exist, so a
        // namespace can be opened again later. A parent is thus stored before its children.
        while (pos <= rest.size()) {
            std::size_t dot = rest.find('.', pos);
            std::string_view part = rest.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
            std::string full = prefix + std::string(part);
            int found = -1;
            for (std::size_t k = 0; k < d_.namespaces.size(); ++k)
                if (d_.namespaces[k].name == full) found = static_cast<int>(k);
            if (found < 0) {
                if (d_.namespaces.size() >= kMaxLayoutClusters || static_cast<int>(spaces_.size()) >= kMaxLayoutDepth)
                    return syntax_error(n, "zu viele Namensräume");
                d_.namespaces.push_back({full, std::string(part), parent});
                found = static_cast<int>(d_.namespaces.size() - 1);
            }
            parent = found;
            prefix = full + ".";
            if (dot == std::string_view::npos) break;
            pos = dot + 1;
        }
        // Only the last part counts as declared. For "A.B" that is "A.B", while "A" stays a mere
        // parent unless it is declared somewhere itself; the compact form draws no frame for it.
        ClassNamespace& ns = d_.namespaces[static_cast<std::size_t>(parent)];
        ns.declared = true;
        // Opening a namespace again without a title keeps the one it has.
        if (!label.empty()) {
            ns.label = label;
            ns.labelled = true;
        }
        // One entry however many dotted parts there are, so a single "}" closes "A.B".
        spaces_.push_back(parent);
        return ok_status();
    }

    Status line(std::string_view t, int n) {
        if (t.empty()) return ok_status();
        // Must come first: inside a class body a row is a member even if it begins like a
        // statement, such as "note" or "direction".
        if (open_class_ >= 0) {
            ClassBox& c = d_.classes[static_cast<std::size_t>(open_class_)];
            // The brace may stand alone or behind a last member: "+int x }" adds "+int x" and
            // closes the body.
            if (t == "}") open_class_ = -1;
            else if (t.ends_with("}")) {
                add_member(c, t.substr(0, t.size() - 1));
                open_class_ = -1;
            } else add_member(c, t);
            return ok_status();
        }
        // Accepted so that the diagram still draws, but nothing of them is kept.
        if (t.starts_with("click ") ||
            t.starts_with("link ") || t.starts_with("callback "))
            return ok_status();
        if (read_style_statement(t, sheet_, false)) return ok_status();
        if (t.starts_with("direction")) return parse_direction(trim(t.substr(9)), n, d_.dir);
        if (t.starts_with("namespace ") && t.ends_with("{")) return namespace_line(t, n);
        // The brace of a class body was handled above, so this one can only close the innermost
        // namespace.
        if (t == "}") {
            if (spaces_.empty()) return syntax_error(n, "„}“ ohne offene Klasse");
            spaces_.pop_back();
            return ok_status();
        }
        if (t.starts_with("note")) return note(t, n);
        // An annotation on a line of its own, as in "<<interface>> Shape". The brackets are passed
        // on with it, since add_member tells it from a member by them.
        if (t.starts_with("<<")) {
            std::size_t close = t.find(">>");
            if (close == std::string_view::npos) return syntax_error(n, "„>>“ erwartet");
            ClassName name = name_at(trim(t.substr(close + 2)));
            if (name.length == 0) return syntax_error(n, "Klassenname nach der Annotation erwartet");
            auto c = cls(name, n);
            if (!c) return Error{c.error()};
            add_member(d_.classes[*c], t.substr(0, close + 2));
            return ok_status();
        }
        if (t.starts_with("class ")) return class_line(trim(t.substr(6)), n);
        // Has to come before the plain name, because "A <|-- B" begins with a name as well. When
        // it returns true, st holds success or the error.
        if (Status st = ok_status(); relation(t, n, st)) return st;
        ClassName name = name_at(t);
        if (name.length == 0) return expected(n, t);
        auto c = cls(name, n);
        if (!c) return Error{c.error()};
        std::string_view rest = trim(t.substr(name.length));
        // Tested before the single colon, which would take ":::" for the start of a member.
        if (rest.starts_with(":::")) {
            d_.classes[*c].classes.emplace_back(trim(rest.substr(3)));
            return ok_status();
        }
        if (rest.empty()) return ok_status();
        if (rest.front() == ':') {
            add_member(d_.classes[*c], rest.substr(1));
            return ok_status();
        }
        return expected(n, t);
    }

    // class Name [~T~] [["Label"]] [<<annotation>>] [:::css] [{ members [}]]
    Status class_line(std::string_view t, int n) {
        ClassName name = name_at(t);
        if (name.length == 0) return syntax_error(n, "Klassenname nach „class“ erwartet");
        auto found = cls(name, n);
        if (!found) return Error{found.error()};
        std::size_t c = *found;
        // A class statement moves the class into the open namespace even if a relation outside
        // mentioned it earlier.
        if (!spaces_.empty()) d_.classes[c].space = spaces_.back();
        std::string_view rest = trim(t.substr(name.length));
        if (rest.starts_with("[\"")) {
            std::size_t close = rest.find("\"]");
            if (close == std::string_view::npos) return syntax_error(n, "„\"]“ erwartet");
            // close counts from the start of the bracket, so its two opening characters are taken
            // off: for ["Big box"] it is 9 and the label has 7 characters.
            d_.classes[c].label = decode_entities(rest.substr(2, close - 2));
            rest = trim(rest.substr(close + 2));
        }
        if (rest.starts_with("<<")) {
            std::size_t close = rest.find(">>");
            if (close == std::string_view::npos) return syntax_error(n, "„>>“ erwartet");
            add_member(d_.classes[c], rest.substr(0, close + 2));
            rest = trim(rest.substr(close + 2));
        }
        if (rest.starts_with(":::")) {
            // A space or "{" ends the style class, so ":::hot{" gives "hot" and leaves the brace
            // for the body.
            std::size_t k = 3;
            while (k < rest.size() && rest[k] != ' ' && rest[k] != '{') ++k;
            d_.classes[c].classes.emplace_back(rest.substr(3, k - 3));
            rest = trim(rest.substr(k));
        }
        if (rest.empty()) return ok_status();
        if (rest.front() != '{') return syntax_error(n, "„{“ oder Zeilenende nach dem Klassennamen erwartet");
        rest = trim(rest.substr(1));
        // A body closed on the same line never sets open_class_. Its whole content counts as one
        // row.
        if (rest.ends_with("}")) {  // class A { +x }
            add_member(d_.classes[c], rest.substr(0, rest.size() - 1));
            return ok_status();
        }
        // Text behind the brace is already the first member; the body stays open for the following
        // lines.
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
            ClassName name = name_at(rest);
            if (name.length == 0) return syntax_error(n, "Klassenname nach „note for“ erwartet");
            // A note may name a class that hasn't appeared yet; it is created here.
            auto c = cls(name, n);
            if (!c) return Error{c.error()};
            target = static_cast<int>(*c);
            rest = trim(rest.substr(name.length));
        }
        // The size is tested first, because a single quote would be front and back at once.
        if (rest.size() < 2 || rest.front() != '"' || rest.back() != '"')
            return syntax_error(n, "Notiztext in Anführungszeichen erwartet");
        std::string text = decode_entities(rest.substr(1, rest.size() - 2));
        std::string lines;
        // A written backslash with "n" becomes a line break; a backslash before anything else
        // stays.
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
        // the line of the arrow: the first "--" or ".." outside quotes and backticks
        std::size_t at = std::string_view::npos;
        bool quoted = false, ticked = false;
        // Quoted parts are skipped so that a cardinality isn't taken for the arrow: in A "0..1"
        // --> B the dots are passed over and the "--" is found.
        for (std::size_t k = 0; k + 1 < t.size(); ++k) {
            if (t[k] == '"') quoted = !quoted;
            if (t[k] == '`') ticked = !ticked;
            if (quoted || ticked) continue;
            // From here on the text is a member or a label, so "A : x--y" is no relation.
            if (t[k] == ':') break;
            if ((t[k] == '-' && t[k + 1] == '-') || (t[k] == '.' && t[k + 1] == '.')) {
                at = k;
                break;
            }
        }
        if (at == std::string_view::npos) return false;
        ClassRelation r;
        r.dashed = t[at] == '.';
        // Both ends move outwards past the arrow marks below; what then lies outside them are the
        // names and cardinalities.
        std::size_t left_end = at, right_start = at + 2;
        auto before = [&](std::string_view s) { return left_end >= s.size() && t.substr(left_end - s.size(), s.size()) == s; };
        // An "o" is a mark only when it stands apart from the name: "A o-- B" is an aggregation,
        // but in "Foo-- B" the letter belongs to "Foo".
        auto space_or_quote = [&](std::size_t k) { return k == 0 || t[k - 1] == ' ' || t[k - 1] == '"'; };
        if (before("<|")) r.from_end = ClassEnd::Inheritance, left_end -= 2;
        else if (before("()")) r.from_end = ClassEnd::Lollipop, left_end -= 2;
        else if (before("*")) r.from_end = ClassEnd::Composition, left_end -= 1;
        else if (before("o") && space_or_quote(left_end - 1)) r.from_end = ClassEnd::Aggregation, left_end -= 1;
        else if (before("<")) r.from_end = ClassEnd::Arrow, left_end -= 1;
        std::string_view after = t.substr(right_start);
        // The same on the right: "--o B" has the mark, "--other" goes to a class named "other".
        auto end_here = [&](std::size_t len) { return after.size() == len || after[len] == ' ' || after[len] == '"'; };
        if (after.starts_with("|>")) r.to_end = ClassEnd::Inheritance, right_start += 2;
        else if (after.starts_with("()")) r.to_end = ClassEnd::Lollipop, right_start += 2;
        else if (after.starts_with("*")) r.to_end = ClassEnd::Composition, right_start += 1;
        else if (after.starts_with("o") && end_here(1)) r.to_end = ClassEnd::Aggregation, right_start += 1;
        else if (after.starts_with(">")) r.to_end = ClassEnd::Arrow, right_start += 1;

        // With A "1" <|-- "*" B : has, left is A "1" and right is "*" B : has. The quoted texts
        // are cut off first, leaving "A" and "B", and "has" becomes the label.
        std::string_view left = trim(t.substr(0, left_end));
        std::string_view right = trim(t.substr(right_start));
        // cardinalities: a quoted text next to the arrow
        if (left.ends_with("\"")) {
            // Searching starts before the last character, otherwise the closing quote would be
            // found as its own opening one.
            std::size_t q = left.size() >= 2 ? left.rfind('"', left.size() - 2) : std::string_view::npos;
            // The comma stores the error in st and returns true: the line has an arrow, so it must
            // not be tried as a plain class name.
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
        ClassName a = name_at(left);
        // The name has to fill the whole left side, whereas on the right a label may follow it.
        if (a.length == 0 || a.length != left.size())
            return st = syntax_error(n, "Klassenname vor der Beziehung erwartet, gefunden „" + take_chars(left, 40) + "“"), true;
        ClassName b = name_at(right);
        if (b.length == 0) return st = syntax_error(n, "Klassenname nach der Beziehung erwartet"), true;
        std::string_view rest = trim(right.substr(b.length));
        if (!rest.empty()) {
            if (rest.front() != ':')
                return st = syntax_error(n, "„: Beschriftung“ oder Zeilenende erwartet, gefunden „" + take_chars(rest, 40) + "“"), true;
            r.label = decode_entities(trim(rest.substr(1)));
        }
        // Classes are looked up only after the syntax checks, so a malformed relation creates
        // none.
        auto from = cls(a, n);
        if (!from) return st = Error{from.error()}, true;
        auto to = cls(b, n);
        if (!to) return st = Error{to.error()}, true;
        if (d_.relations.size() >= kMaxLayoutEdges)
            return st = syntax_error(n, "zu viele Beziehungen (höchstens " + std::to_string(kMaxLayoutEdges) + ")"), true;
        r.from = *from;
        r.to = *to;
        // the end with the lollipop is the interface, drawn as a circle with its name
        if (r.from_end == ClassEnd::Lollipop) d_.classes[r.from].interface_only = true;
        if (r.to_end == ClassEnd::Lollipop) d_.classes[r.to].interface_only = true;
        d_.relations.push_back(r);
        return true;
    }

    const std::vector<SourceLine>& lines_;
    std::size_t i_ = 0;
    ClassDiagram d_;
    // Index of the class whose body is open, or -1. Classes are only ever appended, so it stays
    // valid.
    int open_class_ = -1;
    // Indices into d_.namespaces, the innermost last.
    std::vector<int> spaces_;  // open namespaces
    StyleSheet sheet_;
};

}  // namespace

Result<ClassDiagram> parse_class_diagram(const std::vector<SourceLine>& lines) {
    return ClassParser(lines).run();
}

}  // namespace qv
