#pragma once
// Writing rendered diagrams as PNG files for looking at, with the palettes
// of the app's light and dark themes.
#include <stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "editor/mermaid/mermaid.hpp"

namespace qv::gallery {

inline MermaidColors light_colors() { return {{255, 255, 255, 255}, {0x33, 0x33, 0x33, 255}, {0x4a, 0x6c, 0xf7, 255}, false}; }
inline MermaidColors dark_colors() { return {{0x33, 0x33, 0x33, 255}, {0xdd, 0xdd, 0xdd, 255}, {0x4a, 0x6c, 0xf7, 255}, true}; }

// The premultiplied picture as a straight-alpha PNG.
inline void write_png(const std::filesystem::path& file, const MermaidImage& img) {
    std::vector<std::uint8_t> straight(img.rgba);
    for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
        unsigned a = straight[i + 3];
        if (a == 0 || a == 255) continue;
        for (int k = 0; k < 3; ++k) straight[i + k] = static_cast<std::uint8_t>(std::min(255u, (straight[i + k] * 255u + a / 2) / a));
    }
    stbi_write_png(file.c_str(), static_cast<int>(img.width), static_cast<int>(img.height), 4, straight.data(),
                   static_cast<int>(img.width * 4));
}

}  // namespace qv::gallery
