#pragma once
// The commands that change single notes: trash, restore, delete, empty the
// trash, and the pinned and archived flags. Each looks its note up by path and
// does nothing without it.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "store/note.hpp"

namespace qv {

struct App;

void trash_note(App& app, const std::filesystem::path& path);
void restore_note(App& app, const std::filesystem::path& path);
void delete_note_permanently(App& app, const std::filesystem::path& path);
void empty_trash(App& app);
// `key` is "pinned" or "archived".
void toggle_flag(App& app, const std::filesystem::path& path, std::string_view key);

// Copies of the paths of the trashed notes, in note order.
std::vector<std::filesystem::path> trashed_note_paths(const std::vector<Note>& notes);

}  // namespace qv
