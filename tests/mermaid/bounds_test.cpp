// Sources made to hang or crash the renderer end with a picture or their
// error: dates, durations, counts, nesting and sizes are bounded.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "editor/mermaid/mermaid.hpp"
#include "gallery_png.hpp"
#include "hostile_sources.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

TEST(MermaidBounds, HostileSourcesGiveAPictureOrTheirError) {
    for (const auto& c : hostile::cases()) {
        auto t0 = std::chrono::steady_clock::now();
        auto r = render_mermaid(c.source, gallery::light_colors(), 2.0f);
        if (std::getenv("QV_BOUNDS_TIMES"))
            std::printf("%-45s %6.0f ms\n", c.name.c_str(),
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (c.error.empty()) {
            EXPECT_TRUE(r.ok()) << c.name << ": " << (r.ok() ? "" : r.error());
            if (r.ok()) {
                EXPECT_LE(std::max(r->width, r->height), 4096u) << c.name;
            }
        } else {
            ASSERT_FALSE(r.ok()) << c.name;
            EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
            EXPECT_TRUE(is_valid_utf8(r.error())) << c.name;
            EXPECT_LE(char_count(r.error()), 320u) << c.name;
        }
    }
}

}  // namespace
}  // namespace qv
