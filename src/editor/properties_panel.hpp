#pragma once
// The open note's frontmatter above its blocks: a table with tag chips and one
// row per property, the raw YAML text, or nothing, as the vault setting
// `frontmatter_mode` says. Edits change the note in memory and mark it unsaved;
// the autosave writes it.
#include <cstddef>
#include <optional>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

namespace qv {

struct App;

// Draws the panel for the vault's note at `note_index` and applies its edits.
void properties_panel(App& app, std::size_t note_index, float column_width);

// True when Enter or Tab was pressed in this frame.
bool tag_commit_keys();

// Where the last frame drew one of the panel's pieces, in screen coordinates, so
// that synthetic input can be aimed at it: "header", "chip" and "chip_remove"
// (chip number), "edittag", "newtag", "suggestion" (button number), "fmval" and
// "property_remove" (row number among the property rows), "newprop", "rawfm".
std::optional<ImRect> properties_piece_rect(std::string_view name, std::size_t index = 0);

}  // namespace qv
