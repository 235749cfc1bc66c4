#include "editor/mermaid/font_database.hpp"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <mutex>

namespace qv {

std::shared_ptr<const FontDatabase> shared_font_database() {
    static std::once_flag once;
    static std::shared_ptr<const FontDatabase> db;
    std::call_once(once, [] {
        auto d = std::make_shared<FontDatabase>();
        // FcInit loads the system configuration with its generic-family rules
        // (sans-serif, serif, monospace) and scans every installed font.
        FcInit();
        d->config = FcConfigGetCurrent();
        if (FcFontSet* set = FcConfigGetFonts(d->config, FcSetSystem)) d->font_count = set->nfont;
        // The rasteriser lays out text with pango's default cairo font map:
        // measuring with the same map shares its loaded fonts and caches.
        d->font_map = pango_cairo_font_map_get_default();
        if (d->font_map) g_object_ref(d->font_map);
        else d->font_map = pango_cairo_font_map_new();
        db = std::move(d);
    });
    return db;
}

}  // namespace qv
