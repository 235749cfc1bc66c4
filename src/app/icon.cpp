/*
 * Supplies the icon as RGBA pixels, decoded from the PNG bytes linked into the program or, if that
 * fails, computed pixel by pixel.
 */
#include "app/icon.hpp"

#include <cmath>
#include <cstddef>

namespace qv {

// Generated at build time from assets/icon.png.
extern const unsigned char kIconPng[];
extern const std::size_t kIconPngSize;

std::string_view embedded_icon_png() { return {reinterpret_cast<const char*>(kIconPng), kIconPngSize}; }

RgbaImage icon_rgba() {
    auto decoded = decode_image_rgba(embedded_icon_png());
    if (decoded) return std::move(*decoded);
    return fallback_icon_rgba();
}

RgbaImage fallback_icon_rgba() {
    constexpr std::uint32_t n = 64;
    RgbaImage img{n, n, std::vector<std::uint8_t>(n * n * 4, 0)};
    for (std::uint32_t y = 0; y < n; ++y) {
        for (std::uint32_t x = 0; x < n; ++x) {
            const float u = static_cast<float>(x) / 64.0f - 0.5f;
            const float v = static_cast<float>(y) / 64.0f - 0.5f;
            const float au = std::fabs(u), av = std::fabs(v);
            if (!(au < 0.42f && av < 0.42f)) continue;
            // At x = y = 6 both distances are 0.406, giving hypot(0.106, 0.106) = 0.15 > 0.12, so
            // the pixel keeps its initial transparent zeros.
            if (au > 0.3f && av > 0.3f && std::hypot(au - 0.3f, av - 0.3f) > 0.12f) continue;  // rounded corner
            std::uint8_t* px = &img.pixels[(y * n + x) * 4];
            // The band around v = -u runs from bottom left to top right, as v grows downwards; the
            // radius limits its length.
            const bool stroke = std::fabs(u + v) < 0.07f && std::sqrt(u * u + v * v) < 0.3f;
            px[0] = stroke ? 255 : 219;
            px[1] = stroke ? 255 : 79;
            px[2] = stroke ? 255 : 79;
            px[3] = 255;
        }
    }
    return img;
}

}  // namespace qv
