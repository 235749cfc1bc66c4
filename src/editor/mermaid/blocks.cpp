// The light part of mermaid.hpp: which code blocks hold diagrams, colours
// and bitmap sizes. It needs none of the rendering libraries, so the program
// links it directly and loads the renderer (render.cpp) only for a diagram.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/mermaid/mermaid.hpp"
#include "store/text.hpp"

namespace qv {

std::string mermaid_hex(MermaidColor c) {
    // A hash, six digits and the terminator fill the 8 bytes exactly; (255, 128, 0) gives
    // "#ff8000".
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

MermaidRasterSize mermaid_raster_size(float svg_width, float svg_height, float pixels_per_point, float max_side) {
    float s = std::clamp(std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f, 0.5f, 4.0f);
    // The 1 keeps the division below from dividing by zero for an empty drawing.
    float m = std::max({svg_width, svg_height, 1.0f});
    // Applied after the clamp, so the side limit wins over the minimum scale of 0.5: a drawing of
    // 8000 × 1000 with max_side 2000 is scaled by 0.25 to 2000 × 250.
    s = std::min(s, max_side / m);
    MermaidRasterSize r;
    r.scale = s;
    r.width = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(svg_width * s)));
    r.height = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(svg_height * s)));
    return r;
}

// Which code blocks are diagrams.

namespace {
constexpr std::string_view diagram_keywords[] = {
    "flowchart", "graph",    "sequenceDiagram", "classDiagram", "stateDiagram",       "erDiagram",
    "pie",       "gantt",    "journey",         "mindmap",      "xychart",            "requirementDiagram",
    "timeline",  "gitGraph", "quadrantChart",   "C4Context",
};
}

bool is_mermaid_block(std::string_view opener, std::string_view body) {
    std::string_view info = trim_start(opener);
    while (!info.empty() && info.front() == '`') info.remove_prefix(1);
    info = trim(info);
    // A named language settles the matter; the body is examined only when the fence carries no
    // info text.
    if (!info.empty()) return equals_ignore_ascii_case(info, "mermaid");
    std::size_t pos = 0;
    while (pos <= body.size()) {
        std::size_t nl = body.find('\n', pos);
        std::string_view line = body.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        // Blank lines and "%%" comments may precede the diagram's header. The first other line
        // decides alone, whatever follows it.
        bool skip = line.empty() || (line.size() >= 2 && line.starts_with("%%"));
        if (!skip) {
            // A prefix is enough, so "graph TD" and "stateDiagram-v2" both match; case matters
            // here, unlike in the info text.
            for (auto k : diagram_keywords)
                if (line.starts_with(k)) return true;
            return false;
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return false;
}

std::vector<std::pair<std::size_t, std::string>> mermaid_blocks(std::span<const MermaidCodeBlock> code_blocks,
                                                                std::optional<std::size_t> mermaid_edit) {
    std::vector<std::pair<std::size_t, std::string>> out;
    for (const auto& b : code_blocks) {
        // The block with the index in mermaid_edit is left out. The others keep their order, and
        // their bodies are copied into the result.
        if (mermaid_edit && *mermaid_edit == b.index) continue;
        if (is_mermaid_block(b.opener, b.body)) out.emplace_back(b.index, std::string(b.body));
    }
    return out;
}

}  // namespace qv
