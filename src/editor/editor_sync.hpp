#pragma once
// The open note and the editor's blocks kept in step, for callers that know the
// caret (the block editor after a removal).
#include <optional>

#include "editor/model/block_sync.hpp"

namespace qv {

struct App;

// Writes the blocks into the open note; `caret` is where the focused block's
// cursor stands in the current list, `removed` that a block was just taken out.
BlockSyncResult sync_editor_blocks_with(App& app, std::optional<BlockCaret> caret, bool removed);

// The open note of the vault, or null.
Note* open_note_of(App& app);

}  // namespace qv
