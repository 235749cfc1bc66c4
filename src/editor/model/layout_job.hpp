#pragma once
// A layout job: a text cut into runs, each drawn with its own text format.
// GUI-free; the text field turns a job into rows and glyphs.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A colour as premultiplied 8-bit RGBA, the form the palette uses.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};
inline constexpr Rgba kTransparent{0, 0, 0, 0};
// Every channel, alpha included, multiplied by `f`, rounded and clamped to 0..255.
Rgba color_at(Rgba c, float f);

enum class FontFamily : std::uint8_t { Proportional, Monospace, Bold, Italic, Heavy };

struct Stroke {
    float width = 0.0f;
    Rgba color{};
    bool operator==(const Stroke&) const = default;
    bool visible() const { return width > 0.0f && color.a != 0; }
};

struct TextFormat {
    FontFamily family = FontFamily::Proportional;
    float size = 14.0f;                  // points
    std::optional<float> line_height;    // points; empty: the size
    Rgba color{255, 255, 255, 255};
    Rgba background = kTransparent;
    Stroke underline;
    Stroke strikethrough;
    bool operator==(const TextFormat&) const = default;
};

// One run: bytes [start, end) of the job's text.
struct LayoutRun {
    std::size_t start = 0;
    std::size_t end = 0;
    TextFormat format;
};

struct LayoutJob {
    std::string text;
    std::vector<LayoutRun> runs;
    float wrap_width = std::numeric_limits<float>::infinity();
};

// Appends `text` with a copy of `format`; an empty text appends nothing.
void append_run(LayoutJob& job, std::string_view text, const TextFormat& format);
// A job holding one run of the whole text (an empty text still gets its run,
// so that an empty field has the height of the format's line).
LayoutJob single_format_job(std::string_view text, const TextFormat& format, float wrap_width);

TextFormat with_font_family(const TextFormat& f, FontFamily family);

}  // namespace qv
