#include "app/image_cache.hpp"

#include "app/app.hpp"
#include "app/image_files.hpp"

namespace qv {

namespace {
constexpr PixelSize kLargestTexture{2048, 2048};
}

std::optional<Texture> App::image_texture(const std::filesystem::path& path) {
    if (!textures.available()) return std::nullopt;
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(path, ec);
    if (ec) return std::nullopt;
    auto it = image_textures.find(path);
    if (it != image_textures.end() && it->second.modified == modified) {
        it->second.used = frame_number;
        return it->second.texture;
    }
    std::optional<Texture> texture;
    if (auto image = load_image_file(path)) texture = textures.create(fit_image(*image, kLargestTexture));
    if (it != image_textures.end()) {
        if (it->second.texture) textures.release(*it->second.texture);
        it->second = {texture, modified, frame_number};
    } else {
        image_textures.emplace(path, ImageTexture{texture, modified, frame_number});
    }
    return texture;
}

void App::trim_image_textures() {
    std::size_t bytes = 0;
    for (const auto& [path, entry] : image_textures)
        if (entry.texture) bytes += texture_bytes(*entry.texture);
    // What this frame shows stays; a texture released goes once the frame was drawn.
    evict_least_recent(image_textures, textures, frame_number, bytes, [&] {
        return bytes > image_cache_bytes || image_textures.size() > image_cache_entries;
    });
}

void load_image_textures(App& app, const std::vector<std::filesystem::path>& paths,
                         std::map<std::filesystem::path, Texture>& out) {
    for (const auto& p : paths)
        if (auto t = app.image_texture(p)) out[p] = *t;
}

}  // namespace qv
