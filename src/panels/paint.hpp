#pragma once
// Small painting helpers of the panels: text of a family and size on a draw
// list, measured or aligned. Texts are drawn as given, never formatted.
#include <string>
#include <string_view>

#include <imgui.h>

#include "editor/model/layout_job.hpp"

namespace qv {

ImVec2 text_size(FontFamily family, float size, std::string_view text);
// `align_x`/`align_y`: 0 left/top, 0.5 centre, 1 right/bottom of `at`.
void paint_text(ImDrawList* dl, FontFamily family, float size, ImVec2 at, Rgba color, std::string_view text,
                float align_x = 0.0f, float align_y = 0.0f);

// `text` as it fits into `max_width` at this font and size: whole, or with
// its middle replaced by "…" so that both ends show.
std::string elide_middle(ImFont* font, float size, std::string_view text, float max_width);

}  // namespace qv
