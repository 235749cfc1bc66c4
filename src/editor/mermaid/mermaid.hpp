#pragma once
// Mermaid diagrams in the editor: which code blocks hold diagrams, and turning
// a diagram's source into a bitmap.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/result.hpp"

namespace qv {

// An 8-bit colour, straight (not premultiplied) alpha.
struct MermaidColor {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// The palette colours handed to the diagram rendering.
struct MermaidColors {
    MermaidColor background;  // the theme's background
    MermaidColor text;        // the light theme's text colours
    MermaidColor accent;      // carried, not used by the renderer
    bool dark = false;        // dark theme instead of the default light one
};

// A rendered diagram: premultiplied RGBA rows, top to bottom, and the size of
// the SVG it came from (in SVG units).
struct MermaidImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;
    float svg_width = 0;
    float svg_height = 0;
};

// The part of a code block that decides whether it is a diagram.
struct MermaidCodeBlock {
    std::size_t index = 0;    // the block's index in the note's block list
    std::string_view opener;  // the opening fence line as written
    std::string_view body;    // the lines between the fences
};

// Whether a fenced code block (its opening line and body) holds Mermaid source.
bool is_mermaid_block(std::string_view opener, std::string_view body);

// The Mermaid blocks among the given code blocks, in order, as (block index,
// copy of the body), leaving out the block shown as source (`mermaid_edit`).
std::vector<std::pair<std::size_t, std::string>> mermaid_blocks(std::span<const MermaidCodeBlock> code_blocks,
                                                                std::optional<std::size_t> mermaid_edit);

// Any block list: `code_of(block)` gives a pointer to a record with `opener`
// and `body`, or null for blocks that are not code.
template <class Blocks, class CodeOf>
std::vector<std::pair<std::size_t, std::string>> mermaid_blocks_of(const Blocks& blocks,
                                                                   std::optional<std::size_t> mermaid_edit,
                                                                   CodeOf code_of) {
    std::vector<MermaidCodeBlock> code;
    std::size_t i = 0;
    for (const auto& b : blocks) {
        if (const auto* c = code_of(b)) code.push_back({i, c->opener, c->body});
        ++i;
    }
    return mermaid_blocks(code, mermaid_edit);
}

// The scale and bitmap size for an SVG of the given size at a display scale.
struct MermaidRasterSize {
    float scale = 1;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
};
// `max_side` is the longest side the bitmap may have (4096 pixels in the app).
MermaidRasterSize mermaid_raster_size(float svg_width, float svg_height, float pixels_per_point,
                                      float max_side = 4096);

// "#rrggbb" of a colour (alpha is not written).
std::string mermaid_hex(MermaidColor c);

// Source to bitmap at the display scale, or a German error text.
Result<MermaidImage> render_mermaid(std::string_view source, const MermaidColors& colors, float pixels_per_point);

// SVG text to bitmap (the rasteriser step of render_mermaid).
Result<MermaidImage> rasterize_svg(std::string_view svg, float pixels_per_point, float max_side = 4096);

}  // namespace qv
