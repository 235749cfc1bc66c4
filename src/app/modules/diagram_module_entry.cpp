// Entry point of the diagram module (quorvel-diagrams.so).
#include "app/modules/diagram_module.hpp"
#include "app/modules/module_loader.hpp"

extern "C" __attribute__((visibility("default"))) const void* quorvel_diagram_module(int abi) {
    static const qv::DiagramModule table{qv::render_mermaid, qv::rasterize_svg};
    return abi == qv::kModuleAbi ? &table : nullptr;
}
