#pragma once
// Textures of the pictures shown in the open note, kept by the App.
#include <filesystem>
#include <map>
#include <vector>

#include "app/image_files.hpp"
#include "app/textures.hpp"

namespace qv {

struct App;

// A picture as the editor draws it: its texture, which may hold fewer pixels
// than the file when the picture is shown smaller, and the file's own size
// in pixels, which sets the size it is laid out at.
struct Picture {
    Texture texture;
    PixelSize size;
    bool operator==(const Picture&) const = default;
};

// The largest texture of a picture, whatever it is shown at.
inline constexpr PixelSize kLargestTexture{2048, 2048};

// For each path, in order, the App's picture for a texture of at most `box`
// pixels into `out` (replacing an older value); a picture that cannot be
// loaded gets no entry.
void load_image_textures(App& app, const std::vector<std::filesystem::path>& paths, PixelSize box,
                         std::map<std::filesystem::path, Picture>& out);

}  // namespace qv
