#pragma once
// What releasing a dragged note, tag or folder on a sidebar row does.
#include <string>
#include <vector>

#include "app/actions.hpp"

namespace qv {

struct App;

// Carries out one drop: changes the note's tags, flags or folder, renames the
// tag or moves the folder, then re-points the editor, adjusts the selection,
// shows a toast and reloads the editor's blocks. A drop that cannot mean
// anything (no such note, an item dropped onto itself or below itself, an
// unsuitable list) changes nothing at all.
void drop_on_list(App& app, const ListSelection& target, const DragItem& item);

// The part of a tag or folder text after its last "/".
std::string leaf_of(const std::string& text);

// A note's tags after it was dropped on the tag `target` while `selected` (a
// tag, or none) was the list shown: moved from the selected tag to the target
// when the note carries the selected tag, else the target added at the end.
std::vector<std::string> tags_after_drop(const std::vector<std::string>& tags, const std::string* selected,
                                         const std::string& target);

}  // namespace qv
