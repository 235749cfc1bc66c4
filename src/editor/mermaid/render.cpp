/*
 * Turns Mermaid source into an RGBA image. render_mermaid adapts a theme to the given colours, has
 * the source converted to SVG and hands that to rasterize_svg. There, split_text_layer separates
 * the text runs from the SVG; librsvg draws the graphics and draw_text_layer the runs, through one
 * cairo context into the image's own buffer. Finally argb_to_rgba reorders the bytes in place. The
 * colour values stay premultiplied throughout.
 */
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "editor/mermaid/diagram.hpp"
#include "editor/mermaid/font_database.hpp"
#include "editor/mermaid/mermaid.hpp"
#include "editor/mermaid/text_layer.hpp"
#include "editor/mermaid/theme.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// Native-endian premultiplied ARGB words (cairo's pixels) to the bytes R, G,
// B, A, in place: red and blue swap places in each little-endian word, four
// pixels at a time.
void argb_to_rgba(std::uint8_t* bytes, std::size_t pixels) {
    // The masks and shifts below assume that a word's lowest byte comes first in memory.
    static_assert(std::endian::native == std::endian::little);
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i ag = _mm_set1_epi32(static_cast<int>(0xFF00FF00u));
    const __m128i rb = _mm_set1_epi32(0x00FF00FF);
    for (; i + 4 <= pixels; i += 4) {
        // Unaligned load and store, since the buffer needn't start on a 16-byte boundary.
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i * 4));
        __m128i c = _mm_and_si128(v, rb);
        // Swaps the halves of each word: 0x00RR00BB becomes 0x00BB00RR.
        c = _mm_or_si128(_mm_slli_epi32(c, 16), _mm_srli_epi32(c, 16));
        v = _mm_or_si128(_mm_and_si128(v, ag), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i * 4), v);
    }
#endif
    // Takes the up to three pixels left over, or the whole image without SSE2.
    for (; i < pixels; ++i) {
        std::uint32_t p;
        std::memcpy(&p, bytes + i * 4, 4);
        // 0x80402010 becomes 0x80102040, which lies in memory as 40 20 10 80: R, G, B, A.
        p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        std::memcpy(bytes + i * 4, &p, 4);
    }
}

}  // namespace

Result<MermaidImage> rasterize_svg(std::string_view svg, float pixels_per_point, float max_side) {
    shared_font_database();  // librsvg draws with the same fontconfig configuration
    // Plain texts are drawn by pango after the rest (see text_layer.hpp).
    TextLayer layer = split_text_layer(svg);
    GError* err = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(layer.svg.data()), layer.svg.size(), &err);
    // From here on the handle is owned by this function, and each return has to release it.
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
    MermaidRasterSize size = mermaid_raster_size(static_cast<float>(w), static_cast<float>(h), pixels_per_point, max_side);
    // cairo draws straight into the image's own rows (ARGB32 rows of 4 bytes a
    // pixel need no padding), which are then turned into RGBA in place.
    MermaidImage img;
    img.width = size.width;
    img.height = size.height;
    img.svg_width = static_cast<float>(w);
    img.svg_height = static_cast<float>(h);
    // Widened before multiplying, so that the product is not computed in a narrower type.
    const std::size_t pixels = static_cast<std::size_t>(size.width) * size.height;
    const int stride = static_cast<int>(size.width) * 4;
    cairo_surface_t* surface = nullptr;
    // Cairo's image surfaces allow at most 32767 pixels a side. The stride must match exactly, as
    // argb_to_rgba treats the rows as one unbroken run.
    if (size.width <= 32767 && size.height <= 32767 &&
        cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, static_cast<int>(size.width)) == stride) {
        try {
            // Also clears the new pixels to zero, so drawing starts on full transparency.
            img.rgba.resize(pixels * 4);
        } catch (const std::bad_alloc&) {
            g_object_unref(handle);
            return Error{"Diagramm ist zu groß"};
        }
        // The surface only borrows img.rgba, which must not be resized or freed until the surface
        // is destroyed.
        surface = cairo_image_surface_create_for_data(img.rgba.data(), CAIRO_FORMAT_ARGB32, static_cast<int>(size.width),
                                                      static_cast<int>(size.height), stride);
    }
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface rather than null; null here means that
        // the size check failed.
        if (surface) cairo_surface_destroy(surface);
        g_object_unref(handle);
        return Error{"Diagramm ist zu groß"};
    }
    cairo_t* cr = cairo_create(surface);
    // Lets librsvg and the text layer both draw in SVG units, so the texts stay in register with
    // the shapes.
    cairo_scale(cr, size.scale, size.scale);
    RsvgRectangle viewport{0, 0, w, h};
    gboolean drawn = rsvg_handle_render_document(handle, cr, &viewport, &err);
    if (drawn) draw_text_layer(cr, layer.runs);
    cairo_destroy(cr);
    g_object_unref(handle);
    // Completes pending drawing before the buffer is read directly below.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    // Tested after the cleanup, so success and failure release the same objects.
    if (!drawn) {
        std::string msg = err && err->message ? err->message : "SVG konnte nicht gezeichnet werden";
        if (err) g_error_free(err);
        return Error{msg};
    }
    argb_to_rgba(img.rgba.data(), pixels);
    return img;
}

Result<MermaidImage> render_mermaid(std::string_view source, const MermaidColors& colors, float pixels_per_point) {
    MermaidTheme theme = colors.dark ? mermaid_dark_theme() : mermaid_default_theme();
    theme.background = mermaid_hex(colors.background);
    theme.font_family = "Segoe UI, Helvetica, Arial, sans-serif";
    // In dark mode the theme's own text colours stay and colors.text is ignored.
    if (!colors.dark) {
        theme.text_color = mermaid_hex(colors.text);
        theme.primary_text_color = mermaid_hex(colors.text);
    }
    Result<std::string> svg = mermaid_to_svg(source, theme);
    if (!svg) return Error{svg.error()};
    return rasterize_svg(*svg, pixels_per_point);
}

}  // namespace qv
