/*
 * Encodes small pixel buffers as PNG, decodes them again and compares the pixels, then feeds both
 * directions input they must refuse.
 */
#include <gtest/gtest.h>

#include "store/image_codec.hpp"

using namespace qv;

TEST(ImageCodec, PngRoundTripsRgbAndRgba) {
    std::vector<std::uint8_t> rgb;
    // Fifteen distinct pixels in a 5 by 3 image, so swapped sides or channels would show; the
    // largest red value is 14 * 17 = 238 and fits a byte.
    for (int i = 0; i < 5 * 3; ++i) rgb.insert(rgb.end(), {std::uint8_t(i * 17), std::uint8_t(255 - i), std::uint8_t(i)});
    auto png = encode_png_rgb(rgb, 5, 3);
    ASSERT_TRUE(png.ok());
    // The signature (8), chunk length and type (8), width and height (8) put the bit depth at byte
    // 24 and the colour type at 25.
    ASSERT_GT(png->size(), 26u);
    EXPECT_EQ(png->substr(1, 3), "PNG");
    EXPECT_EQ(static_cast<unsigned char>((*png)[24]), 8u);  // bit depth
    EXPECT_EQ(static_cast<unsigned char>((*png)[25]), 2u);  // colour type RGB
    auto back = decode_image_rgba(*png);
    ASSERT_TRUE(back.ok());
    ASSERT_EQ(back->width, 5u);
    ASSERT_EQ(back->height, 3u);
    for (std::size_t p = 0; p < 15; ++p) {
        EXPECT_EQ(back->pixels[p * 4 + 0], rgb[p * 3 + 0]);
        EXPECT_EQ(back->pixels[p * 4 + 1], rgb[p * 3 + 1]);
        EXPECT_EQ(back->pixels[p * 4 + 2], rgb[p * 3 + 2]);
        EXPECT_EQ(back->pixels[p * 4 + 3], 255u);
    }

    // The first pixel has alpha 0 yet must keep its colour 1, 2, 3.
    RgbaImage img{2, 2, {1, 2, 3, 0, 4, 5, 6, 128, 7, 8, 9, 255, 10, 11, 12, 1}};
    auto png4 = encode_png_rgba(img);
    ASSERT_TRUE(png4.ok());
    EXPECT_EQ(static_cast<unsigned char>((*png4)[25]), 6u);  // colour type RGBA
    auto back4 = decode_image_rgba(*png4);
    ASSERT_TRUE(back4.ok());
    EXPECT_EQ(back4->pixels, img.pixels);
}

TEST(ImageCodec, RejectsBadInput) {
    EXPECT_FALSE(decode_image_rgba("").ok());
    EXPECT_FALSE(decode_image_rgba("\x89PNG\r\n\x1a\n garbage").ok());
    EXPECT_FALSE(encode_png_rgb({1, 2, 3}, 2, 1).ok());  // too few bytes
    EXPECT_FALSE(encode_png_rgb({}, 0, 0).ok());
    EXPECT_FALSE(encode_png(nullptr, 1, 1, 2).ok());
}
