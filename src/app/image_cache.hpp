#pragma once
// Textures of the pictures shown in the open note, kept by the App.
#include <filesystem>
#include <map>
#include <vector>

#include "app/textures.hpp"

namespace qv {

struct App;

// For each path, in order, the App's texture of that picture into `out`
// (replacing an older value); a picture that cannot be loaded gets no entry.
void load_image_textures(App& app, const std::vector<std::filesystem::path>& paths,
                         std::map<std::filesystem::path, Texture>& out);

}  // namespace qv
