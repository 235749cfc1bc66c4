#include "editor/mermaid/diagram.hpp"

#include "store/text.hpp"

namespace qv {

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
    return out;
}

Error syntax_error(int line, std::string_view what) {
    return Error{"Zeile " + std::to_string(line) + ": " + std::string(what)};
}

Status parse_direction(std::string_view v, int line, RankDir& dir) {
    if (v == "TB" || v == "TD") dir = RankDir::TB;
    else if (v == "BT") dir = RankDir::BT;
    else if (v == "LR") dir = RankDir::LR;
    else if (v == "RL") dir = RankDir::RL;
    else return syntax_error(line, "Richtung TB, BT, LR oder RL erwartet, gefunden „" + std::string(v) + "“");
    return ok_status();
}

namespace {

struct Kind {
    std::string_view keyword;
    Result<std::string> (*draw)(const std::vector<SourceLine>&, const MermaidTheme&);
};

// Longer keywords first where one begins with another.
const Kind kinds[] = {
    {"flowchart-elk", flowchart_svg}, {"flowchart", flowchart_svg},   {"graph", flowchart_svg},
    {"sequenceDiagram", sequence_svg}, {"pie", pie_svg}, {"stateDiagram-v2", state_svg}, {"stateDiagram", state_svg},
    {"classDiagram-v2", class_svg}, {"classDiagram", class_svg},
    {"erDiagram", er_svg}, {"gantt", gantt_svg},
    {"journey", journey_svg}, {"mindmap", mindmap_svg}, {"timeline", timeline_svg}, {"quadrantChart", quadrant_svg},
    {"requirementDiagram", requirement_svg},
    {"C4Context", c4_svg}, {"C4Container", c4_svg}, {"C4Component", c4_svg}, {"C4Dynamic", c4_svg},
    {"C4Deployment", c4_svg},
};

// Kinds that also read settings from the front matter.
struct ConfiguredKind {
    std::string_view keyword;
    Result<std::string> (*draw)(const std::vector<SourceLine>&, const std::vector<SourceLine>&, const MermaidTheme&);
};
const ConfiguredKind configured_kinds[] = {
    {"xychart-beta", xychart_svg}, {"xychart", xychart_svg}, {"gitGraph", gitgraph_svg},
};

const std::string_view unsupported[] = {

    "sankey-beta",
    "block-beta",    "packet-beta",     "architecture-beta", "kanban", "radar-beta",
};

bool word_is(std::string_view line, std::string_view keyword) {
    if (!line.starts_with(keyword)) return false;
    if (line.size() == keyword.size()) return true;
    char c = line[keyword.size()];
    return c == ' ' || c == '\t' || c == ';' || c == ':';
}

}  // namespace

Result<std::string> mermaid_to_svg(std::string_view source, const MermaidTheme& theme) {
    std::vector<SourceLine> lines = source_lines(source);
    std::vector<SourceLine> front;
    // A front-matter block ("---" … "---") before the header is skipped.
    if (!lines.empty() && lines[0].text == "---") {
        std::size_t i = 1;
        while (i < lines.size() && lines[i].text != "---") ++i;
        if (i >= lines.size()) return syntax_error(lines[0].number, "„---“ erwartet (Ende des Kopfbereichs)");
        front.assign(lines.begin() + 1, lines.begin() + static_cast<std::ptrdiff_t>(i));
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i + 1));
    }
    if (lines.empty()) return Error{"Das Diagramm ist leer"};
    const std::string& head = lines[0].text;
    for (const auto& k : kinds)
        if (word_is(head, k.keyword)) return k.draw(lines, theme);
    for (const auto& k : configured_kinds)
        if (word_is(head, k.keyword)) return k.draw(lines, front, theme);
    for (auto u : unsupported)
        if (word_is(head, u)) {
            std::string name(u);
            if (auto dash = name.find("-beta"); dash != std::string::npos) name.erase(dash);
            return Error{"Diagrammtyp „" + name + "“ wird nicht unterstützt"};
        }
    std::string first = head.substr(0, head.find_first_of(" \t;"));
    return syntax_error(lines[0].number, "unbekannter Diagrammtyp „" + first + "“");
}

}  // namespace qv
