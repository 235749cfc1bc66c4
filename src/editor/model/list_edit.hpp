#pragma once
// Edits the block editor makes in a text block's text around lists: continuing a
// list after Enter and ticking a task box. Byte offsets always fall on character
// boundaries; no GUI.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

// The marker that continues the item text `t` (the line without its indentation)
// on the next line, with the length of the marker found in `t`; none when `t` is
// no list item.
struct ListMarker {
    std::string next;          // e.g. "- [ ] ", "* ", "10. "
    std::size_t own_length = 0;  // bytes of t's own marker
};
std::optional<ListMarker> list_marker_of(std::string_view t);

// After Enter typed a line break just before character `cursor`: inserts the
// previous line's marker (with its indentation) or, when the previous item was
// empty, removes the bare marker line together with the new break. Returns the
// new cursor (a character index), or none when nothing was changed.
std::optional<std::size_t> continue_list(std::string& text, std::size_t cursor);

// A click at character `at`: when it lies on the box of a "- [?]" or "* [?]" line
// (from just before "[" to just after "]"), flips the box between " " and "x".
bool toggle_task_at(std::string& text, std::size_t at);

}  // namespace qv
