// Renders the sample vault's diagrams and one diagram per supported type in
// both themes and writes them as PNG files into the build folder, to be looked at.
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <filesystem>

#include "editor/mermaid/mermaid.hpp"
#include "samples.hpp"

namespace qv {
namespace {

MermaidColors light_colors() { return {{255, 255, 255, 255}, {0x33, 0x33, 0x33, 255}, {0x4a, 0x6c, 0xf7, 255}, false}; }
MermaidColors dark_colors() { return {{0x33, 0x33, 0x33, 255}, {0xdd, 0xdd, 0xdd, 255}, {0x4a, 0x6c, 0xf7, 255}, true}; }

void write_png(const std::filesystem::path& file, const MermaidImage& img) {
    std::vector<std::uint8_t> straight(img.rgba);
    for (std::size_t i = 0; i + 3 < straight.size(); i += 4) {
        unsigned a = straight[i + 3];
        if (a == 0 || a == 255) continue;
        for (int k = 0; k < 3; ++k) straight[i + k] = static_cast<std::uint8_t>(std::min(255u, (straight[i + k] * 255u + a / 2) / a));
    }
    stbi_write_png(file.c_str(), static_cast<int>(img.width), static_cast<int>(img.height), 4, straight.data(),
                   static_cast<int>(img.width * 4));
}

TEST(MermaidGallery, WritesEveryDiagramInBothThemes) {
    std::filesystem::path dir = std::filesystem::path(QV_BUILD_DIR) / "mermaid-gallery";
    std::filesystem::create_directories(dir);
    auto all = samples::vault_samples();
    for (auto& s : samples::gallery()) all.push_back(s);
    for (const auto& s : all) {
        for (bool dark : {false, true}) {
            auto r = render_mermaid(s.source, dark ? dark_colors() : light_colors(), 2.0f);
            ASSERT_TRUE(r.ok()) << s.name << ": " << r.error();
            EXPECT_GT(r->width, 50u) << s.name;
            write_png(dir / (s.name + (dark ? "-dark.png" : "-default.png")), *r);
        }
    }
}

}  // namespace
}  // namespace qv
