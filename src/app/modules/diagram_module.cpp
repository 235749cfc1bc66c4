// The renderer half of mermaid.hpp for the program: the diagram module's
// functions, the module loaded by the first diagram.
#include "app/modules/diagram_module.hpp"

#include "app/modules/module_loader.hpp"

namespace qv {

namespace {

const DiagramModule* diagram_module() {
    static const auto* table =
        static_cast<const DiagramModule*>(load_module_table(module_folders(), kDiagramModuleFile, kDiagramModuleEntry));
    return table;
}

Error module_missing() { return Error{"Diagramme können nicht gezeichnet werden: das Diagramm-Modul fehlt"}; }

}  // namespace

Result<MermaidImage> render_mermaid(std::string_view source, const MermaidColors& colors, float pixels_per_point) {
    const DiagramModule* m = diagram_module();
    if (!m) return module_missing();
    return m->render_mermaid(source, colors, pixels_per_point);
}

Result<MermaidImage> rasterize_svg(std::string_view svg, float pixels_per_point, float max_side) {
    const DiagramModule* m = diagram_module();
    if (!m) return module_missing();
    return m->rasterize_svg(svg, pixels_per_point, max_side);
}

}  // namespace qv
