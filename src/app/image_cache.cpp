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
    if (it != image_textures.end() && it->second.modified == modified) return it->second.texture;
    std::optional<Texture> texture;
    if (auto image = load_image_file(path)) texture = textures.create(fit_image(*image, kLargestTexture));
    if (it != image_textures.end()) {
        if (it->second.texture) textures.release(*it->second.texture);
        it->second = {texture, modified};
    } else {
        image_textures.emplace(path, ImageTexture{texture, modified});
    }
    return texture;
}

void load_image_textures(App& app, const std::vector<std::filesystem::path>& paths,
                         std::map<std::filesystem::path, Texture>& out) {
    for (const auto& p : paths)
        if (auto t = app.image_texture(p)) out[p] = *t;
}

}  // namespace qv
