/*
 * Reads the source lines of an entity-relationship diagram into an ErDiagram and turns that into
 * an SVG string. er_svg parses, measures a box per entity, hands boxes and relations to the graph
 * layout, and draws at the places it gets back. Entities are known by their index throughout:
 * relations store indexes, and the lists of boxes, layout nodes and placements run in the same
 * order as the entities. Parsing stops at the first line that fails, and er_svg returns that
 * error.
 */
#include "editor/mermaid/er.hpp"

#include <algorithm>
#include <cctype>

#include "editor/mermaid/edges.hpp"
#include "editor/mermaid/flowchart.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

// Bytes from 0x80 up pass as they are, so names with umlauts in UTF-8 work without being decoded.
// The parameter is unsigned because std::isalnum is undefined for negative values other than EOF.
bool entity_char(unsigned char c) { return std::isalnum(c) || c == '_' || c == '-' || c >= 0x80; }

// Returns the name at the start of s, or an empty view if there is none. A single hyphen belongs
// to the name, a double one ends it: LINE-ITEM--x gives LINE-ITEM.
std::string_view entity_at(std::string_view s) {
    std::size_t k = 0;
    while (k < s.size() && entity_char(static_cast<unsigned char>(s[k]))) {
        if (s[k] == '-' && k + 1 < s.size() && s[k + 1] == '-') break;
        ++k;
    }
    return s.substr(0, k);
}

// The two spellings mirror each other: the character next to the entity comes first on the left
// side and last on the right side.
struct Card {
    std::string_view left, right;
    ErCardinality card;
};
const Card cards[] = {
    {"||", "||", ErCardinality::ExactlyOne},
    {"|o", "o|", ErCardinality::ZeroOrOne},
    {"}|", "|{", ErCardinality::OneOrMore},
    {"}o", "o{", ErCardinality::ZeroOrMore},
};

// Works line by line; open_ decides whether a line is a statement or a row of an attribute block.
// Text cut from the source is copied into strings before it enters the diagram, so the result does
// not depend on the lines, while the parser itself does.
class ErParser {
public:
    explicit ErParser(const std::vector<SourceLine>& lines) : lines_(lines) {}

    // Good for one call, since it moves the diagram out. The first source line is skipped. If a
    // block is still open at the end, lines_.back() exists, because only a parsed line can have
    // set open_.
    Result<ErDiagram> run() {
        for (std::size_t i = 1; i < lines_.size(); ++i) {
            Status st = line(lines_[i].text, lines_[i].number);
            if (!st) return Error{st.error()};
        }
        if (open_ >= 0)
            return syntax_error(lines_.back().number,
                                "„}“ erwartet (Entität „" + d_.entities[open_].name + "“ ist nicht geschlossen)");
        return std::move(d_);
    }

private:
    // Finds an entity by name or appends it, so a relation may mention an entity before its block
    // or without one. Callers get an index because a reference would not survive the vector
    // growing.
    std::size_t entity(std::string_view name) {
        for (std::size_t i = 0; i < d_.entities.size(); ++i)
            if (d_.entities[i].name == name) return i;
        d_.entities.push_back({std::string(name), {}});
        return d_.entities.size() - 1;
    }

    Status attribute(std::string_view t, int n) {
        ErAttribute a;
        // The comment comes off first, as its blanks would otherwise split it into words. The
        // search for the opening quote starts just before the closing one: int id "no" has 11
        // characters, q is 7, and the comment is the 2 characters from 8.
        if (t.ends_with("\"")) {
            std::size_t q = t.rfind('"', t.size() - 2);
            if (q == std::string_view::npos) return syntax_error(n, "öffnendes „\"“ erwartet");
            a.comment = decode_entities(t.substr(q + 1, t.size() - q - 2));
            t = trim(t.substr(0, q));
        }
        std::vector<std::string_view> words;
        std::size_t k = 0;
        while (k < t.size()) {
            while (k < t.size() && (t[k] == ' ' || t[k] == '\t')) ++k;
            std::size_t s = k;
            while (k < t.size() && t[k] != ' ' && t[k] != '\t') ++k;
            if (k > s) words.push_back(t.substr(s, k - s));
        }
        if (words.size() < 2) return syntax_error(n, "Attribut „Typ Name“ erwartet, gefunden „" + std::string(t) + "“");
        a.type = decode_entities(words[0]);
        a.name = decode_entities(words[1]);
        // Words are split at blanks, so "PK, FK" arrives as "PK," and "FK". The comma is dropped
        // and put back when joining; a comma standing alone is skipped.
        for (std::size_t w = 2; w < words.size(); ++w) {
            std::string_view key = words[w];
            if (key.ends_with(",")) key.remove_suffix(1);
            if (key.empty()) continue;
            if (key != "PK" && key != "FK" && key != "UK")
                return syntax_error(n, "Schlüssel PK, FK oder UK erwartet, gefunden „" + std::string(key) + "“");
            if (!a.keys.empty()) a.keys += ", ";
            a.keys += key;
        }
        d_.entities[open_].attributes.push_back(a);
        return ok_status();
    }

    // The open block is checked before the keywords, so a row whose type is called direction or
    // style stays an attribute. Outside a block the keywords must come before entity_at, which
    // would take them for entity names.
    Status line(std::string_view t, int n) {
        if (open_ >= 0) {
            if (t == "}") {
                open_ = -1;
                return ok_status();
            }
            return attribute(t, n);
        }
        // Accepted without any effect on the diagram. The blank after class and style lets entity
        // names such as classroom through.
        if (t.starts_with("accTitle") || t.starts_with("accDescr") || t.starts_with("classDef ") ||
            t.starts_with("class ") || t.starts_with("style "))
            return ok_status();
        if (t.starts_with("direction")) return parse_direction(trim(t.substr(9)), n, d_.dir);
        std::string_view a = entity_at(t);
        if (a.empty()) return syntax_error(n, "Entität oder Beziehung („A ||--o{ B : Text“) erwartet, gefunden „" +
                                                  std::string(t) + "“");
        std::string_view rest = trim(t.substr(a.size()));
        if (rest.empty()) {
            entity(a);
            return ok_status();
        }
        if (rest == "{") {
            open_ = static_cast<int>(entity(a));
            return ok_status();
        }
        // relation: left cardinality, "--" or "..", right cardinality
        if (rest.size() < 6) return syntax_error(n, "Beziehung wie „||--o{“ erwartet, gefunden „" + std::string(rest) + "“");
        // The sign has fixed places of two characters each. In ||--o{ the left part is ||, the
        // line -- and the right part o{, which gives ExactlyOne, identifying, ZeroOrMore. The
        // length test above keeps these cuts inside the text.
        ErRelation r;
        const Card* lc = nullptr;
        const Card* rc = nullptr;
        for (const auto& c : cards)
            if (rest.substr(0, 2) == c.left) lc = &c;
        std::string_view line_kind = rest.substr(2, 2);
        for (const auto& c : cards)
            if (rest.substr(4, 2) == c.right) rc = &c;
        if (!lc || !rc || (line_kind != "--" && line_kind != ".."))
            return syntax_error(n, "Beziehung wie „||--o{“ oder „}|..|{“ erwartet, gefunden „" +
                                       excerpt(rest, 6) + "“");
        r.from_card = lc->card;
        r.to_card = rc->card;
        r.identifying = line_kind == "--";
        rest = trim(rest.substr(6));
        std::string_view b = entity_at(rest);
        if (b.empty()) return syntax_error(n, "Entität nach der Beziehung erwartet");
        rest = trim(rest.substr(b.size()));
        if (!rest.empty()) {
            if (rest.front() != ':') return syntax_error(n, "„: Beschriftung“ erwartet, gefunden „" + std::string(rest) + "“");
            std::string_view label = trim(rest.substr(1));
            // The size test keeps a lone quote mark from counting as both opening and closing
            // quote. Decoding follows, so a quote written as an entity stays in the label.
            if (label.size() >= 2 && label.front() == '"' && label.back() == '"') label = label.substr(1, label.size() - 2);
            r.label = decode_entities(label);
        }
        // Entities are entered only once the whole line has parsed; if both are new, the left one
        // comes first in the diagram.
        r.from = entity(a);
        r.to = entity(b);
        d_.relations.push_back(r);
        return ok_status();
    }

    const std::vector<SourceLine>& lines_;
    ErDiagram d_;
    // Index of the entity whose block is open, -1 outside a block.
    int open_ = -1;
};

constexpr double kPad = 8;
constexpr double kRow = 28;
constexpr double kCell = 10;  // text inset in a cell

EndMark mark(ErCardinality c) {
    switch (c) {
        case ErCardinality::ExactlyOne: return EndMark::CrowOne;
        case ErCardinality::ZeroOrOne: return EndMark::CrowZeroOne;
        case ErCardinality::OneOrMore: return EndMark::CrowMany;
        case ErCardinality::ZeroOrMore: return EndMark::CrowZeroMany;
    }
    return EndMark::None;
}

// A column width of 0 means that no attribute has text there; drawing then leaves the column out.
struct EntityBox {
    double w = 0, h = 0;
    double cols[4] = {0, 0, 0, 0};  // widths of type, name, keys, comment
};

EntityBox entity_box(const MermaidTheme& t, const ErEntity& e) {
    EntityBox b;
    for (const auto& a : e.attributes) {
        const std::string* texts[] = {&a.type, &a.name, &a.keys, &a.comment};
        for (int c = 0; c < 4; ++c)
            if (!texts[c]->empty())
                b.cols[c] = std::max(b.cols[c], text_width(t.font_family, *texts[c], t.font_size) + 2 * kCell);
    }
    double name_w = text_width(t.font_family, e.name, t.font_size) + 2 * kCell;
    double table_w = b.cols[0] + b.cols[1] + b.cols[2] + b.cols[3];
    b.w = std::max({name_w + 20, table_w, 100.0});
    if (table_w > 0 && table_w < b.w) {  // widen the columns to the box
        // Shares the spare width among the used columns; the 2 stands for type and name, which the
        // parser demands of each attribute. Columns of 40 and 40 in a box of 100 give (100 - 80) /
        // 2 = 10, so both grow to 50 and the table fills the box.
        double extra = (b.w - table_w) / ((b.cols[2] > 0 ? 1 : 0) + (b.cols[3] > 0 ? 1 : 0) + 2);
        for (int c = 0; c < 4; ++c)
            if (b.cols[c] > 0) b.cols[c] += extra;
    }
    // Three attributes give 28 + 8 + 84 = 120. er_svg starts its rows at the same offset of 36, so
    // the two must change together or the last row misses the bottom edge.
    b.h = e.attributes.empty() ? 75 : kRow + 8 + kRow * static_cast<double>(e.attributes.size());
    return b;
}

}  // namespace

Result<ErDiagram> parse_er_diagram(const std::vector<SourceLine>& lines) { return ErParser(lines).run(); }

// Needs at least one source line, because the error for a diagram without entities takes its
// number from lines[0].
Result<std::string> er_svg(const std::vector<SourceLine>& lines, const MermaidTheme& t) {
    auto parsed = parse_er_diagram(lines);
    if (!parsed) return Error{parsed.error()};
    const ErDiagram& d = *parsed;
    if (d.entities.empty()) return syntax_error(lines[0].number, "mindestens eine Entität erwartet");

    LayoutGraph g;
    g.dir = d.dir;
    g.rank_sep = 70;
    std::vector<EntityBox> boxes;
    for (const auto& e : d.entities) {
        boxes.push_back(entity_box(t, e));
        g.nodes.push_back({boxes.back().w, boxes.back().h, LayoutShape::Box, -1});
    }
    std::vector<TextBox> labels;
    for (const auto& r : d.relations) {
        // A relation without a label gets an entry too, so that labels[i] and g.edges[i] keep
        // belonging to relation i.
        labels.push_back(r.label.empty() ? TextBox{} : text_box(t, r.label));
        LayoutEdge e;
        e.from = r.from;
        e.to = r.to;
        e.label_width = labels.back().w + 4;
        e.label_height = labels.back().h;
        g.edges.push_back(e);
    }
    auto placed = layout_graph(g);
    if (!placed) return Error{placed.error()};
    GraphPlacement& pl = *placed;
    offset_placement(pl, kPad, kPad);

    SvgWriter svg;
    svg.theme = &t;
    // SVG paints later elements over earlier ones, hence lines, then labels, then boxes. If each
    // label were drawn along with its line, a later line could cross it.
    for (std::size_t i = 0; i < d.relations.size(); ++i) {
        EdgeLook look;
        look.color = t.line_color;
        look.dash = d.relations[i].identifying ? "" : "8,8";
        look.start = mark(d.relations[i].from_card);
        look.end = mark(d.relations[i].to_card);
        draw_edge(svg, pl.edges[i].points, look, t.background);
    }
    for (std::size_t i = 0; i < d.relations.size(); ++i)
        if (pl.edges[i].label_center) draw_edge_label(svg, *pl.edges[i].label_center, labels[i], t.text_color);
    for (std::size_t i = 0; i < d.entities.size(); ++i) {
        const ErEntity& e = d.entities[i];
        const EntityBox& b = boxes[i];
        const NodePlace& p = pl.nodes[i];
        double x = p.cx - p.width / 2, y = p.cy - p.height / 2;
        svg.rect(x, y, p.width, p.height, t.node_fill, t.node_stroke, 1);
        if (e.attributes.empty()) {
            svg.text(p.cx, p.cy, {e.name}, t.font_size, t.primary_text_color);
            continue;
        }
        svg.text(p.cx, y + 4 + kRow / 2, {e.name}, t.font_size, t.primary_text_color);
        double ry = y + kRow + 8;
        for (std::size_t k = 0; k < e.attributes.size(); ++k, ry += kRow) {
            const ErAttribute& a = e.attributes[k];
            const std::string* texts[] = {&a.type, &a.name, &a.keys, &a.comment};
            double cx = x;
            // A column used by one row gets a cell in every row, if need be with empty text, so
            // the grid has no gaps. Columns of 50 and 50 in a box at x = 10 start at 10 and 60.
            for (int c = 0; c < 4; ++c) {
                if (b.cols[c] <= 0) continue;
                svg.rect(cx, ry, b.cols[c], kRow, k % 2 == 0 ? t.er_row_odd : t.er_row_even, t.node_stroke, 1);
                svg.text(cx + kCell, ry + kRow / 2, {*texts[c]}, t.font_size, t.primary_text_color, TextAnchor::Start);
                cx += b.cols[c];
            }
        }
    }
    return svg.finish(pl.width + 2 * kPad, pl.height + 2 * kPad);
}

}  // namespace qv
