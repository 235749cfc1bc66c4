/*
 * Checks the window icon in its two forms, the PNG embedded in the program and the one drawn by
 * code as a fallback. The embedded picture is followed from its raw bytes through the decoder to
 * the RGBA pixels. The drawn one is probed at chosen points along its edges and then scanned
 * whole, so a shifted border shows up even between the probes.
 */
#include <gtest/gtest.h>

#include "app/icon.hpp"

using namespace qv;

namespace {
struct Px {
    int r, g, b, a;
    bool operator==(const Px&) const = default;
};
Px at(const RgbaImage& img, std::uint32_t x, std::uint32_t y) {
    // Pixels lie row by row, four bytes each: at width 64, (32, 6) starts at byte (6 * 64 + 32) *
    // 4 = 1664. There is no range check, so the caller must know the image's size.
    const std::uint8_t* p = &img.pixels[(y * img.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}
}  // namespace

TEST(WindowIcon, EmbeddedPngDecodesTo512Square) {
    const auto png = embedded_icon_png();
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
    auto decoded = decode_image_rgba(png);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(decoded->width, 512u);
    EXPECT_EQ(decoded->height, 512u);
    const RgbaImage icon = icon_rgba();
    EXPECT_EQ(icon.width, 512u);
    EXPECT_EQ(icon.pixels.size(), 512u * 512u * 4u);
    EXPECT_EQ(at(icon, 0, 0).a, 0);      // outside the rounded square
    EXPECT_EQ(at(icon, 256, 40).a, 255);  // inside it
}

TEST(WindowIcon, FallbackPixels) {
    const RgbaImage img = fallback_icon_rgba();
    // These assertions stop the test on a wrong size, because the reads below index the buffer for
    // 64 x 64.
    ASSERT_EQ(img.width, 64u);
    ASSERT_EQ(img.height, 64u);
    ASSERT_EQ(img.pixels.size(), 64u * 64u * 4u);
    const Px clear{0, 0, 0, 0}, red{219, 79, 79, 255}, white{255, 255, 255, 255};
    struct Case {
        std::uint32_t x, y;
        Px want;
    } cases[] = {
        {0, 0, clear},    {5, 32, clear},   {59, 32, clear},  // |u| >= 0.42
        {6, 32, red},     {58, 32, red},    {32, 6, red},     // just inside the edges
        {6, 6, clear},    {58, 58, clear},  {57, 7, clear},   // rounded corners
        {10, 10, red},    {54, 54, red},                      // inside the corner arcs
        {32, 32, white},  {40, 24, white},  {45, 19, white},  {19, 45, white},  // the stroke u + v ≈ 0
        {46, 18, red},    {18, 46, red},                      // past its length 0.3
        {36, 32, white},  {37, 32, red},                      // |u + v| < 0.07: 4/64 yes, 5/64 no
        {32, 10, red},    {24, 24, red},                      // the other diagonal is plain
    };
    for (const auto& c : cases) EXPECT_EQ(at(img, c.x, c.y), c.want) << c.x << "," << c.y;

    int white_count = 0, opaque = 0;
    for (std::uint32_t i = 0; i < 64u * 64u; ++i) {
        const Px p{img.pixels[i * 4], img.pixels[i * 4 + 1], img.pixels[i * 4 + 2], img.pixels[i * 4 + 3]};
        EXPECT_TRUE(p == clear || p == red || p == white);
        white_count += p == white;
        opaque += p.a == 255;
    }
    // White is opaque too, so the two totals leave 2777 - 243 = 2534 red pixels.
    EXPECT_EQ(white_count, 243);
    EXPECT_EQ(opaque, 2777);
}
