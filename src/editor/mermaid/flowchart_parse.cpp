#include <algorithm>
#include <cctype>
#include <optional>

#include "editor/mermaid/flowchart.hpp"
#include "store/text.hpp"

namespace qv {

bool safe_style_value(std::string_view v) {
    v = trim(v);
    if (v.empty() || v.size() > 64) return false;
    std::string low = ascii_lower(v);
    bool func = low.starts_with("rgb(") || low.starts_with("rgba(") || low.starts_with("hsl(") ||
                low.starts_with("hsla(");
    for (char c : v) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '#' || c == '.' || c == ',' || c == '%' || c == ' ' || c == '-') continue;
        if (func && (c == '(' || c == ')')) continue;
        return false;
    }
    return true;
}

void apply_style_list(FlowStyle& style, std::string_view list) {
    std::size_t pos = 0;
    while (pos < list.size()) {
        std::size_t comma = pos;
        int depth = 0;
        while (comma < list.size() && !(list[comma] == ',' && depth == 0)) {
            if (list[comma] == '(') ++depth;
            if (list[comma] == ')') --depth;
            ++comma;
        }
        std::string_view item = trim(list.substr(pos, comma - pos));
        pos = comma + 1;
        std::size_t colon = item.find(':');
        if (colon == std::string_view::npos) continue;
        std::string key = ascii_lower(trim(item.substr(0, colon)));
        std::string_view value = trim(item.substr(colon + 1));
        if (!value.empty() && value.back() == ';') value.remove_suffix(1);
        if (value.ends_with("!important")) value = trim(value.substr(0, value.size() - 10));
        if (!safe_style_value(value)) continue;
        std::string v(value);
        if (key == "fill" || key == "background" || key == "background-color") style.fill = v;
        else if (key == "stroke") style.stroke = v;
        else if (key == "stroke-width") style.stroke_width = v;
        else if (key == "color") style.color = v;
        else if (key == "stroke-dasharray") style.dash = v;
    }
}

static void merge_style(FlowStyle& into, const FlowStyle& from) {
    if (!from.fill.empty()) into.fill = from.fill;
    if (!from.stroke.empty()) into.stroke = from.stroke;
    if (!from.stroke_width.empty()) into.stroke_width = from.stroke_width;
    if (!from.color.empty()) into.color = from.color;
    if (!from.dash.empty()) into.dash = from.dash;
}

std::string decode_entities(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '#') {
            std::size_t semi = s.find(';', i);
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

namespace {

bool id_char(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

struct Shape {
    std::string_view open, close, alt_close;
    NodeShape shape, alt_shape;
};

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

std::string clean_label(std::string_view raw) {
    std::string_view t = trim(raw);
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
    if (t.size() >= 2 && t.front() == '`' && t.back() == '`') t = t.substr(1, t.size() - 2);
    return decode_entities(t);
}

struct EdgeTok {
    LineStyle line = LineStyle::Solid;
    ArrowEnd start = ArrowEnd::None, end = ArrowEnd::None;
    int length = 1;
    std::string label;
};

class ChainParser {
public:
    ChainParser(std::string_view s, int line, Flowchart& fc, int subgraph)
        : s_(s), line_(line), fc_(fc), subgraph_(subgraph) {}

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
    Flowchart& fc_;
    int subgraph_;

    void skip() {
        while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\t')) ++p_;
    }
    char at(std::size_t i) const { return i < s_.size() ? s_[i] : '\0'; }
    Error fail(std::string_view what) const {
        std::string found = p_ < s_.size() ? "„" + std::string(s_.substr(p_, std::min<std::size_t>(12, s_.size() - p_))) + "“"
                                           : std::string("Zeilenende");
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

    std::size_t node_index(const std::string& id) {
        for (std::size_t i = 0; i < fc_.nodes.size(); ++i)
            if (fc_.nodes[i].id == id) {
                if (subgraph_ >= 0 && fc_.nodes[i].subgraph < 0) fc_.nodes[i].subgraph = subgraph_;
                return i;
            }
        FlowNode n;
        n.id = id;
        n.label = id;
        n.subgraph = subgraph_;
        fc_.nodes.push_back(n);
        return fc_.nodes.size() - 1;
    }

    Result<std::size_t> node() {
        std::size_t start = p_;
        while (p_ < s_.size()) {
            unsigned char c = static_cast<unsigned char>(s_[p_]);
            if (id_char(c)) {
                ++p_;
                continue;
            }
            if ((c == '-' || c == '.') && p_ > start && id_char(static_cast<unsigned char>(at(p_ + 1)))) {
                ++p_;
                continue;
            }
            break;
        }
        if (p_ == start) return fail("Knoten-ID erwartet");
        std::string id(s_.substr(start, p_ - start));
        std::size_t idx = node_index(id);
        for (const auto& sh : shapes) {
            if (s_.substr(p_).starts_with(sh.open)) {
                p_ += sh.open.size();
                std::string label;
                NodeShape shape = sh.shape;
                skip();
                if (at(p_) == '"') {
                    std::size_t q = s_.find('"', p_ + 1);
                    if (q == std::string_view::npos) return fail("schließendes „\"“ erwartet");
                    label = std::string(s_.substr(p_ + 1, q - p_ - 1));
                    p_ = q + 1;
                    skip();
                    if (s_.substr(p_).starts_with(sh.close)) p_ += sh.close.size();
                    else if (!sh.alt_close.empty() && s_.substr(p_).starts_with(sh.alt_close)) {
                        p_ += sh.alt_close.size();
                        shape = sh.alt_shape;
                    } else
                        return fail("„" + std::string(sh.close) + "“ erwartet");
                } else {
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
            t.end = c == 'o' ? ArrowEnd::Circle : ArrowEnd::Cross;
            ++p_;
        }
        int extra = static_cast<int>(count) - (t.end == ArrowEnd::None ? 3 : 2);
        if (t.line == LineStyle::Dotted) extra = static_cast<int>(std::count(core.begin(), core.end(), '.')) - 1;
        t.length = 1 + std::max(0, extra);
    }

    Result<EdgeTok> edge_token() {
        EdgeTok t;
        char c = at(p_);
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
        bool text_form = t.end == ArrowEnd::None && (core == "--" || core == "==" || core == "-.") &&
                         (at(p_) == ' ' || at(p_) == '\t');
        if (text_form) {
            std::string_view closer = core == "-." ? ".-" : core;
            std::size_t q = s_.find(closer, p_);
            if (core == "--") {
                // "-- text -->": the label ends where the closing link begins
                while (q != std::string_view::npos && q > 0 && s_[q - 1] == '-') q = s_.find(closer, q + 1);
            }
            if (q == std::string_view::npos) return fail("Ende der Verbindung (z. B. „-->“) erwartet");
            t.label = clean_label(s_.substr(p_, q - p_));
            p_ = q;
            EdgeTok close;
            std::size_t n2 = 0;
            link_core(close, n2);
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

std::vector<std::string> split_list(std::string_view s) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos <= s.size()) {
        std::size_t c = s.find(',', pos);
        std::string_view item = trim(s.substr(pos, c == std::string_view::npos ? std::string_view::npos : c - pos));
        if (!item.empty()) out.emplace_back(item);
        if (c == std::string_view::npos) break;
        pos = c + 1;
    }
    return out;
}

std::pair<std::string_view, std::string_view> first_word(std::string_view s) {
    std::size_t sp = s.find_first_of(" \t");
    if (sp == std::string_view::npos) return {s, {}};
    return {s.substr(0, sp), trim(s.substr(sp))};
}

std::optional<RankDir> direction(std::string_view d) {
    if (d == "TB" || d == "TD") return RankDir::TB;
    if (d == "BT") return RankDir::BT;
    if (d == "LR") return RankDir::LR;
    if (d == "RL") return RankDir::RL;
    return std::nullopt;
}

}  // namespace

Result<Flowchart> parse_flowchart(const std::vector<SourceLine>& lines) {
    Flowchart fc;
    // header: "flowchart TD", "graph LR;" or a bare keyword
    {
        auto statements = split_statements(lines[0].text);
        auto [kw, rest] = first_word(trim(statements[0]));
        (void)kw;
        if (!rest.empty()) {
            auto d = direction(rest);
            if (!d) return syntax_error(lines[0].number, "Richtung TB, TD, BT, LR oder RL erwartet, gefunden „" + std::string(rest) + "“");
            fc.dir = *d;
        }
        if (statements.size() > 1) {
            // "graph TD; A-->B" on one line: handled with the rest below
        }
    }
    std::vector<int> stack;  // open subgraphs
    std::map<std::string, std::vector<std::string>> pending_classes;
    std::vector<std::pair<std::string, FlowStyle>> node_styles;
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
                FlowSubgraph sg;
                sg.parent = stack.empty() ? -1 : stack.back();
                std::string_view r = rest;
                if (r.empty()) {
                    sg.id = "subGraph" + std::to_string(fc.subgraphs.size());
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
                        sg.title = std::string(r);
                    }
                }
                if (sg.title.empty()) sg.title = sg.id;
                fc.subgraphs.push_back(sg);
                stack.push_back(static_cast<int>(fc.subgraphs.size() - 1));
                continue;
            }
            if (st == "end") {
                if (stack.empty()) return syntax_error(n, "„end“ ohne offenes „subgraph“");
                stack.pop_back();
                continue;
            }
            if (kw == "direction") continue;  // direction inside subgraphs: the graph's direction holds
            if (kw == "click" || kw == "accTitle" || kw == "accDescr" || kw.starts_with("accTitle:") ||
                kw.starts_with("accDescr"))
                continue;  // interaction and accessibility texts: not drawn
            if (kw == "classDef") {
                auto [names, props] = first_word(rest);
                if (names.empty()) return syntax_error(n, "Klassenname nach „classDef“ erwartet");
                for (const auto& name : split_list(names)) apply_style_list(fc.class_defs[name], props);
                continue;
            }
            if (kw == "class") {
                std::size_t sp = rest.find_last_of(" \t");
                if (sp == std::string_view::npos) return syntax_error(n, "„class Knoten Klasse“ erwartet");
                std::string cls(trim(rest.substr(sp)));
                for (const auto& id : split_list(rest.substr(0, sp))) pending_classes[id].push_back(cls);
                continue;
            }
            if (kw == "style") {
                auto [id, props] = first_word(rest);
                if (id.empty()) return syntax_error(n, "Knoten-ID nach „style“ erwartet");
                FlowStyle s;
                apply_style_list(s, props);
                node_styles.emplace_back(std::string(id), s);
                continue;
            }
            if (kw == "linkStyle") {
                auto [which, props] = first_word(rest);
                FlowStyle s;
                apply_style_list(s, props);
                link_styles.emplace_back(split_list(which), s);
                continue;
            }
            ChainParser parser(st, n, fc, stack.empty() ? -1 : stack.back());
            if (Status s = parser.run(); !s) return Error{s.error()};
        }
    }
    if (!stack.empty()) return syntax_error(lines.back().number, "„end“ für „subgraph " + fc.subgraphs[stack.back()].id + "“ erwartet");

    // A subgraph may also be used as a node id; such nodes are dropped in favour of the box.
    // Styles: classDef default, then classes in order, then style statements.
    for (auto& node : fc.nodes) {
        if (auto it = fc.class_defs.find("default"); it != fc.class_defs.end()) merge_style(node.style, it->second);
        if (auto it = pending_classes.find(node.id); it != pending_classes.end())
            for (const auto& c : it->second) node.classes.push_back(c);
        for (const auto& c : node.classes)
            if (auto it = fc.class_defs.find(c); it != fc.class_defs.end()) merge_style(node.style, it->second);
    }
    for (const auto& [id, s] : node_styles)
        for (auto& node : fc.nodes)
            if (node.id == id) merge_style(node.style, s);
    for (const auto& [which, s] : link_styles) {
        for (const auto& w : which) {
            if (w == "default") {
                for (auto& e : fc.edges) merge_style(e.style, s);
                continue;
            }
            if (w.empty() || !std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
            std::size_t i = std::stoul(w);
            if (i < fc.edges.size()) merge_style(fc.edges[i].style, s);
        }
    }
    return fc;
}

}  // namespace qv
