#pragma once
// Small image codec: PNG encoding of 8-bit pixels into memory, and decoding of
// common raster formats (PNG, JPEG, BMP, GIF, ...) into 8-bit RGBA pixels.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/result.hpp"

namespace qv {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // 4 bytes per pixel, rows top to bottom, no padding
};

// `pixels` holds width × height × channels bytes; channels is 3 (RGB) or 4 (RGBA).
Result<std::string> encode_png(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, int channels);
Result<std::string> encode_png_rgb(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height);
Result<std::string> encode_png_rgba(const RgbaImage& image);

Result<RgbaImage> decode_image_rgba(std::string_view bytes);

// Encodes 8-bit RGBA pixels in the format a file extension names ("png",
// "jpg"/"jpeg" without alpha, "bmp", "tga"; any letter case, with or without the dot).
Result<std::string> encode_image_for_extension(const RgbaImage& image, std::string_view extension);

}  // namespace qv
