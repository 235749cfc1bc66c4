#pragma once
// The diagram module: Mermaid source to SVG to bitmap (pango, cairo, librsvg,
// Graphviz). The program itself links only the light part of mermaid.hpp and
// reaches the renderer through this table.
#include <string_view>

#include "editor/mermaid/mermaid.hpp"

namespace qv {

struct DiagramModule {
    Result<MermaidImage> (*render_mermaid)(std::string_view source, const MermaidColors& colors,
                                           float pixels_per_point);
    Result<MermaidImage> (*rasterize_svg)(std::string_view svg, float pixels_per_point, float max_side);
};

inline constexpr const char* kDiagramModuleFile = "quorvel-diagrams.so";
inline constexpr const char* kDiagramModuleEntry = "quorvel_diagram_module";

}  // namespace qv
