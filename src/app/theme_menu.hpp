#pragma once
// The row of theme swatches in the editor's "Mehr" menu.
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// Draws the four swatches into the current (horizontal) row, the one of
// `current_id` outlined in its accent. Returns the id of a clicked swatch;
// the caller queues the theme change for it.
std::optional<std::string> theme_menu(std::string_view current_id);

}  // namespace qv
