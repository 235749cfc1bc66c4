/*
 * Decides how a picture goes into an export, judging by its bytes and not by its file name.
 * prepare_export_image passes formats the target can show through unchanged, turns others into PNG
 * and returns nothing when a picture cannot be decoded or is an SVG that is not self-contained.
 */
#include "export/export_images.hpp"

#include <webp/decode.h>

#include "export/svg_safety.hpp"
#include "store/image_codec.hpp"

namespace qv {

namespace {

enum class Format { Png, Jpeg, Gif, Webp, Svg, Other };

// Each size check guards the comparison after it. In WebP the four bytes between RIFF and WEBP
// hold a length and are skipped.
Format sniff(std::string_view b) {
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) return Format::Png;
    if (b.size() >= 3 && b.substr(0, 3) == "\xFF\xD8\xFF") return Format::Jpeg;
    if (b.size() >= 6 && (b.substr(0, 6) == "GIF87a" || b.substr(0, 6) == "GIF89a")) return Format::Gif;
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return Format::Webp;
    if (looks_like_svg(b)) return Format::Svg;
    return Format::Other;
}

ExportImage kept(std::string bytes, std::string ext, std::string media) {
    return ExportImage{std::move(bytes), std::move(ext), std::move(media)};
}

std::optional<ExportImage> as_png(const RgbaImage& image) {
    auto png = encode_png_rgba(image);
    if (!png) return std::nullopt;
    return kept(std::move(*png), "png", "image/png");
}

std::optional<RgbaImage> decode_webp(std::string_view bytes) {
    int w = 0, h = 0;
    std::uint8_t* px = WebPDecodeRGBA(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), &w, &h);
    if (!px) return std::nullopt;
    RgbaImage img;
    img.width = static_cast<std::uint32_t>(w);
    img.height = static_cast<std::uint32_t>(h);
    // Four bytes per pixel, so 2 by 3 pixels take 24. The casts come before the multiplication,
    // which would otherwise run in int and could overflow.
    img.pixels.assign(px, px + static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    // The buffer belongs to libwebp's allocator and must be released with its own function, after
    // the copy.
    WebPFree(px);
    return img;
}

}  // namespace

std::optional<ExportImage> prepare_export_image(std::string bytes, ImageTarget target, std::string_view file_extension) {
    switch (sniff(bytes)) {
        case Format::Png:
            return kept(std::move(bytes), "png", "image/png");
        case Format::Jpeg:
            // The extension only chooses between two spellings; the content has already settled
            // the format.
            return kept(std::move(bytes), file_extension == "jpeg" ? "jpeg" : "jpg", "image/jpeg");
        case Format::Gif:
            return kept(std::move(bytes), "gif", "image/gif");
        case Format::Webp: {
            // Books know no WebP; web pages do.
            if (target == ImageTarget::WebPage) return kept(std::move(bytes), "webp", "image/webp");
            auto image = decode_webp(bytes);
            if (!image) return std::nullopt;
            return as_png(*image);
        }
        case Format::Svg:
            if (!svg_is_self_contained(bytes)) return std::nullopt;
            return kept(std::move(bytes), "svg", "image/svg+xml");
        case Format::Other: {
            // BMP, TGA, PSD, ...: whatever the decoder reads becomes a PNG.
            auto image = decode_image_rgba(bytes);
            if (!image) return std::nullopt;
            return as_png(*image);
        }
    }
    return std::nullopt;
}

}  // namespace qv
