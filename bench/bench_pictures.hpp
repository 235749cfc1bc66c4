#pragma once
// The picture the benchmarks show: a photo-sized (1600 × 1200) JPEG with
// gradients and a pattern, written once and hard-linked where notes name one.
#include <filesystem>

#include "store/fs.hpp"
#include "store/image_codec.hpp"

namespace qv {

// Writes the picture to `file`; false when that fails.
inline bool write_bench_photo(const std::filesystem::path& file) {
    RgbaImage img;
    img.width = 1600;
    img.height = 1200;
    img.pixels.resize(std::size_t{1600} * 1200 * 4);
    for (std::uint32_t y = 0; y < img.height; ++y)
        for (std::uint32_t x = 0; x < img.width; ++x) {
            std::uint8_t* p = &img.pixels[(std::size_t{y} * img.width + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / img.width);
            p[1] = static_cast<std::uint8_t>(y * 255 / img.height);
            p[2] = static_cast<std::uint8_t>((x ^ y) & 0xff);
            p[3] = 255;
        }
    const auto jpg = encode_image_for_extension(img, "jpg");
    return jpg && write_file_safe(file, *jpg).ok();
}

}  // namespace qv
