#pragma once
// What the editor column computes from the open note and its settings: the info
// panel's rows, the column geometry and the text sizes the block editor uses.
#include <string>
#include <string_view>
#include <vector>

#include "store/fs.hpp"
#include "store/note.hpp"

namespace qv {

struct InfoRow {
    const char* label = "";
    std::string value;
};

// "%d.%m.%Y %H:%M" in the local time zone.
std::string format_local_datetime(TimePoint t);

// The eight rows "Wörter", "Zeichen", "Lesezeit", "Absätze", "Erstellt",
// "Geändert", "Datei" and "Tags"; `display_path` is the note's vault-relative path.
std::vector<InfoRow> info_panel_rows(const Note& note, std::string_view display_path);

// "{} Min.": words / 200 rounded up, at least 1.
std::string reading_time(std::size_t words);
// Pieces of the body between "\n\n" that are not blank.
std::size_t paragraph_count(std::string_view body);

struct ColumnGeometry {
    float width = 0.0f;
    float margin = 0.0f;
};
// From the width left after the header row and the vault's `editor_width`.
ColumnGeometry editor_column_geometry(float available, float editor_width);

// Text sizes from a settings file that may have been edited by hand: non-finite
// values give the defaults, others are held within what layout can take.
float clamped_font_size(float font_size);        // 6 to 96 points, default 16
float clamped_line_spacing(float line_spacing);  // 0.5 to 4, default 1.45

}  // namespace qv
