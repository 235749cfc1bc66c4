#pragma once
// The pieces of the popup menus: a plain entry and a small caption. Texts are
// drawn as given; they never become widget labels or format strings.
#include <optional>
#include <string_view>

#include "editor/model/layout_job.hpp"

namespace qv {

// One entry as wide as the menu; true when it was clicked, which also closes
// the menu. Entries with equal texts need an id of their own around them.
bool menu_entry(std::string_view text, std::optional<Rgba> color = std::nullopt);
// A caption in the small text style (12.5 points).
void menu_caption(std::string_view text, Rgba color);
// Keeps the menu at least this wide.
void menu_min_width(float width);

}  // namespace qv
