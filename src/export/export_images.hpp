#pragma once
// The picture bytes the exporters embed: recognised by their content, kept in
// the formats every reader shows (PNG, JPEG, GIF, SVG; WebP in web pages),
// converted to PNG otherwise, and refused when they are no picture or an SVG
// that is not self-contained.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

enum class ImageTarget { WebPage, Book };

struct ExportImage {
    std::string bytes;
    std::string extension;   // "png", "jpg", "gif", "svg", "webp"
    std::string media_type;  // "image/png", ...
};

// `file_extension` (lower case, may be empty) only chooses between "jpg" and
// "jpeg" for a JPEG picture.
std::optional<ExportImage> prepare_export_image(std::string bytes, ImageTarget target,
                                                std::string_view file_extension = {});

}  // namespace qv
