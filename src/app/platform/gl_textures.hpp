#pragma once
// Textures on the window's OpenGL context (current on the UI thread).
#include <memory>

#include "app/textures.hpp"

namespace qv {

std::unique_ptr<TextureDevice> gl_texture_device();

}  // namespace qv
