#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/font_database.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/theme.hpp"
#include "store/text.hpp"

namespace qv {

std::string mermaid_hex(MermaidColor c) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
    return buf;
}

MermaidRasterSize mermaid_raster_size(float svg_width, float svg_height, float pixels_per_point) {
    float s = std::clamp(std::isfinite(pixels_per_point) ? pixels_per_point : 1.0f, 0.5f, 4.0f);
    float m = std::max({svg_width, svg_height, 1.0f});
    s = std::min(s, 4096.0f / m);
    MermaidRasterSize r;
    r.scale = s;
    r.width = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(svg_width * s)));
    r.height = static_cast<std::uint32_t>(std::max(1.0f, std::ceil(svg_height * s)));
    return r;
}

Result<MermaidImage> rasterize_svg(std::string_view svg, float pixels_per_point) {
    shared_font_database();  // librsvg draws with the same fontconfig configuration
    GError* err = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err);
    if (!handle) {
        std::string msg = err && err->message ? err->message : "SVG konnte nicht gelesen werden";
        if (err) g_error_free(err);
        return Error{msg};
    }
    gdouble w = 0, h = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
        g_object_unref(handle);
        return Error{"SVG ohne feste Größe"};
    }
    MermaidRasterSize size = mermaid_raster_size(static_cast<float>(w), static_cast<float>(h), pixels_per_point);
    // Cairo draws straight into the image's own buffer, which is then turned into RGBA in place.
    MermaidImage img;
    img.width = size.width;
    img.height = size.height;
    img.svg_width = static_cast<float>(w);
    img.svg_height = static_cast<float>(h);
    cairo_surface_t* surface = nullptr;
    const int stride = size.width <= 32767 ? cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width)) : -1;
    if (size.height <= 32767 && stride == static_cast<int>(size.width * 4)) {
        try {
            img.rgba.resize(static_cast<std::size_t>(size.width) * size.height * 4);  // transparent
            surface = cairo_image_surface_create_for_data(img.rgba.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(size.width),
                                                          static_cast<int>(size.height), stride);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        if (surface) cairo_surface_destroy(surface);
        g_object_unref(handle);
        return Error{"Diagramm ist zu groß"};
    }
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, size.scale, size.scale);
    RsvgRectangle viewport{0, 0, w, h};
    gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &err);
    cairo_destroy(cr);
    g_object_unref(handle);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    if (!drawn) {
        std::string msg = err && err->message ? err->message : "SVG konnte nicht gezeichnet werden";
        if (err) g_error_free(err);
        return Error{msg};
    }
    std::uint8_t* data = img.rgba.data();
    const std::size_t count = static_cast<std::size_t>(size.width) * size.height;
    std::size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // native-endian premultiplied ARGB is B, G, R, A in memory: swap red and blue, two pixels at a time
        for (; i + 2 <= count; i += 2) {
            std::uint64_t p;
            std::memcpy(&p, data + i * 4, 8);
            p = (p & 0xFF00FF00FF00FF00ull) | ((p >> 16) & 0x000000FF000000FFull) | ((p & 0x000000FF000000FFull) << 16);
            std::memcpy(data + i * 4, &p, 8);
        }
    }
    for (; i < count; ++i) {
        std::uint32_t p;
        std::memcpy(&p, data + i * 4, 4);
        data[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
        data[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
        data[i * 4 + 2] = static_cast<std::uint8_t>(p);
        data[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
    }
    return img;
}

Result<MermaidImage> render_mermaid(std::string_view source, const MermaidColors& colors, float pixels_per_point) {
    MermaidTheme theme = colors.dark ? mermaid_dark_theme() : mermaid_default_theme();
    theme.background = mermaid_hex(colors.background);
    theme.font_family = "Segoe UI, Helvetica, Arial, sans-serif";
    if (!colors.dark) {
        theme.text_color = mermaid_hex(colors.text);
        theme.primary_text_color = mermaid_hex(colors.text);
    }
    Result<std::string> svg = mermaid_to_svg(source, theme);
    if (!svg) return Error{svg.error()};
    return rasterize_svg(*svg, pixels_per_point);
}

// --- which code blocks are diagrams ---

namespace {
constexpr std::string_view diagram_keywords[] = {
    "flowchart", "graph",    "sequenceDiagram", "classDiagram", "stateDiagram",       "erDiagram",
    "pie",       "gantt",    "journey",         "mindmap",      "xychart",            "requirementDiagram",
    "timeline",  "gitGraph", "quadrantChart",   "C4Context",
};
}

bool is_mermaid_block(std::string_view opener, std::string_view body) {
    std::string_view info = trim_start(opener);
    while (!info.empty() && info.front() == '`') info.remove_prefix(1);
    info = trim(info);
    if (!info.empty()) return equals_ignore_ascii_case(info, "mermaid");
    std::size_t pos = 0;
    while (pos <= body.size()) {
        std::size_t nl = body.find('\n', pos);
        std::string_view line = body.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trim(line);
        bool skip = line.empty() || (line.size() >= 2 && line.starts_with("%%"));
        if (!skip) {
            for (auto k : diagram_keywords)
                if (line.starts_with(k)) return true;
            return false;
        }
        if (nl == std::string_view::npos) break;
        pos = nl + 1;
    }
    return false;
}

std::vector<std::pair<std::size_t, std::string>> mermaid_blocks(std::span<const MermaidCodeBlock> code_blocks,
                                                                std::optional<std::size_t> mermaid_edit) {
    std::vector<std::pair<std::size_t, std::string>> out;
    for (const auto& b : code_blocks) {
        if (mermaid_edit && *mermaid_edit == b.index) continue;
        if (is_mermaid_block(b.opener, b.body)) out.emplace_back(b.index, std::string(b.body));
    }
    return out;
}

}  // namespace qv
