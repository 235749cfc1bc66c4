/*
 * Computes RGB pictures from formulas over the pixel position. The public draw functions pass a
 * per-pixel colour function to one shared loop, which supplies the position in pixels and as
 * fractions of the size and stores the clamped result. The plants picture then paints its leaves
 * over that finished background. Toppings and leaves come from generators with fixed seeds, so the
 * number and order of random draws are part of the result: one extra draw changes everything after
 * it.
 */
#include "export/sample_pictures.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qv {

namespace {

// The float overloads throughout: the pictures must not depend on double rounding.
static_assert(std::is_same_v<decltype(std::pow(1.0f, 1.0f)), float>);
static_assert(std::is_same_v<decltype(std::sin(1.0f)), float>);

// Channels are on the 0 to 255 scale but may leave that range or hold fractions until channel()
// stores them.
struct Rgb {
    float r, g, b;
};

std::uint8_t channel(float c) {
    // The negated test also catches NaN, for which every comparison is false. Converting NaN or an
    // out-of-range float to an integer would be undefined.
    if (!(c > 0.0f)) return 0;  // negative or NaN
    if (c >= 255.0f) return 255;
    return static_cast<std::uint8_t>(c);  // truncation toward zero
}

void put(std::vector<std::uint8_t>& px, std::size_t index, Rgb c) {
    px[index * 3 + 0] = channel(c.r);
    px[index * 3 + 1] = channel(c.g);
    px[index * 3 + 2] = channel(c.b);
}

template <class PixelFn>
std::vector<std::uint8_t> draw(std::uint32_t width, std::uint32_t height, PixelFn pixel) {
    // Widened before multiplying, so the product isn't computed in 32 bits. A zero width or height
    // gives an empty buffer and the loops never divide by it.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(width) * height * 3);
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            const float u = static_cast<float>(x) / W;
            const float v = static_cast<float>(y) / H;
            put(px, static_cast<std::size_t>(y) * width + x, pixel(x, y, u, v));
        }
    }
    return px;
}

float sq(float a) { return a * a; }

Rgb iceberg_pixel(float u, float v) {
    Rgb c{88.0f + 62.0f * v, 112.0f + 60.0f * v, 140.0f + 52.0f * v};
    // A brightness ripple between 0.82 and 1.0 that multiplies the lit colour of the ridges.
    const float t = (std::sin(11.0f * v + 37.0f * u) * 0.5f + 0.5f) * 0.18f + 0.82f;
    // Each edge is the height, measured downwards, where a ridge starts. This one is raised by a
    // peak of up to 0.25 at u = 0.15, which fades out a third of the width to either side.
    const float e1 = (1.0f - u) * (std::sin(5.0f * u) * 0.18f) + 0.55f -
                     std::max(0.0f, 1.0f - 3.0f * std::fabs(u - 0.15f)) * 0.25f;
    const float e2 = std::pow(std::fabs((u - 0.82f) * 2.4f), 1.6f) * 0.6f + 0.25f;
    const float e3 = std::sin(9.0f * u) * 0.08f + 0.72f;
    struct Edge {
        float e;
        Rgb C, F;
    } const edges[] = {
        {e1, {214.0f, 228.0f, 238.0f}, {160.5f, 182.4f, 209.44f}},
        {e2, {230.0f, 239.0f, 246.0f}, {172.5f, 191.2f, 216.48f}},
        {e3, {196.0f, 214.0f, 228.0f}, {147.0f, 171.2f, 200.64f}},
    };
    // Later edges paint over earlier ones, so the third is in front. Below an edge the colour
    // blends from F to the rippled C over a quarter of the height: 0.125 below it, k is 0.5.
    for (const auto& ed : edges) {
        if (v > ed.e) {
            const float k = std::min(1.0f, (v - ed.e) * 4.0f);
            c = {(t * ed.C.r - ed.F.r) * k + ed.F.r, (t * ed.C.g - ed.F.g) * k + ed.F.g,
                 (t * ed.C.b - ed.F.b) * k + ed.F.b};
        }
    }
    if (sq((u - 0.47f) / 0.07f) + sq((v - 0.56f) / 0.045f) < 1.0f) c = {236.0f, 228.0f, 205.0f};
    if (sq((u - 0.415f) / 0.025f) + sq((v - 0.545f) / 0.03f) < 1.0f) c = {240.0f, 233.0f, 212.0f};
    return c;
}

Rgb plants_background_pixel(std::uint32_t y, float H) {
    const float t = static_cast<float>(y) / H;
    return {28.0f + 16.0f * t, 52.0f + 18.0f * t, 34.0f + 6.0f * t};
}

Rgb pizza_pixel(std::uint32_t x, std::uint32_t y, float u, float v, float W, float H,
                const std::vector<PizzaTopping>& toppings) {
    // A repeating grain for the table, from 0 to just under 17. For x = 1, y = 1 it is 20 % 17 =
    // 3, so about 3.2.
    const float s = static_cast<float>((13u * y + 7u * x) % 17u) / 17.0f * 18.0f;
    // Distances are in units of the picture height, which keeps the pizza round at any aspect
    // ratio. At 200x100 a u offset of 0.2 is 40 pixels and counts as 0.4.
    const float r = std::sqrt(sq((u - 0.5f) * W / H) + sq(v - 0.5f));
    if (r >= 0.4f) return {40.0f + s, 42.0f + s, 46.0f + s};
    if (r >= 0.35f) return {205.0f, 140.0f, 70.0f};
    Rgb c{235.0f, 214.0f, 170.0f};
    if (std::sin(40.0f * u) * std::cos(37.0f * v) > 0.6f) c = {196.0f, 70.0f, 48.0f};
    for (const auto& t : toppings) {
        // 0.0016 is 0.04 squared, the topping radius in picture heights. Where toppings overlap,
        // the later one wins.
        if (sq((u - t.tx) * W / H) + sq(v - t.ty) < 0.0016f)
            c = t.kind > 0.55f ? Rgb{205.0f, 45.0f, 40.0f} : Rgb{70.0f, 140.0f, 60.0f};
    }
    return c;
}

Rgb printer_pixel(float u, float v) {
    Rgb c{30.0f + 40.0f * v, 26.0f + 26.0f * v, 24.0f + 16.0f * v};
    // A triangle with its tip at u = 0.38, v = 0.25 that widens downwards, to about 0.27 on either
    // side at v = 0.9.
    if (std::fabs(2.0f * (u - 0.38f)) * 1.2f + 0.25f < v && v < 0.9f) c = {214.0f, 112.0f, 52.0f};
    if (sq((u - 0.7f) / 0.13f) + sq((v - 0.62f) / 0.22f) < 1.0f)
        c = u < 0.7f ? Rgb{230.0f, 230.0f, 225.0f} : Rgb{212.0f, 98.0f, 54.0f};
    if (v > 0.9f) c = {52.0f, 50.0f, 48.0f};
    return c;
}

}  // namespace

std::vector<PizzaTopping> pizza_toppings(std::uint32_t width, std::uint32_t height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    Xorshift32 rng{777};
    std::vector<PizzaTopping> out;
    for (int i = 0; i < 26; ++i) {
        const float angle = rng.fraction() * 6.2831855f;
        // The square root spreads the toppings evenly over the disc instead of crowding the
        // centre. A draw of 0.25 gives 0.15. With the radius of 0.04 a topping stays inside the
        // rim, which begins at 0.35.
        const float distance = 0.3f * std::sqrt(rng.fraction());
        const float kind = rng.fraction();
        // H / W cancels the W / H stretch in pizza_pixel, so the ring of positions is round in
        // pixels.
        out.push_back({std::cos(angle) * distance * H / W + 0.5f, std::sin(angle) * distance + 0.5f, kind});
    }
    return out;
}

std::vector<PlantLeaf> plant_leaves(std::uint32_t width, std::uint32_t height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    Xorshift32 rng{12345};
    std::vector<PlantLeaf> out;
    for (int i = 0; i < 140; ++i) {
        PlantLeaf l;
        l.cx = rng.fraction() * W;
        l.cy = rng.fraction() * H;
        l.half_length = rng.fraction() * 40.0f + 18.0f;
        l.half_width = rng.fraction() * 9.0f + 5.0f;
        // Half a turn is enough, because an ellipse looks the same after 180 degrees.
        l.angle = rng.fraction() * 3.1415927f;
        l.r = rng.fraction() * 80.0f + 40.0f;
        l.g = rng.fraction() * 110.0f + 110.0f;
        l.b = rng.fraction() * 50.0f + 40.0f;
        // Drawn for each leaf after its colour, so a blossom uses nine draws like any other leaf
        // and the sequence stays aligned.
        if (rng.fraction() > 0.85f) {  // a blossom
            l.r = 200.0f;
            l.g = 70.0f;
            l.b = 70.0f;
        }
        out.push_back(l);
    }
    return out;
}

std::vector<std::uint8_t> draw_iceberg_image(std::uint32_t width, std::uint32_t height) {
    return draw(width, height, [](std::uint32_t, std::uint32_t, float u, float v) { return iceberg_pixel(u, v); });
}

std::vector<std::uint8_t> draw_plants_image(std::uint32_t width, std::uint32_t height) {
    const float H = static_cast<float>(height);
    auto px = draw(width, height,
                   [H](std::uint32_t, std::uint32_t y, float, float) { return plants_background_pixel(y, H); });
    // Signed, so that positions left of or above the picture are negative and can be clipped
    // below.
    const long long w = width, h = height;
    for (const auto& l : plant_leaves(width, height)) {
        const long long X = static_cast<long long>(l.cx);
        const long long Y = static_cast<long long>(l.cy);
        // The box must hold the leaf at any angle. The half length is at least 18 and the half
        // width under 14, so the length alone decides its size.
        const int n = static_cast<int>(l.half_length) + 2;
        const float sn = std::sin(l.angle);
        const float cs = std::cos(l.angle);
        for (int dy = -n; dy <= n; ++dy) {
            for (int dx = -n; dx <= n; ++dx) {
                const long long px_x = X + dx, px_y = Y + dy;
                if (px_x < 0 || px_y < 0 || px_x >= w || px_y >= h) continue;  // clipped, not wrapped
                const float fdx = static_cast<float>(dx), fdy = static_cast<float>(dy);
                // The offset turned into the leaf's own axes: a runs across the leaf and b along
                // it. At angle 0 they are dy and dx.
                const float a = -fdx * sn + fdy * cs;
                const float b = fdx * cs + fdy * sn;
                if (sq(a / l.half_width) + sq(b / l.half_length) < 1.0f) {
                    // Full colour on the midline, falling to 0.8 at the edge; halfway across it is
                    // 0.9.
                    const float shade = (1.0f - std::fabs(a / l.half_width)) * 0.2f + 0.8f;
                    put(px, static_cast<std::size_t>(px_y * w + px_x), {l.r * shade, l.g * shade, l.b * shade});
                }
            }
        }
    }
    return px;
}

std::vector<std::uint8_t> draw_pizza_image(std::uint32_t width, std::uint32_t height) {
    const float W = static_cast<float>(width);
    const float H = static_cast<float>(height);
    // Worked out once, not per pixel. The lambda may hold references because draw() finishes with
    // it before returning.
    const auto toppings = pizza_toppings(width, height);
    return draw(width, height, [&](std::uint32_t x, std::uint32_t y, float u, float v) {
        return pizza_pixel(x, y, u, v, W, H, toppings);
    });
}

std::vector<std::uint8_t> draw_printer_image(std::uint32_t width, std::uint32_t height) {
    return draw(width, height, [](std::uint32_t, std::uint32_t, float u, float v) { return printer_pixel(u, v); });
}

}  // namespace qv
