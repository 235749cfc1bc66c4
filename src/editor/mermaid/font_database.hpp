#pragma once
// The process-wide font database of the diagram renderer: the system's fonts,
// loaded once on first use and shared by text measuring and the rasteriser.
#include <memory>

typedef struct _FcConfig FcConfig;
typedef struct _PangoFontMap PangoFontMap;

namespace qv {

struct FontDatabase {
    FcConfig* config = nullptr;      // every installed font, the current fontconfig configuration
    PangoFontMap* font_map = nullptr;  // pango's cairo font map over that configuration
    int font_count = 0;               // fonts found on the system
};

// Built on the first call under a once-only guard; later calls return the same database.
std::shared_ptr<const FontDatabase> shared_font_database();

}  // namespace qv
