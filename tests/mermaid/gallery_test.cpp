// Renders the sample vault's diagrams and one diagram per supported type in
// both themes and writes them as PNG files into the build folder, to be looked at.
#include <gtest/gtest.h>

#include <filesystem>

#include "editor/mermaid/mermaid.hpp"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include "gallery_png.hpp"
#include "samples.hpp"

namespace qv {
namespace {

using gallery::dark_colors;
using gallery::light_colors;
using gallery::write_png;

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
