#pragma once
// Image files turned into pixels for textures: decoding by file extension,
// fitting into a size limit, and the small cropped copies of the note list.
// GUI-free and thread-safe (the thumbnail worker runs it).
#include <cstdint>
#include <filesystem>
#include <optional>

#include "store/image_codec.hpp"

namespace qv {

// Decodes the file in the format its extension names (png, jpg, jpeg, gif,
// bmp, tga; any letter case). None for another or no extension, a file that
// is not a regular file or cannot be read, and undecodable data.
std::optional<RgbaImage> load_image_file(const std::filesystem::path& path);

// The size that fits into max_w × max_h with the aspect ratio kept: scaled by
// the smaller of max_w / w and max_h / h, rounded, at least 1; an image that
// already fits keeps its size.
struct PixelSize {
    std::uint32_t width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};
PixelSize fit_size(PixelSize image, PixelSize limit);

// Area-averaged resampling of the part (x, y, w, h) of `image` to `size`
// (alpha-weighted, so transparent pixels lend no colour). Enlarges nothing
// well: meant for shrinking.
RgbaImage resample(const RgbaImage& image, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h,
                   PixelSize size);

// Hands the memory freed since to the system. Decoding a picture goes through
// buffers of several megabytes (the file, the decoded pixels) that the C
// library keeps in its heaps once they are freed; called after a picture was
// made, so that the resident set holds what is kept, not what passed through.
void release_freed_memory();

// Shrinks the image to fit the limit (the image itself when it already fits).
RgbaImage fit_image(RgbaImage image, PixelSize limit);

// The thumbnail of a picture for a box of `box` pixels: its middle part with
// the box's aspect ratio (the crop the rows draw), shrunk to the box when
// larger. A picture smaller than the box keeps its pixels.
RgbaImage thumbnail_image(const RgbaImage& image, PixelSize box);

// The range of texture coordinates that shows the middle of a w × h texture
// in a box of box_w × box_h: (u0, v0, u1, v1).
struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
};
UvRect centre_crop(float w, float h, float box_w, float box_h);

}  // namespace qv
