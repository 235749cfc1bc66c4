#pragma once
// Mermaid source to SVG text: recognise the diagram type and hand the source
// to that type's parser and drawer.
#include <string>
#include <string_view>
#include <vector>

#include "editor/mermaid/diagram_config.hpp"
#include "editor/mermaid/graph_layout.hpp"
#include "editor/mermaid/theme.hpp"
#include "store/result.hpp"

namespace qv {

Result<std::string> mermaid_to_svg(std::string_view source, const MermaidTheme& theme);

// One source line with its 1-based number. A source's lines leave out blank
// lines, comments and the accessibility texts ("accTitle: …", "accDescr: …",
// "accDescr { … }" over several lines), which are not drawn; the header line
// always stays.
struct SourceLine {
    int number = 0;
    std::string text;  // trimmed
    int indent = 0;    // leading blanks before the text (a tab counts as one)
};
std::vector<SourceLine> source_lines(std::string_view source);

// At most `max_chars` characters of `text` (never a split character), with
// "…" when cut: for quoting source in error texts.
std::string excerpt(std::string_view text, std::size_t max_chars = 40);

// The picture with a title line above it (a front-matter title).
std::string svg_with_title(const std::string& svg, std::string_view title, const MermaidTheme& theme);

// "Zeile N: what"
Error syntax_error(int line, std::string_view what);

// The value of a "direction" statement (TB, TD, BT, LR, RL) into `dir`.
Status parse_direction(std::string_view value, int line, RankDir& dir);

// Per-type entry points: lines[0] is the header line.
Result<std::string> flowchart_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> sequence_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> pie_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> state_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> er_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> gantt_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> journey_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> mindmap_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> timeline_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> quadrant_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> requirement_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
Result<std::string> c4_svg(const std::vector<SourceLine>& lines, const MermaidTheme& theme);
// These also read settings of their own from the diagram's configuration.
Result<std::string> xychart_svg(const std::vector<SourceLine>& lines, const DiagramConfig& config,
                                const MermaidTheme& theme);
Result<std::string> gitgraph_svg(const std::vector<SourceLine>& lines, const DiagramConfig& config,
                                 const MermaidTheme& theme);
Result<std::string> class_svg(const std::vector<SourceLine>& lines, const DiagramConfig& config,
                              const MermaidTheme& theme);

}  // namespace qv
