// The clean view's Mermaid diagrams: looked up by key in the App's cache,
// rendered and uploaded only on a miss.
#include <algorithm>

#include "app/app.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/model/code_block.hpp"

namespace qv {

namespace {

constexpr std::size_t kMermaidCacheLimit = 65;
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

DiagramMap App::mermaid_diagram_pass(float pixels_per_point) {
    DiagramMap diagrams;
    // Without a texture device no picture could be shown: the code stays visible.
    if (!textures.available()) return diagrams;
    const auto blocks = mermaid_blocks_of(editor.blocks, editor.mermaid_edit, [](const EditorBlock& b) {
        return std::get_if<EditorBlock::Code>(&b.kind);
    });
    auto as_view = [](const std::variant<MermaidTexture, std::string>& v) -> std::variant<DiagramPicture, std::string> {
        if (const auto* t = std::get_if<MermaidTexture>(&v)) return DiagramPicture{t->texture.id, t->svg_width, t->svg_height};
        return std::get<std::string>(v);
    };
    for (const auto& [index, source] : blocks) {
        const std::uint64_t key = mermaid_diagram_key(source, palette.id, pixels_per_point);
        if (auto it = mermaid_textures.find(key); it != mermaid_textures.end()) {
            diagrams.emplace(index, as_view(it->second));
            continue;
        }
        const MermaidColors colors{mermaid_color(palette.editor_bg), mermaid_color(palette.text),
                                   mermaid_color(palette.accent), palette.dark};
        std::variant<MermaidTexture, std::string> value = std::string(kTooLarge);
        Result<MermaidImage> rendered = render_mermaid(source, colors, pixels_per_point);
        if (!rendered) {
            value = rendered.error();
        } else if (auto texture = textures.create(straight_alpha(*rendered))) {
            value = MermaidTexture{*texture, rendered->svg_width, rendered->svg_height};
        }
        if (mermaid_textures.size() >= kMermaidCacheLimit) {
            // Released textures are deleted only once the frame has been drawn.
            for (const auto& [k, v] : mermaid_textures)
                if (const auto* t = std::get_if<MermaidTexture>(&v)) textures.release(t->texture);
            mermaid_textures.clear();
        }
        diagrams.emplace(index, as_view(value));
        mermaid_textures.emplace(key, std::move(value));
    }
    return diagrams;
}

}  // namespace qv
