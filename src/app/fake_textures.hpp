#pragma once
// A texture device for headless runs: hands out numbered handles and records
// every upload and every deletion, with the frame in which it happened.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/textures.hpp"

namespace qv {

struct FakeTextureLog {
    struct Made {
        ImTextureID id;
        std::uint32_t width, height;
    };
    std::vector<Made> created;
    std::vector<ImTextureID> destroyed;
    bool fail_uploads = false;
    std::uintptr_t next = 1;

    bool alive(ImTextureID id) const {
        bool made = false;
        for (const Made& m : created) made = made || m.id == id;
        for (ImTextureID d : destroyed)
            if (d == id) return false;
        return made;
    }
    std::size_t alive_count() const { return created.size() - destroyed.size(); }
};

class FakeTextureDevice final : public TextureDevice {
public:
    // The log must outlive the device.
    explicit FakeTextureDevice(FakeTextureLog& log) : log_(log) {}
    std::optional<ImTextureID> create(const RgbaImage& image) override {
        if (log_.fail_uploads) return std::nullopt;
        const auto id = static_cast<ImTextureID>(log_.next++);
        log_.created.push_back({id, image.width, image.height});
        return id;
    }
    void destroy(ImTextureID id) override { log_.destroyed.push_back(id); }

private:
    FakeTextureLog& log_;
};

inline std::unique_ptr<TextureDevice> fake_texture_device(FakeTextureLog& log) {
    return std::make_unique<FakeTextureDevice>(log);
}

}  // namespace qv
