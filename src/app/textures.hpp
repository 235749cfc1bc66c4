#pragma once
// Textures for Dear ImGui without any GL here. The window layer installs a
// device that uploads pixels (OpenGL in src/app/platform, a fake in tests);
// the App makes and releases textures through `Textures` on the UI thread.
//
// A texture may still be named by the draw data of the frame being built, so
// a release only queues it; the window loop (and the headless harness) calls
// `frame_rendered` once that frame has been drawn, and only then is the GPU
// texture deleted.
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <imgui.h>

#include "store/image_codec.hpp"

namespace qv {

// What the GPU side offers.
struct TextureDevice {
    virtual ~TextureDevice() = default;
    // 8-bit RGBA with straight alpha, rows top to bottom; sampled linearly,
    // clamped at the edges, no mipmaps. None when the upload fails.
    virtual std::optional<ImTextureID> create(const RgbaImage& image) = 0;
    virtual void destroy(ImTextureID id) = 0;
};

// A texture made through `Textures`: its handle and pixel size. Copies name the
// same texture; whoever made it releases it once.
struct Texture {
    ImTextureID id{};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const Texture&) const = default;
};

// The pixel bytes a texture holds.
inline std::size_t texture_bytes(const Texture& t) { return std::size_t{t.width} * t.height * 4; }

class Textures;

// Drops the least recently shown entries of a picture cache (a map whose
// values hold `used`, the frame that last asked for them, and an optional
// `texture`) while `over` holds, never one asked for in frame `now`. Their
// textures are released (deleted once the frame has been drawn) and their
// bytes taken off `bytes`.
template <class Map, class Over>
void evict_least_recent(Map& entries, Textures& textures, std::uint64_t now, std::size_t& bytes, Over over);

// Keeps such a cache within `max_bytes` of textures and `max_entries` entries.
template <class Map>
void trim_picture_cache(Map& entries, Textures& textures, std::uint64_t now, std::size_t max_bytes,
                        std::size_t max_entries);

class Textures {
public:
    Textures() = default;
    ~Textures();
    Textures(const Textures&) = delete;
    Textures& operator=(const Textures&) = delete;

    void install(std::unique_ptr<TextureDevice> device);
    bool available() const { return device_ != nullptr; }

    // None without a device, for an empty or malformed image, or when the
    // upload fails.
    std::optional<Texture> create(const RgbaImage& image);
    // Queued until the frame being built has been drawn.
    void release(const Texture& texture);
    // The frame has been drawn: deletes the textures released before.
    void frame_rendered();

    std::size_t live_count() const { return live_.size(); }
    std::size_t queued_count() const { return queued_.size(); }

private:
    std::unique_ptr<TextureDevice> device_;
    std::set<ImTextureID> live_;
    std::vector<ImTextureID> queued_;
};

template <class Map, class Over>
void evict_least_recent(Map& entries, Textures& textures, std::uint64_t now, std::size_t& bytes, Over over) {
    while (over()) {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (oldest == entries.end() || it->second.used < oldest->second.used) oldest = it;
        if (oldest == entries.end() || oldest->second.used == now) break;
        if (oldest->second.texture) {
            bytes -= texture_bytes(*oldest->second.texture);
            textures.release(*oldest->second.texture);
        }
        entries.erase(oldest);
    }
}

template <class Map>
void trim_picture_cache(Map& entries, Textures& textures, std::uint64_t now, std::size_t max_bytes,
                        std::size_t max_entries) {
    std::size_t bytes = 0;
    for (const auto& [key, entry] : entries)
        if (entry.texture) bytes += texture_bytes(*entry.texture);
    evict_least_recent(entries, textures, now, bytes,
                       [&] { return bytes > max_bytes || entries.size() > max_entries; });
}

}  // namespace qv
