// The clean view's Mermaid diagrams: looked up by key in the App's cache,
// rendered and uploaded only on a miss; the cache keeps the least recently
// shown within its bounds.
#include <algorithm>

#include "app/app.hpp"
#include "app/image_files.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/model/code_block.hpp"

namespace qv {

namespace {

constexpr const char* kTooLarge = "Diagramm ist zu groß";

MermaidColor mermaid_color(Rgba c) { return MermaidColor{c.r, c.g, c.b, c.a}; }

// The renderer gives premultiplied pixels; textures take straight alpha.
RgbaImage straight_alpha(const MermaidImage& image) {
    RgbaImage out;
    out.width = image.width;
    out.height = image.height;
    out.pixels = image.rgba;
    for (std::size_t i = 0; i + 3 < out.pixels.size(); i += 4) {
        const unsigned a = out.pixels[i + 3];
        if (a == 0 || a == 255) continue;
        for (std::size_t k = 0; k < 3; ++k)
            out.pixels[i + k] = static_cast<std::uint8_t>(std::min(255u, (out.pixels[i + k] * 255u + a / 2) / a));
    }
    return out;
}

}  // namespace

DiagramMap App::mermaid_diagram_pass(float pixels_per_point, std::uint32_t widest_pixels) {
    DiagramMap diagrams;
    // Without a texture device no picture could be shown: the code stays visible.
    if (!textures.available()) return diagrams;
    const auto blocks = mermaid_blocks_of(editor.blocks, editor.mermaid_edit, [](const EditorBlock& b) {
        return std::get_if<EditorBlock::Code>(&b.kind);
    });
    widest_pixels = std::max<std::uint32_t>(widest_pixels, 1);
    auto as_view = [](const MermaidTexture& v) -> std::variant<DiagramPicture, std::string> {
        if (v.texture) return DiagramPicture{v.texture->id, v.svg_width, v.svg_height};
        return v.error;
    };
    for (const auto& [index, source] : blocks) {
        const std::uint64_t key = mermaid_diagram_key(source, palette.id, pixels_per_point);
        auto it = mermaid_textures.find(key);
        // A texture shrunk for a narrower column than the widest one now is rendered again.
        if (it != mermaid_textures.end() &&
            (!it->second.texture ||
             it->second.texture->width >= std::min(it->second.rendered_width, widest_pixels))) {
            it->second.used = frame_number;
            diagrams.emplace(index, as_view(it->second));
            continue;
        }
        const MermaidColors colors{mermaid_color(palette.editor_bg), mermaid_color(palette.text),
                                   mermaid_color(palette.accent), palette.dark};
        MermaidTexture value;
        value.error = kTooLarge;
        value.used = frame_number;
        Result<MermaidImage> rendered = render_mermaid(source, colors, pixels_per_point);
        if (!rendered) {
            value.error = rendered.error();
        } else {
            // Drawn at most as wide as the column: the texture holds no more pixels than that.
            value.rendered_width = rendered->width;
            if (auto texture = textures.create(
                    fit_image(straight_alpha(*rendered), {widest_pixels, std::max<std::uint32_t>(rendered->height, 1)}))) {
                value.texture = texture;
                value.svg_width = rendered->svg_width;
                value.svg_height = rendered->svg_height;
                value.error.clear();
            }
        }
        if (rendered) *rendered = MermaidImage{};  // its pixels go before the memory is handed back
        release_freed_memory();
        diagrams.emplace(index, as_view(value));
        if (it != mermaid_textures.end()) {
            if (it->second.texture) textures.release(*it->second.texture);
            it->second = std::move(value);
        } else {
            mermaid_textures.emplace(key, std::move(value));
        }
    }
    return diagrams;
}

void App::trim_mermaid_textures() {
    trim_picture_cache(mermaid_textures, textures, frame_number, mermaid_cache_bytes, mermaid_cache_entries);
}

}  // namespace qv
