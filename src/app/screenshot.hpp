#pragma once
// Screenshot mode: after the interface has settled, an image of the window is
// written to the file named on the command line and the window closes.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app/frame_io.hpp"
#include "store/result.hpp"

namespace qv {

// Where the window leaves the captured image for the next frame.
struct ScreenshotSlot {
    std::mutex lock;
    std::optional<RgbaImage> image;
};

struct ScreenshotState {
    std::filesystem::path path;
    std::shared_ptr<ScreenshotSlot> slot = std::make_shared<ScreenshotSlot>();
    std::uint32_t frames = 0;
    bool requested = false;
};

// One frame of screenshot mode: counts frames, asks for the image at frame 120,
// writes it when it has arrived and closes the window; gives up after 900.
void screenshot_step(ScreenshotState& state, FrameIO& io);

// Premultiplied to straight alpha, in 32-bit floats.
RgbaImage unpremultiply(const RgbaImage& image);

// Encodes 8-bit RGBA pixels in the format the path's extension names (png,
// jpg/jpeg, bmp, tga) and writes the file safely.
Status write_image_file(const std::filesystem::path& path, const RgbaImage& image);

// The folder the screenshot run writes its sample vault into: inside
// $XDG_RUNTIME_DIR, or else inside a folder of the temporary folder that only
// the current user owns ("quorvel-{uid}", mode 0700). None when no such folder
// can be had (it exists and belongs to someone else, or is a link).
std::optional<std::filesystem::path> screenshot_vault_folder();

}  // namespace qv
