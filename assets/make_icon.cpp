// Draws the window icon: a blue rounded square with two light concentric rings,
// a pale cloud and a white pencil, drawn on a 512-unit square. Each pixel
// averages samples spaced a quarter unit or closer for smooth edges.
// Usage: make_icon OUTPUT.png [SIZE]   (SIZE from 16 to 1024, default 512)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/fs.hpp"
#include "store/image_codec.hpp"

namespace {

// Artwork side in units, and also the pixel size used when no SIZE is given.
constexpr int kSize = 512;
// Samples per axis for one artwork unit, and the least per axis for a pixel.
constexpr int kSub = 4;

struct Rgba {
    float r, g, b, a;  // straight colour 0..255, alpha 0..1
};

// Premultiplied "over".
struct Acc {
    // The colour fields hold colour times alpha, and all zeros means nothing drawn yet. Calls must
    // run from the bottom layer to the top one.
    float r = 0, g = 0, b = 0, a = 0;
    void over(Rgba c) {
        r = c.r * c.a + r * (1 - c.a);
        g = c.g * c.a + g * (1 - c.a);
        b = c.b * c.a + b * (1 - c.a);
        a = c.a + a * (1 - c.a);
    }
};

// qx and qy measure how far the point lies beyond an inner square of half side `half - radius`.
// Beside a straight edge one of them is 0, so the test becomes a plain distance to that edge. With
// half 232 and radius 100, the bounding corner gives 100 and 100, and 20000 > 10000 leaves it out.
bool in_rounded_square(float x, float y, float cx, float cy, float half, float radius) {
    const float qx = std::max(std::fabs(x - cx) - (half - radius), 0.0f);
    const float qy = std::max(std::fabs(y - cy) - (half - radius), 0.0f);
    return qx * qx + qy * qy <= radius * radius;
}

bool in_circle(float x, float y, float cx, float cy, float r) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; }

// y grows downwards, so the first test cuts the circles off at a flat base. The rectangle fills
// the gaps between them down to it.
bool in_cloud(float x, float y) {
    if (y > 418) return false;
    return in_circle(x, y, 168, 372, 50) || in_circle(x, y, 232, 338, 72) || in_circle(x, y, 300, 356, 56) ||
           in_circle(x, y, 348, 384, 36) || (x >= 168 && x <= 348 && y >= 372);
}

// The pencil lies on the diagonal from its point (lower left) to its eraser (upper right).
struct PencilHit {
    bool hit = false;
    Rgba colour{};
};

PencilHit pencil(float x, float y) {
    const float px = 138, py = 418;                // the point
    const float dx = 0.7071068f, dy = -0.7071068f;  // towards the eraser
    const float length = 360, half_width = 32;
    const float rx = x - px, ry = y - py;
    // (dx, dy) has length 1, so t and s are distances in artwork units. The point (238, 318) gives
    // t of about 141.4 and s = 0, on the axis.
    const float t = rx * dx + ry * dy;     // along the pencil
    const float s = -rx * dy + ry * dx;    // across
    const float cone = 86;
    PencilHit h;
    if (t < 0 || t > length + half_width) return h;
    if (t < cone) {
        // The allowed width grows evenly from the point: 16 at t = 43 and 32 at t = 86, where it
        // meets the body without a step.
        if (std::fabs(s) > half_width * t / cone) return h;
        h.hit = true;
        h.colour = t < 26 ? Rgba{52, 62, 84, 1} : Rgba{244, 236, 222, 1};
        return h;
    }
    if (std::fabs(s) > half_width) return h;
    if (t > length) {  // the rounded eraser end
        if ((t - length) * (t - length) + s * s > half_width * half_width) return h;
    }
    h.hit = true;
    // Tested from the end backwards, since a t above 320 would pass the second test too. The
    // second band is therefore 298 to 320.
    if (t > length - 40)
        h.colour = {238, 242, 250, 1};  // eraser
    else if (t > length - 62)
        h.colour = {178, 192, 214, 1};  // ferrule
    else if (std::fabs(s) < 10)
        h.colour = {255, 255, 255, 1};
    else
        h.colour = {232, 238, 248, 1};  // the body's facets
    return h;
}

// Layers go on from bottom to top. The pencil is tested outside the square's branch, so the square
// does not clip it, while its shadow is clipped.
Rgba sample(float x, float y) {
    Acc acc;
    if (in_rounded_square(x, y, 256, 256, 232, 100)) {
        const float t = y / kSize;
        acc.over({58 - 26 * t, 128 - 48 * t, 228 - 40 * t, 1});
        const float d = std::sqrt((x - 256) * (x - 256) + (y - 240) * (y - 240));
        if (std::fabs(d - 168) <= 7) acc.over({214, 232, 255, 0.55f});
        if (std::fabs(d - 118) <= 6) acc.over({214, 232, 255, 0.4f});
        if (in_cloud(x, y)) acc.over({236, 244, 255, 0.92f});
        // Subtracting 7 and 9 from the sample position moves the shape right and down by that
        // much.
        if (pencil(x - 7, y - 9).hit) acc.over({16, 36, 90, 0.3f});  // shadow
    }
    const PencilHit p = pencil(x, y);
    if (p.hit) acc.over(p.colour);
    // Returning here keeps the division below from being 0 / 0.
    if (acc.a <= 0) return {0, 0, 0, 0};
    return {acc.r / acc.a, acc.g / acc.a, acc.b / acc.a, acc.a};
}

std::uint8_t to_byte(float v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

int main(int argc, char** argv) {
    const std::string out = argc > 1 ? argv[1] : "icon.png";
    // atoi gives 0 for text that is no number, which the range check then refuses.
    const int size = argc > 2 ? std::atoi(argv[2]) : kSize;
    if (size < 16 || size > 1024) {
        std::fprintf(stderr, "make_icon: SIZE must lie between 16 and 1024\n");
        return 1;
    }
    const float unit = static_cast<float>(kSize) / size;  // artwork units per pixel
    // Smaller icons need more samples per pixel to keep the spacing: SIZE 256 has unit 2 and takes
    // 8 per axis, or 64 per pixel.
    const int sub = std::max(kSub, static_cast<int>(std::ceil(kSub * unit)));
    const auto n = static_cast<std::uint32_t>(size);
    qv::RgbaImage img{n, n, std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < sub; ++sy) {
                for (int sx = 0; sx < sub; ++sx) {
                    const Rgba c = sample((x + (sx + 0.5f) / sub) * unit, (y + (sy + 0.5f) / sub) * unit);
                    // Weighting by alpha keeps empty samples from darkening the edges. A pixel
                    // half covered by opaque white stays 255 in colour and gets alpha 128.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            }
            std::uint8_t* px = &img.pixels[(static_cast<std::size_t>(y) * size + x) * 4];
            if (a > 0) {
                px[0] = to_byte(r / a);
                px[1] = to_byte(g / a);
                px[2] = to_byte(b / a);
            }
            px[3] = to_byte(a / static_cast<float>(sub * sub) * 255);
        }
    }
    auto png = qv::encode_png_rgba(img);
    if (!png) {
        std::fprintf(stderr, "make_icon: %s\n", png.error().c_str());
        return 1;
    }
    if (auto st = qv::write_file_safe(qv::path_from_utf8(out), *png); !st) {
        std::fprintf(stderr, "make_icon: %s: %s\n", out.c_str(), st.error().c_str());
        return 1;
    }
    return 0;
}
