/*
 * Turns Mermaid source into SVG text or an error message. mermaid_to_svg checks the length,
 * repairs the UTF-8, has the embedded settings read and blanked, splits the rest into trimmed
 * lines and hands them to the drawer whose keyword starts the first line. source_lines assigns the
 * line numbers, so no earlier step may remove a line break, or errors would name the wrong line. A
 * configured title reaches the picture either as an inserted statement or as a band above the
 * finished SVG.
 */
#include "editor/mermaid/diagram.hpp"

#include <charconv>

#include "editor/mermaid/diagram_config.hpp"
#include "editor/mermaid/svg_writer.hpp"
#include "editor/mermaid/text_metrics.hpp"
#include "store/text.hpp"

namespace qv {

namespace {
// Accessibility texts ("accTitle: …", "accDescr: …", "accDescr { … }" over
// several lines) are not drawn: they are taken out for every kind here.
void drop_accessibility_texts(std::vector<SourceLine>& lines) {
    std::vector<SourceLine> kept;
    kept.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view t = lines[i].text;
        // The header at index 0 stays whatever its text, since the diagram type is read from it.
        if (i == 0 || (!t.starts_with("accTitle") && !t.starts_with("accDescr"))) {
            kept.push_back(std::move(lines[i]));
            continue;
        }
        // A text that opens a brace without closing it swallows the lines up to and including the
        // first one with "}", or up to the end if there is none.
        if (t.find('{') != std::string_view::npos && t.find('}') == std::string_view::npos)
            while (i + 1 < lines.size() && lines[i].text.find('}') == std::string::npos) ++i;
    }
    lines = std::move(kept);
}

}  // namespace

// Dropped lines still raise the number: if a header is followed by a blank line, a "%%" comment
// and a statement, the two entries kept get the numbers 1 and 4.
std::vector<SourceLine> source_lines(std::string_view source) {
    std::vector<SourceLine> out;
    int number = 0;
    std::size_t pos = 0;
    while (pos <= source.size()) {
        std::size_t nl = source.find('\n', pos);
        std::string_view line = source.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view t = trim(line);
        if (!t.empty() && !t.starts_with("%%"))
            out.push_back({number, std::string(t), static_cast<int>(line.find_first_not_of(" \t"))});
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    drop_accessibility_texts(out);
    return out;
}

// The text is repaired before it is counted and cut, so both steps see whole characters. The "…"
// comes on top of the limit: with 30 allowed, a longer text gives 31 characters.
std::string excerpt(std::string_view text, std::size_t max_chars) {
    std::string valid = to_valid_utf8(text);
    if (char_count(valid) <= max_chars) return valid;
    return take_chars(valid, max_chars) + "…";
}

Error syntax_error(int line, std::string_view what) {
    return Error{"Zeile " + std::to_string(line) + ": " + std::string(what)};
}

// `dir` is written only on a match, so after an error it still holds its earlier value.
Status parse_direction(std::string_view v, int line, RankDir& dir) {
    if (v == "TB" || v == "TD") dir = RankDir::TB;
    else if (v == "BT") dir = RankDir::BT;
    else if (v == "LR") dir = RankDir::LR;
    else if (v == "RL") dir = RankDir::RL;
    else return syntax_error(line, "Richtung TB, BT, LR oder RL erwartet, gefunden „" + std::string(v) + "“");
    return ok_status();
}

namespace {

using Draw = Result<std::string> (*)(const std::vector<SourceLine>&, const MermaidTheme&);
// A kind that also reads settings of its own from the diagram's configuration.
using ConfiguredDraw = Result<std::string> (*)(const std::vector<SourceLine>&, const DiagramConfig&,
                                               const MermaidTheme&);

// Each table row sets exactly one of the two function pointers: mermaid_to_svg calls `configured`
// without a check when `draw` is null.
struct Kind {
    std::string_view keyword;
    Draw draw = nullptr;
    ConfiguredDraw configured = nullptr;
    // The kind draws a "title" statement itself: a front-matter title becomes one.
    bool own_title = false;
};

// Longer keywords first where one begins with another.
const Kind kinds[] = {
    {"flowchart-elk", flowchart_svg},          {"flowchart", flowchart_svg},
    {"graph", flowchart_svg},                  {"sequenceDiagram", sequence_svg, nullptr, true},
    {"pie", pie_svg, nullptr, true},           {"stateDiagram-v2", state_svg},
    {"stateDiagram", state_svg},               {"erDiagram", er_svg},
    {"gantt", gantt_svg, nullptr, true},       {"journey", journey_svg, nullptr, true},
    {"mindmap", mindmap_svg},                  {"timeline", timeline_svg, nullptr, true},
    {"quadrantChart", quadrant_svg, nullptr, true}, {"requirementDiagram", requirement_svg},
    {"C4Context", c4_svg, nullptr, true},      {"C4Container", c4_svg, nullptr, true},
    {"C4Component", c4_svg, nullptr, true},    {"C4Dynamic", c4_svg, nullptr, true},
    {"C4Deployment", c4_svg, nullptr, true},   {"xychart-beta", nullptr, xychart_svg, true},
    {"xychart", nullptr, xychart_svg, true},   {"gitGraph", nullptr, gitgraph_svg},
    {"classDiagram-v2", nullptr, class_svg},   {"classDiagram", nullptr, class_svg},
};

// Kinds Mermaid knows that are not drawn here, with their "-beta" names.
const std::string_view unsupported[] = {
    "sankey-beta",   "sankey",      "block-beta",    "block",      "packet-beta",        "packet",
    "architecture-beta", "architecture", "kanban",   "radar-beta", "radar",              "treemap-beta",
    "treemap",       "zenuml",      "info",
};

// The keyword must be the whole first word: "flowchart-elk" does not match "flowchart", because
// "-" is no separator, while "graph;" and "graph TD" both match "graph".
bool word_is(std::string_view line, std::string_view keyword) {
    if (!line.starts_with(keyword)) return false;
    if (line.size() == keyword.size()) return true;
    char c = line[keyword.size()];
    return c == ' ' || c == '\t' || c == ';' || c == ':';
}

// Mermaid's own limit on the length of a diagram's source.
constexpr std::size_t kMaxSourceChars = 50000;

// In the header " title " may stand anywhere inside, as in "pie title Pets"; on later lines the
// word must come first, and "titles" does not count. The size is tested before t[5] because a bare
// "title" has no sixth character.
bool has_title_statement(const std::vector<SourceLine>& lines) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string_view t = lines[i].text;
        if (i == 0) {
            if (t.find(" title ") != std::string_view::npos) return true;
            continue;
        }
        if (t.starts_with("title") && (t.size() == 5 || t[5] == ' ' || t[5] == ':' || t[5] == '\t')) return true;
    }
    return false;
}

// Only the first tag is read: a hit behind its ">" counts as missing and gives 0. The blank in
// front of the key keeps "stroke-width" from passing for "width".
double svg_attribute(std::string_view svg, std::string_view name) {
    std::size_t tag_end = svg.find('>');
    std::string key = " " + std::string(name) + "=\"";
    std::size_t at = svg.find(key);
    if (at == std::string_view::npos || at > tag_end) return 0;
    at += key.size();
    double v = 0;
    std::from_chars(svg.data() + at, svg.data() + svg.size(), v);
    return v;
}

}  // namespace

// The finished picture becomes a nested svg element below a band 40 high. For a picture 200 wide
// and a title that needs 260, the sheet is 260 wide and the inner x is 30; with a narrower title x
// is 0.
std::string svg_with_title(const std::string& svg, std::string_view title, const MermaidTheme& theme) {
    constexpr double kTitlePx = 18, kBand = 40;
    double w = svg_attribute(svg, "width"), h = svg_attribute(svg, "height");
    std::vector<std::string> lines = {std::string(title)};
    double tw = lines_width(theme.font_family, lines, kTitlePx) + 20;
    double width = std::max(w, tw);
    SvgWriter out;
    out.theme = &theme;
    out.text(width / 2, kBand / 2 + 2, lines, kTitlePx, theme.text_color);
    std::string inner = svg;
    std::size_t open = inner.find("<svg");
    if (open != std::string::npos)
        inner.insert(open + 4, " x=\"" + svg_num((width - w) / 2) + "\" y=\"" + svg_num(kBand) + "\"");
    out.body += inner;
    return out.finish(width, h + kBand);
}

Result<std::string> mermaid_to_svg(std::string_view source, const MermaidTheme& base_theme) {
    // A UTF-8 character has at most four bytes, so more than 200000 bytes cannot be 50000
    // characters or fewer, and the count is skipped.
    if (source.size() > 4 * kMaxSourceChars || char_count(source) > kMaxSourceChars)
        return Error{"Das Diagramm ist zu lang (höchstens 50000 Zeichen)"};
    // Broken UTF-8 is mended once here, so no kind measures or draws it.
    const std::string valid = to_valid_utf8(source);
    auto configured = read_diagram_config(valid);
    if (!configured) return Error{configured.error()};
    MermaidTheme theme = base_theme;
    apply_diagram_config(theme, configured->config);
    std::vector<SourceLine> lines = source_lines(configured->body);
    if (lines.empty()) return Error{"Das Diagramm ist leer"};
    std::string title(configured->config.get("title").value_or(""));
    title = std::string(trim(title));
    const std::string& head = lines[0].text;
    auto finish = [&](Result<std::string> svg, bool own_title) -> Result<std::string> {
        // Error texts quote the source: whole characters only, and not endless.
        if (!svg) return Error{excerpt(svg.error(), 300)};
        if (own_title || title.empty()) return svg;
        return svg_with_title(*svg, title, theme);
    };
    // The new line takes the header's number, so an error in it points at a line that exists. The
    // insert can move the vector's storage and leave `head` dangling, so `head` must not be read
    // after this call; the loop below returns straight away.
    auto give_title = [&](bool own_title) {
        if (own_title && !title.empty() && !has_title_statement(lines))
            lines.insert(lines.begin() + 1, SourceLine{lines[0].number, "title " + title});
    };
    for (const auto& k : kinds) {
        if (!word_is(head, k.keyword)) continue;
        give_title(k.own_title);
        return finish(k.draw ? k.draw(lines, theme) : k.configured(lines, configured->config, theme), k.own_title);
    }
    for (auto u : unsupported)
        if (word_is(head, u)) {
            // The message shows the short name: "sankey-beta" is reported as "sankey".
            std::string name(u);
            if (auto dash = name.find("-beta"); dash != std::string::npos) name.erase(dash);
            return Error{"Diagrammtyp „" + name + "“ wird nicht unterstützt"};
        }
    std::string first = head.substr(0, head.find_first_of(" \t;"));
    return syntax_error(lines[0].number, "unbekannter Diagrammtyp „" + excerpt(first, 30) + "“");
}

}  // namespace qv
