/*
 * Parses flowchart text into a Flowchart of nodes, edges, subgraphs and their styles. Lines are
 * first stripped of comments and joined where a quote or an @{ block stays open, then split at
 * semicolons; keyword statements are handled directly and the rest go to a recursive descent
 * parser that adds nodes and edges through the shared ParseState. Two things wait until the last
 * statement is read, since a name may be used before its declaration: ids that name a subgraph are
 * turned into subgraph ends, and then styles are resolved. The first error ends the parse and no
 * partial chart is returned.
 */
#include <algorithm>
#include <cctype>
#include <optional>
#include <unordered_map>

#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/source_text.hpp"
#include "store/text.hpp"

namespace qv {

// Replaces #name; and #number; in a label, as in #quot; for a quote or #9829; for a heart (decimal
// code point 9829). Names are case-sensitive: #larr; and #lArr; are different arrows. Whatever
// isn't recognised stays in the text as written, including its # and semicolon.
std::string decode_entities(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#') {
            std::size_t semi = s.find(';', i);
            // At most 7 characters between # and the semicolon, which also keeps std::stoul below
            // from overflowing: 9999999 is the largest number it can see.
            if (semi != std::string_view::npos && semi - i <= 8) {
                std::string_view name = s.substr(i + 1, semi - i - 1);
                std::string rep;
                // HTML's character names, the common ones
                static const std::pair<std::string_view, std::string_view> names[] = {
                    {"quot", "\""},     {"amp", "&"},        {"lt", "<"},         {"gt", ">"},
                    {"nbsp", "\u00a0"}, {"infin", "∞"},      {"hearts", "♥"},     {"spades", "♠"},
                    {"clubs", "♣"},     {"diams", "♦"},      {"copy", "©"},       {"reg", "®"},
                    {"trade", "™"},     {"deg", "°"},        {"euro", "€"},       {"pound", "£"},
                    {"yen", "¥"},       {"cent", "¢"},       {"sect", "§"},       {"para", "¶"},
                    {"middot", "·"},    {"bull", "•"},       {"hellip", "…"},     {"ndash", "–"},
                    {"mdash", "—"},     {"laquo", "«"},      {"raquo", "»"},      {"lsquo", "‘"},
                    {"rsquo", "’"},     {"ldquo", "“"},      {"rdquo", "”"},      {"bdquo", "„"},
                    {"larr", "←"},      {"rarr", "→"},       {"uarr", "↑"},       {"darr", "↓"},
                    {"harr", "↔"},      {"rArr", "⇒"},       {"lArr", "⇐"},       {"hArr", "⇔"},
                    {"times", "×"},     {"divide", "÷"},     {"plusmn", "±"},     {"minus", "−"},
                    {"ne", "≠"},        {"le", "≤"},         {"ge", "≥"},         {"asymp", "≈"},
                    {"sum", "∑"},       {"radic", "√"},      {"micro", "µ"},      {"alpha", "α"},
                    {"beta", "β"},      {"gamma", "γ"},      {"delta", "δ"},      {"pi", "π"},
                    {"sigma", "σ"},     {"lambda", "λ"},     {"mu", "μ"},         {"omega", "ω"},
                    {"Delta", "Δ"},     {"Omega", "Ω"},      {"auml", "ä"},       {"ouml", "ö"},
                    {"uuml", "ü"},      {"Auml", "Ä"},       {"Ouml", "Ö"},       {"Uuml", "Ü"},
                    {"szlig", "ß"},     {"frac12", "½"},     {"frac14", "¼"},     {"frac34", "¾"},
                    {"sup2", "²"},      {"sup3", "³"},       {"check", "✓"},      {"star", "☆"},
                };
                for (const auto& [n, r] : names)
                    if (name == n) rep = r;
                if (!rep.empty()) {
                } else if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                    unsigned long cp = std::stoul(std::string(name));
                    // Zero, the surrogates D800 to DFFF and values from 0x110000 up leave rep
                    // empty, so such a reference falls through and is copied as plain text.
                    if (cp > 0 && cp < 0x110000 && !(cp >= 0xD800 && cp <= 0xDFFF)) append_utf8(rep, static_cast<char32_t>(cp));
                }
                if (!rep.empty()) {
                    out += rep;
                    i = semi;
                    continue;
                }
            }
        }
        out += s[i];
    }
    return out;
}

// Builds one entry per statement line: comments cut, blank lines dropped, ends trimmed. A line
// that leaves a quote or @{ block open takes the next one in, joined by \n and under the number
// and indent of the first line, so errors point at where the statement began. For example A["one
// followed by two"] on the next line becomes a single entry with a line break inside the label.
std::vector<SourceLine> joined_statement_lines(const std::vector<SourceLine>& lines) {
    std::vector<SourceLine> out;
    // These carry over from line to line, unlike depth, which starts at 0 on each line so that an
    // unclosed bracket affects comment detection on its own line only.
    bool quote = false, open = false;
    int braces = 0;  // open "@{" blocks
    for (const auto& l : lines) {
        std::string text;
        int depth = 0;
        const std::string& t = l.text;
        for (std::size_t i = 0; i < t.size(); ++i) {
            char c = t[i];
            if (c == '"') quote = !quote;
            if (!quote) {
                if (c == '[' || c == '(' || c == '{') ++depth;
                // The guard matters for A>text], whose ] has no counted opener: without it depth
                // would go to -1 and a comment after it would no longer be seen.
                if ((c == ']' || c == ')' || c == '}') && depth > 0) --depth;
                if (c == '@' && i + 1 < t.size() && t[i + 1] == '{') ++braces;
                else if (c == '}' && braces > 0) --braces;
                // %% inside brackets, quotes or an @{ block is label text. Stopping here also
                // keeps quotes and braces inside the comment from changing the state carried to
                // the next line.
                if (c == '%' && i + 1 < t.size() && t[i + 1] == '%' && depth == 0 && braces == 0) break;
            }
            text += c;
        }
        std::string_view kept = trim(text);
        if (open) {
            out.back().text += "\n";
            out.back().text += kept;
        } else if (!kept.empty()) {
            out.push_back({l.number, std::string(kept), l.indent});
        } else {
            continue;
        }
        open = quote || braces > 0;  // the statement runs on into the next line
    }
    return out;
}

// Cuts at the first %% outside double quotes, also within brackets, unlike the joining above. The
// result is a view into s, valid only while its text lives.
std::string_view without_comment(std::string_view s) {
    bool quote = false;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (s[i] == '"') quote = !quote;
        if (!quote && s[i] == '%' && s[i + 1] == '%') return trim(s.substr(0, i));
    }
    return trim(s);
}

// Maps the value of shape: in an @{ } block to a shape, ignoring case and outer spaces; many names
// share one shape. An unknown name gives nullopt, which attributes() turns into a syntax error.
std::optional<NodeShape> shape_named(std::string_view name) {
    struct Named {
        std::string_view name;
        NodeShape shape;
    };
    static const Named names[] = {
        {"rect", NodeShape::Rect}, {"proc", NodeShape::Rect}, {"process", NodeShape::Rect},
        {"rectangle", NodeShape::Rect}, {"rounded", NodeShape::Round}, {"event", NodeShape::Round},
        {"stadium", NodeShape::Stadium}, {"pill", NodeShape::Stadium}, {"terminal", NodeShape::Stadium},
        {"subproc", NodeShape::Subroutine}, {"fr-rect", NodeShape::Subroutine}, {"subprocess", NodeShape::Subroutine},
        {"subroutine", NodeShape::Subroutine}, {"framed-rectangle", NodeShape::Subroutine},
        {"cyl", NodeShape::Cylinder}, {"cylinder", NodeShape::Cylinder}, {"database", NodeShape::Cylinder},
        {"db", NodeShape::Cylinder}, {"circle", NodeShape::Circle}, {"circ", NodeShape::Circle},
        {"odd", NodeShape::Asymmetric}, {"diam", NodeShape::Diamond}, {"diamond", NodeShape::Diamond},
        {"decision", NodeShape::Diamond}, {"question", NodeShape::Diamond}, {"hex", NodeShape::Hexagon},
        {"hexagon", NodeShape::Hexagon}, {"prepare", NodeShape::Hexagon}, {"lean-r", NodeShape::Parallelogram},
        {"lean-right", NodeShape::Parallelogram}, {"in-out", NodeShape::Parallelogram},
        {"lean-l", NodeShape::ParallelogramAlt}, {"lean-left", NodeShape::ParallelogramAlt},
        {"out-in", NodeShape::ParallelogramAlt}, {"trap-b", NodeShape::Trapezoid}, {"trapezoid", NodeShape::Trapezoid},
        {"priority", NodeShape::Trapezoid}, {"trapezoid-bottom", NodeShape::Trapezoid},
        {"trap-t", NodeShape::TrapezoidAlt}, {"inv-trapezoid", NodeShape::TrapezoidAlt},
        {"manual", NodeShape::TrapezoidAlt}, {"trapezoid-top", NodeShape::TrapezoidAlt},
        {"dbl-circ", NodeShape::DoubleCircle}, {"double-circle", NodeShape::DoubleCircle}, {"text", NodeShape::Text},
        {"notch-rect", NodeShape::NotchedRect}, {"card", NodeShape::NotchedRect},
        {"notched-rectangle", NodeShape::NotchedRect}, {"lin-rect", NodeShape::LinedRect},
        {"lin-proc", NodeShape::LinedRect}, {"lined-rectangle", NodeShape::LinedRect},
        {"lined-process", NodeShape::LinedRect}, {"shaded-process", NodeShape::LinedRect},
        {"sm-circ", NodeShape::SmallCircle}, {"small-circle", NodeShape::SmallCircle}, {"start", NodeShape::SmallCircle},
        {"fr-circ", NodeShape::FramedCircle}, {"framed-circle", NodeShape::FramedCircle}, {"stop", NodeShape::FramedCircle},
        {"fork", NodeShape::ForkBar}, {"join", NodeShape::ForkBar}, {"hourglass", NodeShape::Hourglass},
        {"collate", NodeShape::Hourglass}, {"brace", NodeShape::BraceLeft}, {"brace-l", NodeShape::BraceLeft},
        {"comment", NodeShape::BraceLeft}, {"brace-r", NodeShape::BraceRight}, {"braces", NodeShape::Braces},
        {"bolt", NodeShape::Bolt}, {"com-link", NodeShape::Bolt}, {"lightning-bolt", NodeShape::Bolt},
        {"doc", NodeShape::Document}, {"document", NodeShape::Document}, {"delay", NodeShape::Delay},
        {"half-rounded-rectangle", NodeShape::Delay}, {"h-cyl", NodeShape::HorizontalCylinder},
        {"das", NodeShape::HorizontalCylinder}, {"horizontal-cylinder", NodeShape::HorizontalCylinder},
        {"lin-cyl", NodeShape::LinedCylinder}, {"disk", NodeShape::LinedCylinder},
        {"lined-cylinder", NodeShape::LinedCylinder}, {"curv-trap", NodeShape::CurvedTrapezoid},
        {"curved-trapezoid", NodeShape::CurvedTrapezoid}, {"display", NodeShape::CurvedTrapezoid},
        {"div-rect", NodeShape::DividedRect}, {"div-proc", NodeShape::DividedRect},
        {"divided-rectangle", NodeShape::DividedRect}, {"divided-process", NodeShape::DividedRect},
        {"tri", NodeShape::Triangle}, {"extract", NodeShape::Triangle}, {"triangle", NodeShape::Triangle},
        {"win-pane", NodeShape::WindowPane}, {"internal-storage", NodeShape::WindowPane},
        {"window-pane", NodeShape::WindowPane}, {"f-circ", NodeShape::FilledCircle},
        {"filled-circle", NodeShape::FilledCircle}, {"junction", NodeShape::FilledCircle},
        {"lin-doc", NodeShape::LinedDocument}, {"lined-document", NodeShape::LinedDocument},
        {"notch-pent", NodeShape::NotchedPentagon}, {"loop-limit", NodeShape::NotchedPentagon},
        {"notched-pentagon", NodeShape::NotchedPentagon}, {"flip-tri", NodeShape::FlippedTriangle},
        {"flipped-triangle", NodeShape::FlippedTriangle}, {"manual-file", NodeShape::FlippedTriangle},
        {"sl-rect", NodeShape::SlopedRect}, {"manual-input", NodeShape::SlopedRect},
        {"sloped-rectangle", NodeShape::SlopedRect}, {"docs", NodeShape::Documents},
        {"documents", NodeShape::Documents}, {"st-doc", NodeShape::Documents},
        {"stacked-document", NodeShape::Documents}, {"st-rect", NodeShape::Processes},
        {"processes", NodeShape::Processes}, {"procs", NodeShape::Processes},
        {"stacked-rectangle", NodeShape::Processes}, {"flag", NodeShape::Flag}, {"paper-tape", NodeShape::Flag},
        {"bow-rect", NodeShape::BowRect}, {"stored-data", NodeShape::BowRect},
        {"bow-tie-rectangle", NodeShape::BowRect}, {"cross-circ", NodeShape::CrossedCircle},
        {"summary", NodeShape::CrossedCircle}, {"crossed-circle", NodeShape::CrossedCircle},
        {"tag-doc", NodeShape::TaggedDocument}, {"tagged-document", NodeShape::TaggedDocument},
        {"tag-rect", NodeShape::TaggedRect}, {"tag-proc", NodeShape::TaggedRect},
        {"tagged-rectangle", NodeShape::TaggedRect}, {"tagged-process", NodeShape::TaggedRect},
        {"datastore", NodeShape::Datastore}, {"data-store", NodeShape::Datastore},
    };
    std::string low = ascii_lower(trim(name));
    for (const auto& n : names)
        if (n.name == low) return n.shape;
    return std::nullopt;
}

namespace {

// Bytes from 0x80 up count, so ids may hold UTF-8 letters such as ä without decoding. The unsigned
// parameter is needed: std::isalnum is undefined for negative char values.
bool id_char(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

// One bracket pair. alt_close is a second way to end the same opener and selects alt_shape: [/x/]
// is a Parallelogram, [/x\] a Trapezoid. An empty alt_close means there is no second way.
struct Shape {
    std::string_view open, close, alt_close;
    NodeShape shape, alt_shape;
};

// Order matters, since node() takes the first opener that fits: ((( before (( before (, and the
// two-character openers with [ before the plain [. With ( first, A((x)) would be read as a round
// node labelled (x.
const Shape shapes[] = {
    {"(((", ")))", {}, NodeShape::DoubleCircle, NodeShape::DoubleCircle},
    {"((", "))", {}, NodeShape::Circle, NodeShape::Circle},
    {"([", "])", {}, NodeShape::Stadium, NodeShape::Stadium},
    {"[[", "]]", {}, NodeShape::Subroutine, NodeShape::Subroutine},
    {"[(", ")]", {}, NodeShape::Cylinder, NodeShape::Cylinder},
    {"{{", "}}", {}, NodeShape::Hexagon, NodeShape::Hexagon},
    {"[/", "/]", "\\]", NodeShape::Parallelogram, NodeShape::Trapezoid},
    {"[\\", "\\]", "/]", NodeShape::ParallelogramAlt, NodeShape::TrapezoidAlt},
    {"[", "]", {}, NodeShape::Rect, NodeShape::Rect},
    {"(", ")", {}, NodeShape::Round, NodeShape::Round},
    {"{", "}", {}, NodeShape::Diamond, NodeShape::Diamond},
    {">", "]", {}, NodeShape::Asymmetric, NodeShape::Asymmetric},
};

// Font Awesome icons ("fa:fa-camera") stand in the text as a placeholder
// sign: the icon font is not part of the app.
std::string icon_placeholders(std::string_view s) {
    static const std::string_view prefixes[] = {"fab:", "fas:", "far:", "fal:", "fad:", "fak:", "fa:"};
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        bool at_word = i == 0 || !id_char(static_cast<unsigned char>(s[i - 1]));
        bool done = false;
        if (at_word && s[i] == 'f')
            for (auto p : prefixes) {
                // The order of the two tests keeps substr in range: the second runs only if the
                // prefix is there, so i + p.size() can't pass the end, where substr would throw.
                if (!s.substr(i).starts_with(p) || !s.substr(i + p.size()).starts_with("fa-")) continue;
                std::size_t k = i + p.size() + 3;
                while (k < s.size() && (id_char(static_cast<unsigned char>(s[k])) || s[k] == '-')) ++k;
                out += "\u2B1A";  // ⬚
                i = k;
                done = true;
                break;
            }
        if (!done) out += s[i++];
    }
    return out;
}

// A label as written: quotes taken off, a Markdown string keeps its backticks.
std::string clean_label(std::string_view raw) {
    std::string_view t = trim(raw);
    // The quotes go before entities are decoded, so a #quot; at the edge of the text stays as a
    // visible quote.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    return icon_placeholders(decode_entities(t));
}

// The (key, value) pairs of "{ shape: rect, label: "Text" }" (without the braces).
std::vector<std::pair<std::string, std::string>> attribute_pairs(std::string_view s) {
    // Items end at a comma or line break outside double quotes, so shape: rect, label: "A, B"
    // gives two pairs, the second with the value A, B. Keys are lower-cased; the first colon
    // splits, so later ones belong to the value. Items without a colon are dropped.
    std::vector<std::pair<std::string, std::string>> out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t start = i;
        bool quote = false;
        while (i < s.size() && (quote || (s[i] != ',' && s[i] != '\n'))) {
            if (s[i] == '"') quote = !quote;
            ++i;
        }
        std::string_view item = trim(s.substr(start, i - start));
        ++i;
        std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view value = trim(item.substr(colon + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        out.emplace_back(ascii_lower(trim(item.substr(0, colon))), std::string(value));
    }
    return out;
}

// Reads the number at the start of v, so 60px gives 60. No number, NaN, zero, a negative or one
// above kMaxLayoutSize gives the fallback.
double attribute_number(const std::string& v, double fallback) {
    char* end = nullptr;
    double d = std::strtod(v.c_str(), &end);
    return end != v.c_str() && d > 0 && d <= kMaxLayoutSize ? d : fallback;
}

struct EdgeTok {
    LineStyle line = LineStyle::Solid;
    ArrowEnd start = ArrowEnd::None, end = ArrowEnd::None;
    int length = 1;
    std::string label, id;
};

// State shared by the parsers of all statements, so an id means the same node across lines. The
// values are indexes into fc.nodes and fc.edges. Node indexes go stale once
// subgraphs_as_edge_ends() removes nodes, so node_ids must not be used after it.
struct ParseState {
    Flowchart& fc;
    std::unordered_map<std::string, std::size_t> node_ids;
    std::unordered_map<std::string, std::size_t> edge_ids;
};

// Parses one statement of the form group, link, group, link and so on, where a group is nodes
// joined by &. p_ is the read position in s_ and only moves forward: each reader starts there and
// leaves it behind what it took. s_ is a view, so the statement's text must outlive the parser.
class ChainParser {
public:
    ChainParser(std::string_view s, int line, ParseState& st, int subgraph)
        : s_(s), line_(line), st_(st), fc_(st.fc), subgraph_(subgraph) {}

    // A & B --> C makes two edges, A to C and B to C; A --> B --> C makes A to B and B to C, since
    // each right group becomes the next left one. A single group with no link just declares its
    // nodes.
    Status run() {
        std::vector<std::size_t> prev;
        auto group = node_group();
        if (!group) return Error{group.error()};
        prev = *group;
        skip();
        while (p_ < s_.size()) {
            auto edge = edge_token();
            if (!edge) return Error{edge.error()};
            skip();
            auto next = node_group();
            if (!next) return Error{next.error()};
            if (fc_.edges.size() + prev.size() * next->size() > kMaxLayoutEdges)
                return syntax_error(line_, "zu viele Verbindungen (höchstens " + std::to_string(kMaxLayoutEdges) + ")");
            for (auto a : prev)
                for (auto b : *next) {
                    FlowEdge e;
                    e.from = a;
                    e.to = b;
                    e.label = edge->label;
                    e.line = edge->line;
                    e.start = edge->start;
                    e.end = edge->end;
                    e.length = edge->length;
                    // An edge id belongs to one edge: the first pair of a group link takes it, and
                    // the other pairs, or a later link with the same id, stay without.
                    if (!edge->id.empty() && !st_.edge_ids.contains(edge->id)) {
                        e.id = edge->id;
                        st_.edge_ids[e.id] = fc_.edges.size();
                    }
                    fc_.edges.push_back(e);
                }
            prev = *next;
            skip();
        }
        return ok_status();
    }

private:
    std::string_view s_;
    std::size_t p_ = 0;
    int line_;
    ParseState& st_;
    Flowchart& fc_;
    int subgraph_;

    void skip() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t' || s_[p_] == '\n')) ++p_;
    }
    // Reads past the end as \0, which matches none of the tested characters, so lookahead needs no
    // bounds check.
    char at(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
    // Builds the error at the current p_, quoting up to 12 characters from there, so callers leave
    // p_ at the spot to be shown.
    Error fail(std::string_view what) const {
        std::string found = p_ < s_.size() ? "„" + take_chars(s_.substr(p_), 12) + "“" : std::string("Zeilenende");
        return syntax_error(line_, std::string(what) + ", gefunden " + found);
    }

    Result<std::vector<std::size_t>> node_group() {
        std::vector<std::size_t> out;
        while (true) {
            skip();
            auto n = node();
            if (!n) return Error{n.error()};
            out.push_back(*n);
            skip();
            if (at(p_) == '&') {
                ++p_;
                continue;
            }
            return out;
        }
    }

    // Finds or creates the node. A known node without a subgraph joins the current one, so A --> B
    // followed by A inside a subgraph moves A in; once it has a subgraph, later mentions elsewhere
    // don't move it. Returns an index, as a reference would dangle when fc_.nodes grows.
    Result<std::size_t> node_index(const std::string& id) {
        if (auto it = st_.node_ids.find(id); it != st_.node_ids.end()) {
            FlowNode& n = fc_.nodes[it->second];
            if (subgraph_ >= 0 && n.subgraph < 0) n.subgraph = subgraph_;
            return it->second;
        }
        if (fc_.nodes.size() >= kMaxLayoutNodes)
            return syntax_error(line_, "zu viele Knoten (höchstens " + std::to_string(kMaxLayoutNodes) + ")");
        FlowNode n;
        n.id = id;
        n.label = id;
        n.subgraph = subgraph_;
        fc_.nodes.push_back(n);
        st_.node_ids[id] = fc_.nodes.size() - 1;
        return fc_.nodes.size() - 1;
    }

    // "@{ shape: …, label: … }" after a node id
    Status attributes(FlowNode& n) {
        // p_ stands on the @, so open is the brace. The search for } skips quoted text, and p_
        // moves only after it is found, so the error quotes the block from its @.
        std::size_t open = p_ + 1;
        std::size_t k = open + 1;
        bool quote = false;
        while (k < s_.size() && (quote || s_[k] != '}')) {
            if (s_[k] == '"') quote = !quote;
            ++k;
        }
        if (k >= s_.size()) return fail("schließendes „}“ erwartet");
        auto pairs = attribute_pairs(s_.substr(open + 1, k - open - 1));
        p_ = k + 1;
        bool labelled = false;
        for (const auto& [key, value] : pairs) {
            if (key == "shape") {
                auto shape = shape_named(value);
                if (!shape) return syntax_error(line_, "unbekannte Knotenform „" + take_chars(value, 30) + "“");
                n.shape = *shape;
            } else if (key == "label") {
                n.label = clean_label(value);
                labelled = true;
            } else if (key == "icon") {
                n.shape = NodeShape::Icon;
            } else if (key == "img") {
                n.shape = NodeShape::Image;  // the address is never kept: nothing outside the note is shown
            } else if (key == "form") {
                n.form = ascii_lower(value);
            } else if (key == "pos") {
                n.label_above = value == "t";
            } else if (key == "w") {
                n.picture_w = attribute_number(value, 0);
            } else if (key == "h") {
                n.picture_h = attribute_number(value, 0);
            }
        }
        // Without this an icon or image with no label would show its id, which node_index() set as
        // the default text.
        if (!labelled && (n.shape == NodeShape::Icon || n.shape == NodeShape::Image)) n.label.clear();
        return ok_status();
    }

    // Reads an id and then, each optional and in this order, an @{ } block, a bracketed label and
    // one :::class. A bare id changes neither label nor shape, so A[Start] keeps both when A
    // appears again in a later link. Where both forms are given, the bracket overrides the block's
    // label and shape.
    Result<std::size_t> node() {
        std::size_t start = p_;
        while (p_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[p_]);
            if (id_char(c)) {
                ++p_;
                continue;
            }
            // A dash or dot is part of the id only between id characters: a-b is one id, while in
            // A-->B the dash after A is followed by another dash and starts the link.
            if ((c == '-' || c == '.') && p_ > start && id_char(static_cast<unsigned char>(at(p_ + 1)))) {
                ++p_;
                continue;
            }
            break;
        }
        if (p_ == start) return fail("Knoten-ID erwartet");
        std::string id(s_.substr(start, p_ - start));
        auto found = node_index(id);
        if (!found) return Error{found.error()};
        std::size_t idx = *found;
        if (at(p_) == '@' && at(p_ + 1) == '{') {
            if (Status s = attributes(fc_.nodes[idx]); !s) return Error{s.error()};
        }
        for (const auto& sh : shapes) {
            if (s_.substr(p_).starts_with(sh.open)) {
                p_ += sh.open.size();
                std::string label;
                NodeShape shape = sh.shape;
                skip();
                if (at(p_) == '"') {
                    // In quotes the label may hold the closing bracket itself, as in A["x]y"]; the
                    // bracket is looked for only behind the second quote.
                    std::size_t q = s_.find('"', p_ + 1);
                    if (q == std::string_view::npos) return fail("schließendes „\"“ erwartet");
                    // The quotes stay on so that clean_label() trims outside them and spaces
                    // inside survive.
                    label = std::string(s_.substr(p_, q - p_ + 1));
                    p_ = q + 1;
                    skip();
                    if (s_.substr(p_).starts_with(sh.close)) p_ += sh.close.size();
                    else if (!sh.alt_close.empty() && s_.substr(p_).starts_with(sh.alt_close)) {
                        p_ += sh.alt_close.size();
                        shape = sh.alt_shape;
                    } else
                        return fail("„" + std::string(sh.close) + "“ erwartet");
                } else {
                    // Unquoted text runs to the nearest closer. npos is the largest size_t, so a
                    // closer that isn't found loses the comparison q2 < q: for [/x\] alone, q is
                    // npos and the alternative wins.
                    std::size_t q = s_.find(sh.close, p_);
                    std::size_t q2 = sh.alt_close.empty() ? std::string_view::npos : s_.find(sh.alt_close, p_);
                    if (q == std::string_view::npos && q2 == std::string_view::npos)
                        return fail("„" + std::string(sh.close) + "“ erwartet");
                    if (q2 < q) {
                        q = q2;
                        shape = sh.alt_shape;
                        label = std::string(s_.substr(p_, q - p_));
                        p_ = q + sh.alt_close.size();
                    } else {
                        label = std::string(s_.substr(p_, q - p_));
                        p_ = q + sh.close.size();
                    }
                }
                fc_.nodes[idx].label = clean_label(label);
                fc_.nodes[idx].shape = shape;
                break;
            }
        }
        if (s_.substr(p_).starts_with(":::")) {
            p_ += 3;
            std::size_t cs = p_;
            while (p_ < s_.size() && (id_char(static_cast<unsigned char>(s_[p_])) || s_[p_] == '-')) ++p_;
            if (p_ == cs) return fail("Klassenname erwartet");
            fc_.nodes[idx].classes.emplace_back(s_.substr(cs, p_ - cs));
        }
        return idx;
    }

    static bool line_char(char c) { return c == '-' || c == '=' || c == '.'; }

    // Reads a run of link characters and an end mark at p_.
    void link_core(EdgeTok& t, std::size_t& count) {
        std::size_t cs = p_;
        while (p_ < s_.size() && line_char(s_[p_])) ++p_;
        std::string_view core = s_.substr(cs, p_ - cs);
        count = core.size();
        if (core.find('=') != std::string_view::npos) t.line = LineStyle::Thick;
        else if (core.find('.') != std::string_view::npos) t.line = LineStyle::Dotted;
        char c = at(p_);
        if (c == '>') {
            t.end = ArrowEnd::Arrow;
            ++p_;
        } else if ((c == 'o' || c == 'x') && !id_char(static_cast<unsigned char>(at(p_ + 1)))) {
            // o or x is an end mark only when no id character follows: A--o B ends in a circle,
            // while A---oB links to a node named oB.
            t.end = c == 'o' ? ArrowEnd::Circle : ArrowEnd::Cross;
            ++p_;
        }
        // Length from the run: --> has 2 characters and a mark, so extra is 0 and length 1; --->
        // gives 2. Without a mark the minimum is one character more, so --- is 1 and ---- is 2.
        // Dotted links count dots instead: -.-> is 1, -..-> is 2. The clamp also lifts the -1 of a
        // bare -- to 0 and caps extra at kMaxEdgeLength.
        int extra = static_cast<int>(count) - (t.end == ArrowEnd::None ? 3 : 2);
        if (t.line == LineStyle::Dotted) extra = static_cast<int>(std::count(core.begin(), core.end(), '.')) - 1;
        t.length = 1 + std::clamp(extra, 0, kMaxEdgeLength);
    }

    // Tells the edge id in e1@--> from other uses of @: what follows must be able to begin a link,
    // so the brace of @{ isn't accepted.
    static bool link_start(char c, char next) {
        return line_char(c) || (c == '<' && line_char(next)) || c == '~' ||
               ((c == 'o' || c == 'x') && (next == '-' || next == '='));
    }

    Result<EdgeTok> edge_token() {
        EdgeTok t;
        // "e1@-->": the edge's id
        {
            std::size_t k = p_;
            while (k < s_.size() && (id_char(static_cast<unsigned char>(s_[k])) || s_[k] == '-')) ++k;
            if (k > p_ && at(k) == '@' && link_start(at(k + 1), at(k + 2))) {
                t.id = std::string(s_.substr(p_, k - p_));
                p_ = k + 1;
            }
        }
        char c = at(p_);
        // An invisible link is three or more tildes; it returns at once, with no marks, no label
        // and length 1.
        if (c == '~' && s_.substr(p_).starts_with("~~~")) {
            while (at(p_) == '~') ++p_;
            t.line = LineStyle::Invisible;
            return t;
        }
        if (c == '<' && line_char(at(p_ + 1))) {
            t.start = ArrowEnd::Arrow;
            ++p_;
        } else if ((c == 'o' || c == 'x') && (at(p_ + 1) == '-' || at(p_ + 1) == '=')) {
            t.start = c == 'o' ? ArrowEnd::Circle : ArrowEnd::Cross;
            ++p_;
        }
        if (!line_char(at(p_))) return fail("Verbindung wie „-->“ erwartet");
        std::size_t cs = p_;
        std::size_t count = 0;
        link_core(t, count);
        std::string_view core = s_.substr(cs, count);
        if (count < 2) return fail("Verbindung wie „-->“ erwartet");
        // "-- text -->", also without spaces ("--Ja-->")
        bool text_form = t.end == ArrowEnd::None && (core == "--" || core == "==" || core == "-.") &&
                         p_ < s_.size() && at(p_) != '|';
        if (text_form) {
            // A dotted link closes with its dot first, as in -. text .->; -- and == close with the
            // same two characters they open with.
            std::string_view closer = core == "-." ? ".-" : core;
            std::size_t q = s_.find(closer, p_);
            if (core == "--") {
                // the label ends where the closing link begins
                while (q != std::string_view::npos && q > 0 && s_[q - 1] == '-') q = s_.find(closer, q + 1);
            }
            if (q == std::string_view::npos) return fail("Ende der Verbindung (z. B. „-->“) erwartet");
            t.label = clean_label(s_.substr(p_, q - p_));
            p_ = q;
            EdgeTok close;
            std::size_t n2 = 0;
            link_core(close, n2);
            // The closing half gives end mark and length, the opening half keeps start mark and
            // line style: -- text ---> has length 2.
            t.end = close.end;
            t.length = close.length;
        }
        skip();
        if (at(p_) == '|') {
            std::size_t q = s_.find('|', p_ + 1);
            if (q == std::string_view::npos) return fail("schließendes „|“ erwartet");
            t.label = clean_label(s_.substr(p_ + 1, q - p_ - 1));
            p_ = q + 1;
        }
        return t;
    }
};

// Splits at semicolons outside quotes and brackets, so the one in A[a #lt; b] stays with its
// entity. The result has at least one element, possibly empty, which is why parse_flowchart() may
// read statements[0] unchecked.
std::vector<std::string> split_statements(std::string_view line) {
    std::vector<std::string> out;
    std::string cur;
    bool quote = false;
    int depth = 0;
    for (char c : line) {
        if (c == '"') quote = !quote;
        if (!quote) {
            if (c == '[' || c == '(' || c == '{') ++depth;
            if ((c == ']' || c == ')' || c == '}') && depth > 0) --depth;
            if (c == ';' && depth == 0) {
                out.push_back(cur);
                cur.clear();
                continue;
            }
        }
        cur += c;
    }
    out.push_back(cur);
    return out;
}

std::optional<RankDir> direction(std::string_view d) {
    if (d == "TB" || d == "TD") return RankDir::TB;
    if (d == "BT") return RankDir::BT;
    if (d == "LR") return RankDir::LR;
    if (d == "RL") return RankDir::RL;
    return std::nullopt;
}

// "subgraph id [Titel]", "subgraph id["Titel"]", "subgraph "Titel"", "subgraph Titel mit Leerzeichen"
FlowSubgraph subgraph_head(std::string_view r, std::size_t count) {
    // count is the number of subgraphs so far and numbers the unnamed ones: the first subgraph, if
    // bare, gets the id subGraph0. one [First] gives id one and title First; a quoted "First"
    // gives both. Without brackets the whole text is the id too, spaces included.
    FlowSubgraph sg;
    if (r.empty()) {
        sg.id = "subGraph" + std::to_string(count);
    } else if (r.front() == '"') {
        sg.title = clean_label(r);
        sg.id = sg.title;
    } else {
        std::size_t br = r.find('[');
        if (br != std::string_view::npos && r.back() == ']') {
            sg.id = std::string(trim(r.substr(0, br)));
            sg.title = clean_label(r.substr(br + 1, r.size() - br - 2));
        } else {
            sg.id = std::string(r);
            sg.title = clean_label(r);
        }
    }
    if (sg.title.empty()) sg.title = sg.id;
    return sg;
}

// Ids that name a subgraph stand for the subgraph, not for a node of their
// own: edges at such an id end at the subgraph's frame.
void subgraphs_as_edge_ends(Flowchart& fc) {
    // Runs after the last statement, since an edge may name a subgraph that is only opened further
    // down. emplace keeps the first subgraph if an id is repeated.
    std::unordered_map<std::string, int> sub_ids;
    for (std::size_t i = 0; i < fc.subgraphs.size(); ++i) sub_ids.emplace(fc.subgraphs[i].id, static_cast<int>(i));
    std::vector<int> as_sub(fc.nodes.size(), -1);
    bool any = false;
    for (std::size_t i = 0; i < fc.nodes.size(); ++i)
        if (auto it = sub_ids.find(fc.nodes[i].id); it != sub_ids.end()) {
            as_sub[i] = it->second;
            any = true;
        }
    if (!any) return;
    // Removing nodes shifts the rest, so new_index counts the kept nodes before each old one. With
    // A, S, B and S a subgraph it is 0, 1, 1: B moves from 2 to 1, and the entry of S itself is
    // never used.
    std::vector<std::size_t> new_index(fc.nodes.size(), 0);
    std::vector<FlowNode> kept;
    for (std::size_t i = 0; i < fc.nodes.size(); ++i) {
        new_index[i] = kept.size();
        if (as_sub[i] < 0) kept.push_back(std::move(fc.nodes[i]));
    }
    for (auto& e : fc.edges) {
        // Both lookups use the old indexes and so must come before from and to are overwritten. An
        // end at a subgraph gets SIZE_MAX, an index that must not be used; from_subgraph or
        // to_subgraph holds the target then.
        if (as_sub[e.from] >= 0) e.from_subgraph = as_sub[e.from];
        if (as_sub[e.to] >= 0) e.to_subgraph = as_sub[e.to];
        e.from = e.from_subgraph >= 0 ? SIZE_MAX : new_index[e.from];
        e.to = e.to_subgraph >= 0 ? SIZE_MAX : new_index[e.to];
    }
    fc.nodes = std::move(kept);
}

}  // namespace

Result<Flowchart> parse_flowchart(const std::vector<SourceLine>& source) {
    Flowchart fc;
    ParseState state{fc, {}, {}};
    std::vector<SourceLine> lines = joined_statement_lines(source);
    if (lines.empty()) return Error{"Das Diagramm ist leer"};
    // header: "flowchart TD", "graph LR;" or a bare keyword
    {
        // Only the text before the first semicolon is the header, so graph LR; A-->B works on one
        // line; the loop below starts at statement 1 of this line.
        auto statements = split_statements(lines[0].text);
        auto [kw, rest] = first_word(trim(statements[0]));
        (void)kw;
        if (!rest.empty()) {
            auto d = direction(rest);
            if (!d) return syntax_error(lines[0].number, "Richtung TB, TD, BT, LR oder RL erwartet, gefunden „" + take_chars(rest, 20) + "“");
            fc.dir = *d;
        }
    }
    // Indexes rather than pointers, because fc.subgraphs grows while subgraphs are open. The back
    // is the innermost one and becomes the parent of the next and the home of new nodes.
    std::vector<int> stack;  // open subgraphs
    StyleSheet sheet;
    // Kept aside until all edges exist, since linkStyle may name an edge number that comes later.
    std::vector<std::pair<std::vector<std::string>, FlowStyle>> link_styles;

    for (std::size_t li = 0; li < lines.size(); ++li) {
        auto statements = split_statements(lines[li].text);
        std::size_t first = li == 0 ? 1 : 0;
        for (std::size_t si = first; si < statements.size(); ++si) {
            std::string_view st = trim(statements[si]);
            if (st.empty() || st.starts_with("%%")) continue;
            int n = lines[li].number;
            auto [kw, rest] = first_word(st);
            if (kw == "subgraph") {
                if (fc.subgraphs.size() >= kMaxLayoutClusters)
                    return syntax_error(n, "zu viele Gruppen (höchstens " + std::to_string(kMaxLayoutClusters) + ")");
                FlowSubgraph sg = subgraph_head(rest, fc.subgraphs.size());
                sg.parent = stack.empty() ? -1 : stack.back();
                fc.subgraphs.push_back(sg);
                stack.push_back(static_cast<int>(fc.subgraphs.size() - 1));
                continue;
            }
            if (st == "end") {
                if (stack.empty()) return syntax_error(n, "„end“ ohne offenes „subgraph“");
                stack.pop_back();
                continue;
            }
            if (kw == "direction") {
                auto d = direction(rest);
                if (!d) return syntax_error(n, "Richtung TB, TD, BT, LR oder RL erwartet, gefunden „" + take_chars(rest, 20) + "“");
                if (stack.empty()) fc.dir = *d;
                else fc.subgraphs[static_cast<std::size_t>(stack.back())].dir = *d;
                continue;
            }
            if (kw == "click") continue;  // interaction: not drawn
            if (kw == "classDef" || kw == "class" || kw == "style") {
                if (rest.find_first_of(" \t") == std::string_view::npos)
                    return syntax_error(n, kw == "classDef" ? "Klassenname und Stil nach „classDef“ erwartet"
                                           : kw == "class"  ? "„class Knoten Klasse“ erwartet"
                                                            : "Knoten-ID und Stil nach „style“ erwartet");
                // Goes into the sheet and takes effect after the last statement, so a classDef may
                // follow the nodes that use it.
                read_style_statement(st, sheet, true);
                continue;
            }
            if (kw == "linkStyle") {
                auto [which, props] = first_word(rest);
                FlowStyle s;
                apply_style_list(s, props);
                link_styles.emplace_back(comma_list(which), s);
                continue;
            }
            // "e1@{ animate: true }": settings of an edge with that id (animation and
            // curve kinds have no effect on the still picture)
            if (std::size_t at = st.find("@{"); at != std::string_view::npos && st.back() == '}' &&
                                                state.edge_ids.contains(std::string(st.substr(0, at))))
                continue;
            // Anything else is nodes and links. The @{ test above needs an edge id already known
            // from an earlier statement; otherwise the same text is read as node attributes.
            ChainParser parser(st, n, state, stack.empty() ? -1 : stack.back());
            if (Status s = parser.run(); !s) return Error{s.error()};
        }
    }
    if (!stack.empty())
        return syntax_error(lines.back().number, "„end“ für „subgraph " + take_chars(fc.subgraphs[static_cast<std::size_t>(stack.back())].id, 30) + "“ erwartet");

    // Before the styles, so that style_for() runs for the remaining nodes only; edges keep their
    // numbers, which linkStyle relies on.
    subgraphs_as_edge_ends(fc);

    // Styles: classDef default (nodes only), then classes in order, then style statements.
    for (auto& node : fc.nodes) node.style = style_for(sheet, node.id, node.classes);
    for (auto& sg : fc.subgraphs) sg.style = style_for(sheet, sg.id, sg.classes, false);
    for (auto& e : fc.edges)
        if (!e.id.empty()) e.style = style_for(sheet, e.id, e.classes, false);
    // After the edge styles above, whose assignment would wipe out what is merged here. Lists are
    // applied in source order.
    for (const auto& [which, s] : link_styles) {
        for (const auto& w : which) {
            if (w == "default") {
                for (auto& e : fc.edges) merge_style(e.style, s);
                continue;
            }
            // At most 6 digits, so std::stoul can't throw; other words and numbers past the last
            // edge are skipped without an error. Numbers count single edges from 0: A & B --> C as
            // the first link takes 0 and 1.
            if (w.empty() || w.size() > 6 || !std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
            std::size_t i = std::stoul(w);
            if (i < fc.edges.size()) merge_style(fc.edges[i].style, s);
        }
    }
    return fc;
}

}  // namespace qv
