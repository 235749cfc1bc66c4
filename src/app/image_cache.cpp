#include "app/image_cache.hpp"

#include <algorithm>

#include "app/app.hpp"
#include "app/image_files.hpp"

namespace qv {

namespace {

PixelSize texture_limit(PixelSize box) {
    return {std::clamp<std::uint32_t>(box.width, 1, kLargestTexture.width),
            std::clamp<std::uint32_t>(box.height, 1, kLargestTexture.height)};
}

// A texture made for another box still serves when it has at least the pixels
// the picture takes in this one (a smaller box keeps the larger texture).
bool serves(const Texture& texture, PixelSize size, PixelSize limit) {
    const PixelSize want = fit_size(size, limit);
    return texture.width >= want.width && texture.height >= want.height;
}

}  // namespace

std::optional<Picture> App::image_texture(const std::filesystem::path& path, PixelSize box) {
    if (!textures.available()) return std::nullopt;
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    const PixelSize limit = texture_limit(box);
    auto it = image_textures.find(path);
    if (it != image_textures.end() && it->second.modified == modified &&
        (!it->second.texture || serves(*it->second.texture, it->second.size, limit))) {
        it->second.used = frame_number;
        if (!it->second.texture) return std::nullopt;
        return Picture{*it->second.texture, it->second.size};
    }
    // Decoded, shrunk to the size it is shown at and uploaded; the decoded
    // pixels go at the end of this block, only the texture stays.
    ImageTexture entry{std::nullopt, {}, modified, frame_number};
    if (auto image = load_image_file(path)) {
        entry.size = {image->width, image->height};
        entry.texture = textures.create(fit_image(std::move(*image), limit));
        image.reset();
        release_freed_memory();
    }
    if (it != image_textures.end()) {
        if (it->second.texture) textures.release(*it->second.texture);
        it->second = entry;
    } else {
        image_textures.emplace(path, entry);
    }
    if (!entry.texture) return std::nullopt;
    return Picture{*entry.texture, entry.size};
}

void App::trim_image_textures() {
    // What this frame shows stays; a texture released goes once the frame was drawn.
    trim_picture_cache(image_textures, textures, frame_number, image_cache_bytes, image_cache_entries);
    trim_mermaid_textures();
}

void load_image_textures(App& app, const std::vector<std::filesystem::path>& paths, PixelSize box,
                         std::map<std::filesystem::path, Picture>& out) {
    for (const auto& p : paths)
        if (auto t = app.image_texture(p, box)) out[p] = *t;
}

}  // namespace qv
