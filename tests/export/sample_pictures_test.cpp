/*
 * Draws the sample pictures into raw RGB buffers, three bytes a pixel and row after row from the
 * top, and checks them in two ways. Hashes over whole buffers notice a change in a single byte,
 * while the later tests work out the colour expected at chosen pixels and so show where a drawing
 * went wrong. The geometry is computed again here in float, so these formulas and the drawing code
 * have to change together. A deliberate change to a drawing also needs new pinned hashes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "export/sample_pictures.hpp"

using namespace qv;

namespace {

// Holds the channels as int, so that colours computed in a test compare directly with bytes read
// from a buffer.
struct Px {
    int r, g, b;
    bool operator==(const Px&) const = default;
};
Px at(const std::vector<std::uint8_t>& img, std::uint32_t width, std::uint32_t x, std::uint32_t y) {
    // Widened before multiplying, so the product is not cut to 32 bits. In a picture 480 wide,
    // pixel (1, 2) starts at (2 × 480 + 1) × 3 = 2883. Nothing checks the range: an x equal to the
    // width would quietly read the next row.
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return {img[i], img[i + 1], img[i + 2]};
}

// Mixes in each byte by xor and then multiplies, wrapping modulo 2^64, so the order of the bytes
// counts as well as their values. The pinned numbers below hold only for this start value and this
// multiplier.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
    std::uint64_t h = 1469598103934665603ull;
    for (auto b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

}  // namespace

TEST(SamplePictures, GeneratorAndDeterminism) {
    Xorshift32 rng{777};
    EXPECT_EQ(rng.next(), 205866009u);
    // A fresh generator with the same seed, so that fraction() starts from the same first number:
    // 205866009 % 10000 = 6009, giving 0.6009.
    Xorshift32 frac{777};
    EXPECT_FLOAT_EQ(frac.fraction(), static_cast<float>(205866009u % 10000u) / 10000.0f);

    EXPECT_EQ(pizza_toppings(480, 340).size(), 26u);
    EXPECT_EQ(plant_leaves(480, 340).size(), 140u);
    // Two calls in one process must agree, so no generator state may carry over from one drawing
    // to the next.
    EXPECT_EQ(draw_plants_image(480, 340), draw_plants_image(480, 340));
    EXPECT_EQ(draw_pizza_image(31, 17), draw_pizza_image(31, 17));
    EXPECT_EQ(draw_iceberg_image(7, 3).size(), 7u * 3u * 3u);
    EXPECT_TRUE(draw_printer_image(0, 0).empty());
}

// Pins the exact bytes at the sizes the sample vault uses: a change of the float
// arithmetic (contraction into FMA, fast-math, double overloads) shows up here.
TEST(SamplePictures, BytesAtSampleVaultSizesArePinned) {
    EXPECT_EQ(fnv1a(draw_iceberg_image(960, 470)), 9096724102313781991ull);
    EXPECT_EQ(fnv1a(draw_plants_image(480, 340)), 14587524836993713617ull);
    EXPECT_EQ(fnv1a(draw_pizza_image(480, 340)), 1686423505570591138ull);
    EXPECT_EQ(fnv1a(draw_printer_image(720, 420)), 1620256859369951599ull);
}

TEST(SamplePictures, IcebergTopRowIsSky) {
    const auto img = draw_iceberg_image(960, 470);
    // The extra parentheses around Px{...} are needed: the preprocessor would otherwise take the
    // commas inside the braces as separators between macro arguments.
    for (std::uint32_t x = 0; x < 960; ++x) ASSERT_EQ(at(img, 960, x, 0), (Px{88, 112, 140})) << x;
    // Low down every column is near ice, never sky.
    EXPECT_NE(at(img, 960, 100, 469), (Px{88 + 61, 112 + 59, 140 + 51}));
}

TEST(SamplePictures, PizzaCrustCentreAndBackground) {
    const std::uint32_t w = 480, h = 340;
    const auto img = draw_pizza_image(w, h);
    const float W = float(w), H = float(h);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const float u = float(x) / W, v = float(y) / H;
            // The horizontal part is scaled by W / H, which measures r in picture heights and
            // makes the crust a circle. Pixel (367, 170) is 127 pixels right of the centre, so r =
            // 127 / 340 = 0.374, inside the band.
            const float r = std::sqrt(((u - 0.5f) * W / H) * ((u - 0.5f) * W / H) + (v - 0.5f) * (v - 0.5f));
            if (r > 0.352f && r < 0.398f) {
                ASSERT_EQ(at(img, w, x, y), (Px{205, 140, 70})) << x << "," << y;
            }
        }
    }
    const Px centre = at(img, w, w / 2, h / 2);
    // Four colours are accepted, so the check does not depend on which topping, if any, covers the
    // centre.
    EXPECT_TRUE(centre == (Px{235, 214, 170}) || centre == (Px{196, 70, 48}) || centre == (Px{205, 45, 40}) ||
                centre == (Px{70, 140, 60}));
    // Corner (0,0): s = 0, plain background.
    EXPECT_EQ(at(img, w, 0, 0), (Px{40, 42, 46}));
    // (1,0): s = 7/17 × 18 = 7.41 -> 47, 49, 53.
    EXPECT_EQ(at(img, w, 1, 0), (Px{47, 49, 53}));
}

TEST(SamplePictures, PrinterBaseStripAndShapes) {
    const std::uint32_t w = 720, h = 420;
    const auto img = draw_printer_image(w, h);
    // 378 / 420 is exactly 0.9 and not above it, so the strip starts one row further down.
    for (std::uint32_t y = 379; y < h; ++y)  // v > 0.9 from row 379 on
        for (std::uint32_t x = 0; x < w; ++x) ASSERT_EQ(at(img, w, x, y), (Px{52, 50, 48})) << x << "," << y;
    EXPECT_EQ(at(img, w, std::uint32_t(0.38f * w), std::uint32_t(0.7f * h)), (Px{214, 112, 52}));  // triangle
    EXPECT_EQ(at(img, w, std::uint32_t(0.65f * w), std::uint32_t(0.62f * h)), (Px{230, 230, 225}));
    EXPECT_EQ(at(img, w, std::uint32_t(0.75f * w), std::uint32_t(0.62f * h)), (Px{212, 98, 54}));
    EXPECT_EQ(at(img, w, 0, 0), (Px{30, 26, 24}));
}

// Repaints the leaves pixel by pixel (the last leaf covering a pixel wins) and
// compares: leaves are clipped at the border, never wrapped into the next row.
TEST(SamplePictures, PlantLeavesAreClippedNotWrapped) {
    for (auto [w, h] : {std::pair<std::uint32_t, std::uint32_t>{480, 340}, {37, 300}}) {
        const auto img = draw_plants_image(w, h);
        const auto leaves = plant_leaves(w, h);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x) {
                const float t = float(y) / float(h);
                // The background runs from the top colour towards the bottom one: halfway down, t
                // = 0.5 gives 36, 61, 37. t stays below 1 even in the last row.
                float c[3] = {28.0f + 16.0f * t, 52.0f + 18.0f * t, 34.0f + 6.0f * t};
                for (const auto& l : leaves) {
                    // Both sides become int before the subtraction, because unsigned values would
                    // wrap for pixels left of or above the centre. This also cuts the leaf's
                    // centre to a whole pixel.
                    const float dx = float(int(x) - int(l.cx)), dy = float(int(y) - int(l.cy));
                    // Turns the offset into the leaf's own axes, a across it and b along it. At
                    // angle 0, a is dy and b is dx, so the leaf lies flat.
                    const float a = -dx * std::sin(l.angle) + dy * std::cos(l.angle);
                    const float b = dx * std::cos(l.angle) + dy * std::sin(l.angle);
                    if ((a / l.half_width) * (a / l.half_width) + (b / l.half_length) * (b / l.half_length) < 1.0f) {
                        // Brightest on the midrib and darker towards the sides: a = 0 gives 1.0,
                        // half the half-width gives 0.9, and the edge approaches 0.8.
                        const float shade = (1.0f - std::fabs(a / l.half_width)) * 0.2f + 0.8f;
                        c[0] = l.r * shade;
                        c[1] = l.g * shade;
                        c[2] = l.b * shade;
                    }
                }
                ASSERT_EQ(at(img, w, x, y), (Px{int(c[0]), int(c[1]), int(c[2])})) << w << ": " << x << "," << y;
            }
        }
    }
}
