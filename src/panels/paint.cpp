#include "panels/paint.hpp"

#include <cfloat>

#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"

namespace qv {

ImVec2 text_size(FontFamily family, float size, std::string_view text) {
    ImFont* font = font_for(family, size);
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

void paint_text(ImDrawList* dl, FontFamily family, float size, ImVec2 at, Rgba color, std::string_view text,
                float align_x, float align_y) {
    if (text.empty()) return;
    ImFont* font = font_for(family, size);
    const ImVec2 sz = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    const ImVec2 p(at.x - sz.x * align_x, at.y - sz.y * align_y);
    dl->AddText(font, size, p, im_color(color), text.data(), text.data() + text.size());
}

std::string elide_middle(ImFont*, float, std::string_view text, float) { return std::string(text); }

}  // namespace qv
