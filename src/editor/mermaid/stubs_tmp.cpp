#include "editor/mermaid/diagram.hpp"
namespace qv {
Result<std::string> sequence_svg(const std::vector<SourceLine>&, const MermaidTheme&) { return Error{"todo"}; }
Result<std::string> pie_svg(const std::vector<SourceLine>&, const MermaidTheme&) { return Error{"todo"}; }
Result<std::string> state_svg(const std::vector<SourceLine>&, const MermaidTheme&) { return Error{"todo"}; }
Result<std::string> class_svg(const std::vector<SourceLine>&, const MermaidTheme&) { return Error{"todo"}; }
Result<std::string> er_svg(const std::vector<SourceLine>&, const MermaidTheme&) { return Error{"todo"}; }
Result<std::string> gantt_svg(const std::vector<SourceLine>&, const MermaidTheme&) { return Error{"todo"}; }
}
