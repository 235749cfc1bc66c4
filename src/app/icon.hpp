#pragma once
// The window icon: the 512 × 512 PNG compiled into the program, decoded to 8-bit
// RGBA, or a drawn 64 × 64 replacement when it cannot be decoded.
#include <string_view>

#include "store/image_codec.hpp"

namespace qv {

std::string_view embedded_icon_png();
RgbaImage icon_rgba();
// A red square with rounded corners and a short white diagonal stroke.
RgbaImage fallback_icon_rgba();

}  // namespace qv
