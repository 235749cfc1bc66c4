#pragma once
// Keeping the open note and its blocks in step: the blocks written back into the
// note after an edit, the note read into blocks after it changed elsewhere, and
// the caret carried over when typing splits a text block.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "editor/model/blocks.hpp"
#include "store/note.hpp"

namespace qv {

// A caret inside a text block: block index and character index in its text.
struct BlockCaret {
    std::size_t block = 0;
    std::size_t index = 0;
    bool operator==(const BlockCaret&) const = default;
};

// Where `caret`, given in `old_blocks` (whose Markdown joined is `body`), stands in
// `new_blocks` = parse of `body`. A caret that falls into an image, table or code
// block goes to the start of the next text block.
std::optional<BlockCaret> remap_caret(const std::vector<EditorBlock>& old_blocks, std::string_view body,
                                      const std::vector<EditorBlock>& new_blocks, BlockCaret caret);

struct BlockSyncResult {
    bool body_changed = false;  // the note's body was replaced and marked unsaved
    bool rebuilt = false;       // the block list was replaced (its kinds changed)
};

// Writes the blocks into `note` (none: nothing happens). An unchanged body leaves
// the note untouched. When the kinds of the blocks change, the list is rebuilt;
// the focus then follows `caret` (the focused block's caret) to where it now
// stands, as a focus request, or is dropped. `removed`: a block was taken out of
// the list, so the list is rebuilt whatever its kinds.
BlockSyncResult sync_blocks_into_note(EditorState& editor, Note* note, MonoTimePoint now, TimePoint wall_now,
                                      std::optional<BlockCaret> caret, bool removed = false);

// Reads the note's body (none: an empty body) into blocks. A focused block that
// no longer names the same text block is forgotten.
void load_blocks_from_note(EditorState& editor, const Note* note);

// Removes block `index` (after the block loop) and keeps `focused_block` and
// `caret` pointing at the block they named, or clears them when it is gone.
void remove_block(EditorState& editor, std::size_t index, std::optional<BlockCaret>& caret);

// Drops the new paragraph (and its gap) and the caret target of the last
// press: the blocks they name are not there any more.
void forget_column_press(EditorState& editor);

// Inserts a text block before `index` (the count: at the end) and keeps
// `focused_block`, `mermaid_edit` and `caret` pointing at the blocks they named.
void insert_text_block(EditorState& editor, std::size_t index, std::string text, std::optional<BlockCaret>& caret);

}  // namespace qv
