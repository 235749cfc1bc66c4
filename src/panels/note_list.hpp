#pragma once
// The middle column: the list's title with the sort menu, search and new
// note buttons, the search field and the rows.
#include <filesystem>
#include <optional>

namespace qv {

struct App;

void note_list_panel(App& app);

// The image shown as the note's thumbnail: its first whole-line image,
// resolved against the note's folder.
std::optional<std::filesystem::path> thumbnail_path(const App& app, std::size_t note_index);

}  // namespace qv
