/*
 * Turns picture files into RGBA pixels and shrinks them, either whole to a size limit or as a
 * centred crop for a thumbnail. The size and crop calculations are kept apart from the pixel work:
 * fit_size() and centre_crop() only compute, and resample() does the averaging for both
 * fit_image() and thumbnail_image(). The functions share no state of their own, and a file that
 * can't be used yields an empty optional rather than an error text.
 */
#include "app/image_files.hpp"

#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "store/fs.hpp"
#include "store/text.hpp"

namespace qv {

std::optional<RgbaImage> load_image_file(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    ext = to_lower(ext);
    if (ext != "png" && ext != "jpg" && ext != "jpeg" && ext != "gif" && ext != "bmp" && ext != "tga")
        return std::nullopt;
    // A pipe or a device named like a picture would block the reader or never end.
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    auto bytes = read_file(path);
    if (!bytes) return std::nullopt;
    auto image = decode_image_rgba(*bytes);
    if (!image || image->width == 0 || image->height == 0) return std::nullopt;
    return std::move(*image);
}

// The tighter side decides: 4000 × 3000 into 2048 × 2048 gives f = min(0.512, 0.683), hence 2048 ×
// 1536. The minimum of 1 keeps very flat pictures alive: 10000 × 2 into 100 × 100 would otherwise
// round to a height of 0.
PixelSize fit_size(PixelSize image, PixelSize limit) {
    if (image.width <= limit.width && image.height <= limit.height) return image;
    const double f = std::min(static_cast<double>(limit.width) / image.width,
                              static_cast<double>(limit.height) / image.height);
    const auto scaled = [f](std::uint32_t v) {
        return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(std::lround(v * f)));
    };
    return {scaled(image.width), scaled(image.height)};
}

// The part must lie within the image, x0 + w and y0 + h included, because the source reads below
// are not range-checked. An empty part or target size returns early, before the divisions, with
// zeroed pixels.
RgbaImage resample(const RgbaImage& image, std::uint32_t x0, std::uint32_t y0, std::uint32_t w, std::uint32_t h,
                   PixelSize size) {
    RgbaImage out;
    out.width = size.width;
    out.height = size.height;
    out.pixels.assign(static_cast<std::size_t>(size.width) * size.height * 4, 0);
    if (w == 0 || h == 0 || size.width == 0 || size.height == 0) return out;
    const double sx = static_cast<double>(w) / size.width;
    const double sy = static_cast<double>(h) / size.height;
    const std::size_t stride = static_cast<std::size_t>(image.width) * 4;
    // Per output column: the source columns it covers and their weights.
    struct Span {
        std::uint32_t first = 0, last = 0;  // inclusive
        double w_first = 0, w_last = 0;     // weights of the partial ends
    };
    // Shrinking 5 columns to 2 has scale 2.5. Output 0 covers 0 to 2.5: columns 0 to 2, with
    // weights 1, 1 and 0.5. Output 1 covers 2.5 to 5: columns 2 to 4, with weights 0.5, 1 and 1.
    // Column 2 is thus shared by both.
    const auto spans = [](std::uint32_t n, double scale, std::uint32_t origin, std::uint32_t limit) {
        std::vector<Span> v(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            // Capping b at the length of the part stops floating-point rounding from pushing
            // ceil(b) one source pixel past the end.
            const double a = i * scale, b = std::min<double>((i + 1) * scale, limit - origin);
            Span s;
            s.first = static_cast<std::uint32_t>(a);
            s.last = std::max(s.first, static_cast<std::uint32_t>(std::ceil(b)) - 1);
            s.w_first = std::min<double>(s.first + 1, b) - a;
            s.w_last = s.last == s.first ? s.w_first : b - s.last;
            // The origin is added last, since the weights above are computed relative to the start
            // of the part.
            s.first += origin;
            s.last += origin;
            v[i] = s;
        }
        return v;
    };
    const std::vector<Span> cols = spans(size.width, sx, x0, x0 + w);
    const std::vector<Span> rows = spans(size.height, sy, y0, y0 + h);
    std::vector<double> acc(static_cast<std::size_t>(size.width) * 4);
    for (std::uint32_t oy = 0; oy < size.height; ++oy) {
        std::fill(acc.begin(), acc.end(), 0.0);
        const Span& r = rows[oy];
        for (std::uint32_t sy_i = r.first; sy_i <= r.last; ++sy_i) {
            // The first end is tested first, so a span of a single row takes w_first, which
            // already holds its whole coverage.
            const double wy = sy_i == r.first ? r.w_first : (sy_i == r.last ? r.w_last : 1.0);
            const std::uint8_t* line = image.pixels.data() + sy_i * stride;
            for (std::uint32_t ox = 0; ox < size.width; ++ox) {
                const Span& c = cols[ox];
                double* a = &acc[ox * 4];
                for (std::uint32_t sx_i = c.first; sx_i <= c.last; ++sx_i) {
                    const double wx = sx_i == c.first ? c.w_first : (sx_i == c.last ? c.w_last : 1.0);
                    const std::uint8_t* p = line + sx_i * 4;
                    // Colour is summed in proportion to alpha and divided by the summed alpha
                    // weight further down. Averaging one opaque red and one transparent pixel
                    // equally therefore keeps red at 255 and only lowers alpha, to 128.
                    const double wa = wx * wy * p[3];
                    a[0] += p[0] * wa;
                    a[1] += p[1] * wa;
                    a[2] += p[2] * wa;
                    a[3] += wa;
                }
            }
        }
        // The covered area of every output pixel is sx × sy source pixels.
        const double area = sx * sy;
        std::uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(oy) * size.width * 4;
        for (std::uint32_t ox = 0; ox < size.width; ++ox) {
            const double* a = &acc[ox * 4];
            // Without any alpha there is no colour to recover and the division would be by zero;
            // the pixel stays at the zeros it was created with.
            if (a[3] > 0) {
                for (int k = 0; k < 3; ++k)
                    dst[ox * 4 + k] = static_cast<std::uint8_t>(std::clamp(a[k] / a[3] + 0.5, 0.0, 255.0));
            }
            dst[ox * 4 + 3] = static_cast<std::uint8_t>(std::clamp(a[3] / area + 0.5, 0.0, 255.0));
        }
    }
    return out;
}

void release_freed_memory() { ::malloc_trim(0); }

// Taken by value so that a caller can move its image in; one that already fits is handed back
// without copying pixels.
RgbaImage fit_image(RgbaImage image, PixelSize limit) {
    const PixelSize to = fit_size({image.width, image.height}, limit);
    if (to.width == image.width && to.height == image.height) return image;
    return resample(image, 0, 0, image.width, image.height, to);
}

// Shows the full extent of one axis and the middle of the other. A 200 × 100 picture in a square
// box has r = 2 and R = 1, so u runs from 0.25 to 0.75 and v from 0 to 1. Sizes that aren't
// positive give the full range.
UvRect centre_crop(float w, float h, float box_w, float box_h) {
    UvRect uv;
    if (w <= 0 || h <= 0 || box_w <= 0 || box_h <= 0) return uv;
    const float r = w / h, R = box_w / box_h;
    if (r > R) {
        uv.u0 = 0.5f - R / (2 * r);
        uv.u1 = 0.5f + R / (2 * r);
    } else {
        uv.v0 = 0.5f - r / (2 * R);
        uv.v1 = 0.5f + r / (2 * R);
    }
    return uv;
}

RgbaImage thumbnail_image(const RgbaImage& image, PixelSize box) {
    if (image.width == 0 || image.height == 0 || box.width == 0 || box.height == 0) return image;
    const UvRect uv = centre_crop(static_cast<float>(image.width), static_cast<float>(image.height),
                                  static_cast<float>(box.width), static_cast<float>(box.height));
    const auto px = [](float t, std::uint32_t n) {
        return static_cast<std::uint32_t>(std::clamp<double>(std::lround(static_cast<double>(t) * n), 0, n));
    };
    // For 400 × 300 in a 100 × 100 box, u runs from 0.125 to 0.875, so x0 = 50 and x1 = 350. The
    // 300 × 300 crop then shrinks to 100 × 100. The + 1 keeps a very narrow crop from rounding to
    // nothing.
    const std::uint32_t x0 = px(uv.u0, image.width), x1 = std::max(x0 + 1, px(uv.u1, image.width));
    const std::uint32_t y0 = px(uv.v0, image.height), y1 = std::max(y0 + 1, px(uv.v1, image.height));
    const std::uint32_t cw = std::min(x1, image.width) - x0, ch = std::min(y1, image.height) - y0;
    PixelSize to{cw, ch};
    if (cw > box.width || ch > box.height) to = fit_size({cw, ch}, box);
    return resample(image, x0, y0, cw, ch, to);
}

}  // namespace qv
