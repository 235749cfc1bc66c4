// Pictures for textures: decoding by extension, fitting, the thumbnail crop.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "app/image_files.hpp"
#include "store/fs.hpp"
#include "store/image_codec.hpp"
#include "test_support.hpp"

using namespace qv;

namespace {

RgbaImage solid(std::uint32_t w, std::uint32_t h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                std::uint8_t a = 255) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    img.pixels.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
        img.pixels[i] = r;
        img.pixels[i + 1] = g;
        img.pixels[i + 2] = b;
        img.pixels[i + 3] = a;
    }
    return img;
}

const std::uint8_t* pixel(const RgbaImage& img, std::uint32_t x, std::uint32_t y) {
    return &img.pixels[(static_cast<std::size_t>(y) * img.width + x) * 4];
}

}  // namespace

TEST(ImageFiles, FitSizeKeepsTheAspectAndNeverEnlarges) {
    struct Case {
        PixelSize in, limit, out;
    };
    const Case cases[] = {
        {{4096, 1024}, {2048, 2048}, {2048, 512}},
        {{3000, 3000}, {2048, 2048}, {2048, 2048}},
        {{800, 600}, {2048, 2048}, {800, 600}},
        {{5000, 1}, {2048, 2048}, {2048, 1}},  // at least one pixel
        {{1000, 300}, {124, 84}, {124, 37}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fit_size(c.in, c.limit), c.out) << c.in.width << "x" << c.in.height;
    }
}

TEST(ImageFiles, CentreCropShowsTheMiddleOfTheBoxShape) {
    const UvRect wide = centre_crop(1000, 500, 124, 84);
    EXPECT_NEAR(wide.u0, 0.131f, 0.001f);
    EXPECT_NEAR(wide.u1, 0.869f, 0.001f);
    EXPECT_EQ(wide.v0, 0.0f);
    EXPECT_EQ(wide.v1, 1.0f);
    const UvRect tall = centre_crop(300, 600, 124, 84);
    EXPECT_NEAR(tall.v0, 0.331f, 0.001f);
    EXPECT_NEAR(tall.v1, 0.669f, 0.001f);
    EXPECT_EQ(tall.u0, 0.0f);
    EXPECT_EQ(tall.u1, 1.0f);
}

TEST(ImageFiles, ThumbnailIsTheShrunkMiddleOfThePicture) {
    // Red | green | blue thirds: the crop of a 6:1 picture is all green.
    RgbaImage img = solid(1200, 200, 255, 0, 0);
    for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t x = 400; x < 1200; ++x) {
            std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * 1200 + x) * 4];
            p[0] = 0;
            p[x < 800 ? 1 : 2] = 255;
        }
    const RgbaImage t = thumbnail_image(img, {124, 84});
    EXPECT_EQ(t.width, 124u);
    EXPECT_EQ(t.height, 84u);
    for (std::uint32_t x : {0u, 62u, 123u}) {
        const std::uint8_t* p = pixel(t, x, 40);
        EXPECT_EQ(p[0], 0) << x;
        EXPECT_EQ(p[1], 255) << x;
        EXPECT_EQ(p[2], 0) << x;
        EXPECT_EQ(p[3], 255) << x;
    }
    // At twice the scale the box is twice as many pixels.
    const RgbaImage t2 = thumbnail_image(img, {248, 168});
    EXPECT_EQ(t2.width, 248u);
    EXPECT_EQ(t2.height, 168u);
    // A picture smaller than the box is cropped, not enlarged.
    const RgbaImage small = thumbnail_image(solid(50, 40, 9, 9, 9), {124, 84});
    EXPECT_EQ(small.width, 50u);
    EXPECT_EQ(small.height, 34u);
    EXPECT_EQ(pixel(small, 10, 10)[0], 9);
}

TEST(ImageFiles, ShrinkingWeighsColourByAlpha) {
    // Transparent black beside opaque red: red at half coverage, no dark fringe.
    RgbaImage img = solid(2, 1, 255, 0, 0);
    img.pixels[0] = img.pixels[1] = img.pixels[2] = img.pixels[3] = 0;
    const RgbaImage one = fit_image(img, {1, 1});
    ASSERT_EQ(one.width, 1u);
    EXPECT_EQ(one.pixels[0], 255);
    EXPECT_EQ(one.pixels[1], 0);
    EXPECT_EQ(one.pixels[3], 128);
    // Uneven factors keep a flat colour flat.
    const RgbaImage flat = fit_image(solid(1001, 333, 10, 200, 30), {124, 84});
    for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
        ASSERT_EQ(flat.pixels[i + 1], 200) << i;
        ASSERT_EQ(flat.pixels[i + 3], 255) << i;
    }
}

TEST(ImageFiles, LoadsByExtensionOnlyRegularFilesWithPictures) {
    TempDir dir;
    const auto png = encode_png_rgba(solid(3, 2, 1, 2, 3));
    ASSERT_TRUE(png);
    const auto put = [&](const char* name, const std::string& bytes) {
        const auto p = dir.path() / name;
        EXPECT_TRUE(write_file_safe(p, bytes));
        return p;
    };
    const auto good = load_image_file(put("a.png", *png));
    ASSERT_TRUE(good);
    EXPECT_EQ(good->width, 3u);
    EXPECT_EQ(good->height, 2u);
    EXPECT_TRUE(load_image_file(put("B.PNG", *png)));
    EXPECT_FALSE(load_image_file(put("c.txt", *png)));      // not a picture's extension
    EXPECT_FALSE(load_image_file(put("noext", *png)));      // no extension
    EXPECT_FALSE(load_image_file(put("d.png", "kaputt")));  // undecodable
    EXPECT_FALSE(load_image_file(dir.path() / "missing.png"));
    // A pipe named like a picture is not opened (the read would wait forever).
    const auto fifo = dir.path() / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(load_image_file(fifo));
}
