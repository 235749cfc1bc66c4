/*
 * Builds layout jobs by appending text and recording the byte range that each format covers, and
 * derives colours and formats as new values.
 */
#include "editor/model/layout_job.hpp"

#include <cmath>

namespace qv {

Rgba color_at(Rgba c, float f) {
    auto ch = [f](std::uint8_t v) {
        float x = std::round(static_cast<float>(v) * f);
        // Clamped before the cast, since converting an out-of-range float to an 8-bit integer is
        // undefined: 200 at f = 1.5 gives 300 and ends as 255.
        if (x < 0.0f) x = 0.0f;
        if (x > 255.0f) x = 255.0f;
        return static_cast<std::uint8_t>(x);
    };
    return Rgba{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

void append_run(LayoutJob& job, std::string_view text, const TextFormat& format) {
    if (text.empty()) return;
    std::size_t start = job.text.size();
    job.text.append(text);
    job.runs.push_back(LayoutRun{start, job.text.size(), format});
}

LayoutJob single_format_job(std::string_view text, const TextFormat& format, float wrap_width) {
    LayoutJob job;
    job.wrap_width = wrap_width;
    job.text.assign(text);
    job.runs.push_back(LayoutRun{0, text.size(), format});
    return job;
}

TextFormat with_font_family(const TextFormat& f, FontFamily family) {
    TextFormat out = f;
    out.family = family;
    return out;
}

}  // namespace qv
