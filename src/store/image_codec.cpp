/*
 * Converts between raw 8-bit pixels and encoded image bytes, entirely in memory, with the stb
 * libraries doing the format work. Encoders check sizes first, then let stb hand its output to
 * append_to_string, which collects it in the result string. The PNG entry points meet in
 * encode_png, and encode_image_for_extension picks a format by name, sending PNG the same way.
 * Decoding always yields four channels, so its result can go straight into the RGBA encoders.
 */
#include "store/image_codec.hpp"

#include <cstdlib>
#include <limits>

// The one place where the stb image libraries are compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STBI_NO_STDIO
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace qv {

namespace {
// stb may call this many times for one image, so it must append; `context` is the output string
// given to the stbi_write call.
void append_to_string(void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}
}  // namespace

// The bare pointer carries no length, so the caller must guarantee width × height × channels
// readable bytes; the two wrappers below check their vectors for that.
Result<std::string> encode_png(const std::uint8_t* pixels, std::uint32_t width, std::uint32_t height, int channels) {
    if (channels != 3 && channels != 4) return Error{"unsupported channel count"};
    if (width == 0 || height == 0) return Error{"empty image"};
    constexpr auto max_int = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    // stb takes the sizes and the row stride as int. The product is formed in 64 bits, so it
    // cannot wrap: at 3 channels a width of 715827882 gives 2147483646 and passes, one more is
    // refused.
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(channels) > max_int || height > max_int)
        return Error{"image too large"};
    std::string out;
    const int stride = static_cast<int>(width) * channels;
    if (!stbi_write_png_to_func(append_to_string, &out, static_cast<int>(width), static_cast<int>(height), channels,
                                pixels, stride))
        return Error{"PNG encoding failed"};
    return out;
}

Result<std::string> encode_png_rgb(const std::vector<std::uint8_t>& rgb, std::uint32_t width, std::uint32_t height) {
    // A 2 × 2 image needs exactly 12 bytes. A zero-sized image with an empty buffer passes here
    // and is refused by encode_png.
    if (rgb.size() != static_cast<std::size_t>(width) * height * 3) return Error{"pixel buffer has the wrong size"};
    return encode_png(rgb.data(), width, height, 3);
}

Result<std::string> encode_png_rgba(const RgbaImage& image) {
    if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        return Error{"pixel buffer has the wrong size"};
    return encode_png(image.pixels.data(), image.width, image.height, 4);
}

Result<RgbaImage> decode_image_rgba(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return Error{"no image data"};
    int w = 0, h = 0, n = 0;
    // The final 4 makes stb convert every source to RGBA, with opaque alpha where the file has
    // none; `n` still receives the file's own channel count.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()),
                                          &w, &h, &n, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        return Error{why ? why : "image decoding failed"};
    }
    RgbaImage img;
    img.width = static_cast<std::uint32_t>(w);
    img.height = static_cast<std::uint32_t>(h);
    // The pixels are copied because stb allocated the buffer and it has to go back through
    // stbi_image_free.
    img.pixels.assign(data, data + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    stbi_image_free(data);
    return img;
}

Result<std::string> encode_image_for_extension(const RgbaImage& image, std::string_view extension) {
    std::string ext;
    for (char c : extension) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    // Only one leading dot goes, after lowering ASCII letters: ".JPG" becomes "jpg", while "..png"
    // becomes ".png" and matches no format.
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    // A width or height beyond the int range turns negative in the cast and is refused here as
    // well.
    if (w <= 0 || h <= 0 || image.pixels.size() != static_cast<std::size_t>(w) * h * 4) return Error{"empty image"};
    if (ext == "png") return encode_png_rgba(image);
    std::string out;
    int ok = 0;
    if (ext == "jpg" || ext == "jpeg") {
        // JPEG has no alpha channel.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(w) * h * 3);
        // Alpha is dropped, not blended, so a fully transparent pixel shows its stored colour.
        // Pixel 2 is read from bytes 8 to 10 and written to bytes 6 to 8.
        for (std::size_t i = 0, n = static_cast<std::size_t>(w) * h; i < n; ++i)
            for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = image.pixels[i * 4 + c];
        ok = stbi_write_jpg_to_func(append_to_string, &out, w, h, 3, rgb.data(), 92);
    } else if (ext == "bmp") {
        ok = stbi_write_bmp_to_func(append_to_string, &out, w, h, 4, image.pixels.data());
    } else if (ext == "tga") {
        ok = stbi_write_tga_to_func(append_to_string, &out, w, h, 4, image.pixels.data());
    } else {
        return Error{ext.empty() ? std::string("no image format: the file name has no extension")
                                 : "no image format for the extension \"" + ext + "\""};
    }
    if (!ok) return Error{"the image could not be encoded"};
    return out;
}

}  // namespace qv
