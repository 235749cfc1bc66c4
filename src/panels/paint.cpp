#include "panels/paint.hpp"

#include <cfloat>
#include <vector>

#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"
#include "store/text.hpp"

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

std::string elide_middle(ImFont* font, float size, std::string_view text, float max_width) {
    const auto width = [&](std::string_view t) { return font->CalcTextSizeA(size, FLT_MAX, 0.0f, t.data(), t.data() + t.size()).x; };
    if (width(text) <= max_width) return std::string(text);
    // Where each character starts, so that no character is cut in two.
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(i);
        (void)next_code_point(text, i);
    }
    const std::size_t n = starts.size();
    // `kept` characters of the text: the first half of them, "…", the rest
    // from the end (the end tells folders apart more often than the start).
    const auto elided = [&](std::size_t kept) {
        const std::size_t head = kept / 2, tail = kept - head;
        std::string out(text.substr(0, starts[head]));
        out += "…";
        out += text.substr(tail == 0 ? text.size() : starts[n - tail]);
        return out;
    };
    std::size_t lo = 0, hi = n - 1;  // the most characters that fit lie in [lo, hi]
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (width(elided(mid)) <= max_width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return elided(lo);
}

}  // namespace qv
