// One input: any bytes as diagram source, through parsing, layout, SVG and
// rasterising (at a small size, so that many inputs run per second). The
// first byte chooses the theme. The same bytes are also read as SVG by the
// text layer, which sees any SVG handed to the rasteriser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/text_layer.hpp"
#include "editor/mermaid/theme.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qv::MermaidTheme light = qv::mermaid_default_theme();
    static const qv::MermaidTheme dark = qv::mermaid_dark_theme();
    std::string_view source(reinterpret_cast<const char*>(data), size);
    bool use_dark = size > 0 && (data[0] & 1);
    auto svg = qv::mermaid_to_svg(source, use_dark ? dark : light);
    if (svg) (void)qv::rasterize_svg(*svg, 1.0f, 256.0f);
    (void)qv::split_text_layer(source);
    return 0;
}
