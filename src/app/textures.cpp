/*
 * Tracks GPU textures from upload to deletion. create puts a handle into live_, release moves it
 * to queued_, and frame_rendered destroys what is queued, so a handle stays valid while draw data
 * may still name it.
 */
#include "app/textures.hpp"

namespace qv {

Textures::~Textures() {
    // No frame follows: whatever is still alive goes now.
    if (!device_) return;
    for (ImTextureID id : live_) device_->destroy(id);
}

void Textures::install(std::unique_ptr<TextureDevice> device) {
    if (device_)
        for (ImTextureID id : live_) device_->destroy(id);
    live_.clear();
    queued_.clear();
    device_ = std::move(device);
}

std::optional<Texture> Textures::create(const RgbaImage& image) {
    // The cast makes the product a size_t before it can overflow 32 bits; a 2 by 3 image needs
    // exactly 24 bytes.
    if (!device_ || image.width == 0 || image.height == 0 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return std::nullopt;
    const std::optional<ImTextureID> id = device_->create(image);
    if (!id) return std::nullopt;
    live_.insert(*id);
    return Texture{*id, image.width, image.height};
}

void Textures::release(const Texture& texture) {
    // Only textures of ours, and each once.
    if (live_.count(texture.id) == 0) return;
    live_.erase(texture.id);
    queued_.push_back(texture.id);
}

void Textures::frame_rendered() {
    if (queued_.empty()) return;
    std::vector<ImTextureID> now;
    now.swap(queued_);
    if (device_)
        for (ImTextureID id : now) device_->destroy(id);
}

}  // namespace qv
