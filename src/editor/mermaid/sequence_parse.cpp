// Sequence diagram statements into participants, boxes and the items drawn
// from top to bottom.
#include <charconv>
#include <cmath>

#include "editor/mermaid/css_color.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/sequence.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// One spelling of a message arrow. Two dashes make the line dotted, at_start marks spellings whose
// head is written before the dashes, and both marks those with a head at each end. The two flags
// default to false, so rows with neither leave them out.
struct ArrowTok {
    std::string_view text;
    bool dotted;
    SeqHead head;
    bool at_start = false, both = false;
};
// At one position the longest token that matches counts.
const ArrowTok kArrows[] = {
    {"<<-->>", true, SeqHead::Arrow, false, true}, {"<<->>", false, SeqHead::Arrow, false, true},
    {"--|\\", true, SeqHead::HalfTop},             {"-|\\", false, SeqHead::HalfTop},
    {"--|/", true, SeqHead::HalfBottom},           {"-|/", false, SeqHead::HalfBottom},
    {"--\\\\", true, SeqHead::StickTop},           {"-\\\\", false, SeqHead::StickTop},
    {"--//", true, SeqHead::StickBottom},          {"-//", false, SeqHead::StickBottom},
    {"/|--", true, SeqHead::HalfTop, true},        {"/|-", false, SeqHead::HalfTop, true},
    {"\\|--", true, SeqHead::HalfBottom, true},    {"\\|-", false, SeqHead::HalfBottom, true},
    {"//--", true, SeqHead::StickTop, true},       {"//-", false, SeqHead::StickTop, true},
    {"\\\\--", true, SeqHead::StickBottom, true},  {"\\\\-", false, SeqHead::StickBottom, true},
    {"-->>", true, SeqHead::Arrow},                {"->>", false, SeqHead::Arrow},
    {"--x", true, SeqHead::Cross},                 {"-x", false, SeqHead::Cross},
    {"--)", true, SeqHead::Open},                  {"-)", false, SeqHead::Open},
    {"-->", true, SeqHead::None},                  {"->", false, SeqHead::None},
};

std::string message_text(std::string_view s) { return decode_entities(trim(s)); }

// The string value of `"key": "value"` in a participant's "@{ … }".
std::string json_field(std::string_view obj, std::string_view key) {
    std::string quoted = "\"" + std::string(key) + "\"";
    std::size_t at = obj.find(quoted);
    if (at == std::string_view::npos) return {};
    std::size_t p = at + quoted.size();
    while (p < obj.size() && (obj[p] == ' ' || obj[p] == '\t')) ++p;
    // A missing colon, a value that is no string or a missing closing quote gives an empty result,
    // the same as a missing key, and declare then keeps what it had.
    if (p >= obj.size() || obj[p] != ':') return {};
    ++p;
    while (p < obj.size() && (obj[p] == ' ' || obj[p] == '\t')) ++p;
    if (p >= obj.size() || obj[p] != '"') return {};
    std::size_t close = obj.find('"', p + 1);
    if (close == std::string_view::npos) return {};
    return std::string(obj.substr(p + 1, close - p - 1));
}

// An unknown or empty type gives back the fallback, so it leaves the shape that the participant or
// actor keyword chose.
SeqShape shape_of(std::string_view type, SeqShape fallback) {
    static const std::pair<std::string_view, SeqShape> shapes[] = {
        {"participant", SeqShape::Box},     {"actor", SeqShape::Actor},           {"boundary", SeqShape::Boundary},
        {"control", SeqShape::Control},     {"entity", SeqShape::Entity},         {"database", SeqShape::Database},
        {"collections", SeqShape::Collections}, {"queue", SeqShape::Queue},
    };
    for (const auto& [name, s] : shapes)
        if (type == name) return s;
    return fallback;
}

// State shared by the statements of one diagram. Participants are passed around as indices into
// d.participants, because the vector may move its elements when it grows; entries are only
// appended, so an index stays valid. open_box is the index in d.boxes of the box still waiting for
// its "end", or -1.
struct Parser {
    SequenceDiagram d;
    int open_box = -1;

    // Finds a participant by its exact id and adds it on first mention, so messages and notes may
    // name one that was never declared. The order of first mention is therefore the order of
    // d.participants. A new entry shows its id until declare gives it a label, and joins the box
    // open at that moment.
    std::size_t participant(std::string_view id) {
        for (std::size_t i = 0; i < d.participants.size(); ++i)
            if (d.participants[i].id == id) return i;
        SeqParticipant p;
        p.id = std::string(id);
        p.label = decode_entities(id);
        p.box = open_box;
        d.participants.push_back(p);
        return d.participants.size() - 1;
    }

    // "Name[@{…}] [as Label]" after "participant" or "actor".
    Result<std::size_t> declare(std::string_view rest, bool actor, int n) {
        rest = trim(rest);
        std::string_view id = rest, label, config;
        std::size_t at = rest.find("@{");
        std::size_t as = rest.find(" as ");
        // "@{" counts as configuration only when it stands before " as ". In "A as x@{y" the " as
        // " is at 1 and the "@{" at 6, so "x@{y" stays the label.
        if (at != std::string_view::npos && (as == std::string_view::npos || at < as)) {
            std::size_t close = rest.find('}', at);
            if (close == std::string_view::npos) return syntax_error(n, "„}“ nach „@{“ erwartet");
            id = trim(rest.substr(0, at));
            config = rest.substr(at + 2, close - at - 2);
            std::string_view after = trim(rest.substr(close + 1));
            if (after.starts_with("as ")) label = trim(after.substr(3));
            else if (!after.empty()) return syntax_error(n, "„as Beschriftung“ erwartet, gefunden „" + excerpt(after) + "“");
        } else if (as != std::string_view::npos) {
            id = trim(rest.substr(0, as));
            label = trim(rest.substr(as + 4));
        }
        if (id.empty()) return syntax_error(n, "Name des Teilnehmers erwartet");
        // The name may already be known from a message or an earlier declaration. Its entry is
        // then updated in place: the shape is set anew, while the label changes only when an alias
        // or label is given.
        std::size_t i = participant(id);
        // This reference holds only while nothing is added to d.participants, so no call to
        // participant may come between here and its last use.
        SeqParticipant& p = d.participants[i];
        p.shape = actor ? SeqShape::Actor : SeqShape::Box;
        if (!config.empty()) {
            p.shape = shape_of(json_field(config, "type"), p.shape);
            if (std::string alias = json_field(config, "alias"); !alias.empty()) p.label = decode_entities(alias);
        }
        if (!label.empty()) p.label = decode_entities(label);  // the alias after "as" wins
        // A participant first mentioned outside a box joins the box in which its declaration
        // stands; one that already has a box keeps it.
        if (p.box < 0) p.box = open_box;
        return i;
    }
};

}  // namespace

Result<SequenceDiagram> parse_sequence(const std::vector<SourceLine>& lines) {
    Parser ps;
    SequenceDiagram& d = ps.d;
    int depth = 0;
    // Participants named by create or destroy that wait for the next message, which gets the
    // matching flags and empties both lists.
    std::vector<std::size_t> pending_create, pending_destroy;
    for (std::size_t li = 1; li < lines.size(); ++li) {
        std::string_view t = lines[li].text;
        int n = lines[li].number;
        if (!t.empty() && t.back() == ';') t = trim(t.substr(0, t.size() - 1));
        if (t.empty()) continue;
        std::size_t sp = t.find_first_of(" \t");
        std::string_view kw = t.substr(0, sp);
        std::string_view rest = sp == std::string_view::npos ? std::string_view{} : trim(t.substr(sp));
        if (kw == "autonumber") {
            SeqItem it;
            it.kind = SeqItemKind::Autonumber;
            it.number = 1;
            if (rest == "off") {
                it.step = 0;
            } else if (!rest.empty()) {
                std::size_t s2 = rest.find_first_of(" \t");
                auto num = [](std::string_view v, double& out) {
                    v = trim(v);
                    auto [e, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
                    // The number must use up its whole text. "10 5" gives start 10 and step 5,
                    // while "10 5 3" fails because reading "5 3" stops at the blank.
                    return ec == std::errc() && e == v.data() + v.size() && std::isfinite(out) && std::abs(out) < 1e9;
                };
                if (!num(rest.substr(0, s2), it.number) ||
                    (s2 != std::string_view::npos && !num(rest.substr(s2), it.step)))
                    return syntax_error(n, "„autonumber [Beginn [Schritt]]“ erwartet");
            }
            d.items.push_back(it);
            continue;
        }
        if (kw == "title" || t.starts_with("title:")) {
            d.title = decode_entities(trim(t.substr(t.find_first_of(" :") + 1)));
            continue;
        }
        if (kw == "participant" || kw == "actor") {
            if (rest.empty()) return syntax_error(n, "Name nach „" + std::string(kw) + "“ erwartet");
            auto i = ps.declare(rest, kw == "actor", n);
            if (!i) return Error{i.error()};
            continue;
        }
        if (kw == "create") {
            std::size_t s2 = rest.find_first_of(" \t");
            std::string_view what = rest.substr(0, s2);
            if ((what != "participant" && what != "actor") || s2 == std::string_view::npos)
                return syntax_error(n, "„create participant Name“ oder „create actor Name“ erwartet");
            auto i = ps.declare(rest.substr(s2), what == "actor", n);
            if (!i) return Error{i.error()};
            d.participants[*i].created = true;
            pending_create.push_back(*i);
            continue;
        }
        if (kw == "destroy") {
            if (rest.empty()) return syntax_error(n, "Teilnehmer nach „destroy“ erwartet");
            std::size_t i = ps.participant(rest);
            d.participants[i].destroyed = true;
            pending_destroy.push_back(i);
            continue;
        }
        if (kw == "box") {
            // A box opens only at depth 0, which lets "end" tell boxes and blocks apart: any block
            // still open must have started inside the box and closes first.
            if (ps.open_box >= 0 || depth > 0) return syntax_error(n, "„box“ ist nur außerhalb anderer Blöcke erlaubt");
            SeqBox b;
            std::string_view label = rest;
            if (label.starts_with("transparent")) {
                label = trim(label.substr(11));
            } else if (std::size_t c = css_color_prefix(label);
                       c > 0 && (c == label.size() || label[c] == ' ' || label[c] == '\t')) {
                b.color = std::string(label.substr(0, c));
                label = trim(label.substr(c));
            }
            b.label = decode_entities(label);
            d.boxes.push_back(b);
            ps.open_box = static_cast<int>(d.boxes.size()) - 1;
            continue;
        }
        if (kw == "links" || kw == "link" || kw == "properties" || kw == "details") continue;  // menus: no links here
        if (kw == "activate" || kw == "deactivate") {
            if (rest.empty()) return syntax_error(n, "Teilnehmer nach „" + std::string(kw) + "“ erwartet");
            SeqItem it;
            it.kind = kw == "activate" ? SeqItemKind::Activate : SeqItemKind::Deactivate;
            it.from = it.to = ps.participant(rest);
            d.items.push_back(it);
            continue;
        }
        if (kw == "loop" || kw == "alt" || kw == "opt" || kw == "par" || kw == "critical" || kw == "break" ||
            kw == "rect" || kw == "par_over") {
            // Tested before the count goes up, so the 64th nested block still passes and the 65th
            // is refused.
            if (depth >= 64) return syntax_error(n, "zu tief verschachtelte Blöcke (höchstens 64)");
            SeqItem it;
            it.kind = SeqItemKind::BlockStart;
            it.block = kw == "par_over" ? "par" : std::string(kw);
            it.text = kw == "rect" ? std::string(trim(rest)) : message_text(rest);
            d.items.push_back(it);
            ++depth;
            continue;
        }
        if (kw == "else" || kw == "and" || kw == "option") {
            if (depth == 0) return syntax_error(n, "„" + std::string(kw) + "“ außerhalb eines Blocks");
            SeqItem it;
            it.kind = SeqItemKind::BlockElse;
            it.block = std::string(kw);
            it.text = message_text(rest);
            d.items.push_back(it);
            continue;
        }
        if (t == "end") {
            if (depth == 0 && ps.open_box >= 0) {
                ps.open_box = -1;
                continue;
            }
            if (depth == 0) return syntax_error(n, "„end“ ohne offenen Block");
            --depth;
            SeqItem it;
            it.kind = SeqItemKind::BlockEnd;
            d.items.push_back(it);
            continue;
        }
        if (kw == "Note" || kw == "note") {
            std::size_t colon = rest.find(':');
            if (colon == std::string_view::npos) return syntax_error(n, "„:“ und Text der Notiz erwartet");
            std::string_view where = trim(rest.substr(0, colon));
            SeqItem it;
            it.kind = SeqItemKind::Note;
            it.text = message_text(rest.substr(colon + 1));
            std::string_view who;
            if (where.starts_with("left of ")) {
                it.place = NotePlace::LeftOf;
                who = trim(where.substr(8));
            } else if (where.starts_with("right of ")) {
                it.place = NotePlace::RightOf;
                who = trim(where.substr(9));
            } else if (where.starts_with("over ")) {
                it.place = NotePlace::Over;
                who = trim(where.substr(5));
            } else {
                return syntax_error(n, "„left of“, „right of“ oder „over“ erwartet");
            }
            std::size_t comma = who.find(',');
            std::string_view first = trim(who.substr(0, comma));
            // Without a comma both ends are the same participant, so from and to are filled for
            // every note. "over A," leaves the second name empty and is refused below.
            std::string_view second = comma == std::string_view::npos ? first : trim(who.substr(comma + 1));
            if (first.empty() || second.empty()) return syntax_error(n, "Teilnehmer der Notiz erwartet");
            it.from = ps.participant(first);
            it.to = ps.participant(second);
            d.items.push_back(it);
            continue;
        }
        // A message: From ARROW [+|-]To: text, with "()" at either end for a central connection.
        std::size_t colon_at = t.find(':');
        // Only the part before the first colon is searched, so an arrow inside the message text is
        // not taken. Without a colon the whole statement is searched and the text stays empty.
        std::string_view head = t.substr(0, colon_at);
        std::size_t best = std::string_view::npos;
        const ArrowTok* tok = nullptr;
        // The search starts at 1 because the sender needs at least one character, and it stops at
        // the first position where a token fits. In "my-app->>B" the "-" at 2 starts no token, so
        // the one at 6 is taken, and there "->>" beats the shorter "->".
        for (std::size_t p = 1; p < head.size() && !tok; ++p) {
            char c = head[p];
            // Every spelling in kArrows begins with one of these four characters. A new spelling
            // with another first character needs that character here too, or it is never found.
            if (c != '-' && c != '<' && c != '/' && c != '\\') continue;
            for (const auto& a : kArrows)
                if (head.substr(p).starts_with(a.text) && (!tok || a.text.size() > tok->text.size())) tok = &a;
            if (tok) best = p;
        }
        if (!tok) return syntax_error(n, "Nachricht wie „A->>B: Text“ erwartet, gefunden „" + excerpt(t) + "“");
        std::string_view from = trim(head.substr(0, best));
        std::string_view to = trim(head.substr(best + tok->text.size()));
        SeqItem it;
        it.kind = SeqItemKind::Message;
        it.dotted = tok->dotted;
        it.head = tok->head;
        it.head_at_start = tok->at_start;
        it.both_ends = tok->both;
        if (from.ends_with("()")) {
            it.central_from = true;
            from = trim(from.substr(0, from.size() - 2));
        }
        // "()" may stand before or after the sign, so it is looked for twice: "A->>()+B" and
        // "A->>+()B" give the same item.
        if (to.starts_with("()")) {
            it.central_to = true;
            to = trim(to.substr(2));
        }
        if (!to.empty() && (to.front() == '+' || to.front() == '-')) {
            (to.front() == '+' ? it.activate_target : it.deactivate_source) = true;
            to = trim(to.substr(1));
        }
        if (to.starts_with("()")) {
            it.central_to = true;
            to = trim(to.substr(2));
        }
        // The check comes after the signs and "()" are stripped, so "A->>+" fails here, before a
        // participant with an empty id could be added.
        if (from.empty() || to.empty()) return syntax_error(n, "Absender und Empfänger der Nachricht erwartet");
        it.from = ps.participant(from);
        it.to = ps.participant(to);
        it.text = colon_at == std::string_view::npos ? std::string() : message_text(t.substr(colon_at + 1));
        // Only a message to the new participant counts as creating it. A destroyed one may be at
        // either end, and a message to itself sets both flags. The lists are emptied even when
        // nothing matched.
        for (std::size_t c : pending_create)
            if (c == it.to) it.creates = true;
        pending_create.clear();
        for (std::size_t x : pending_destroy) {
            if (x == it.from) it.destroys_from = true;
            if (x == it.to) it.destroys_to = true;
        }
        pending_destroy.clear();
        d.items.push_back(it);
    }
    // A block can be open only if a statement line was read, so lines.back() exists here.
    if (depth != 0) return syntax_error(lines.back().number, "„end“ erwartet");
    return d;
}

}  // namespace qv
