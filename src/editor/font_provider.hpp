#pragma once
// Where the text field gets its fonts. The shell installs a provider that hands
// out the font of a family; until then the atlas's default font is used. The
// returned font is drawn at the requested size.
#include <cstdint>
#include <functional>

#include "editor/model/layout_job.hpp"

struct ImFont;

namespace qv {

using FontProvider = std::function<ImFont*(FontFamily family, float size)>;

// Installs a provider (an empty one restores the default). Cached layouts made
// with the previous fonts are dropped.
void set_font_provider(FontProvider provider);
// The font for a family and size; never null while a font atlas is built.
ImFont* font_for(FontFamily family, float size);
// Raised by every set_font_provider: part of every layout cache key, so no
// layout keeps a font of an earlier provider.
std::uint64_t font_generation();

}  // namespace qv
