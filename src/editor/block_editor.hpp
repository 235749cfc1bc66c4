#pragma once
// The open note's blocks drawn as a vertical run of widgets: every text block a
// frameless, live-formatted Markdown field. Around the fields: their ids, the
// pending focus request, list continuation on Enter, task boxes ticked by click,
// typewriter scrolling and the click area below the last block. Nothing here
// removes a block or writes the note while the blocks are drawn: the loop raises
// flags that are applied after it.
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <imgui.h>

#include "editor/block_views.hpp"
#include "editor/code_block_view.hpp"
#include "editor/column_click.hpp"
#include "editor/model/block_sync.hpp"
#include "editor/model/blocks.hpp"
#include "editor/model/markdown_format.hpp"

namespace qv {

// What the block views asked for during one pass of the loop.
struct BlockLoopFlags {
    bool changed = false;                    // some block's Markdown must be written back
    std::optional<std::size_t> removal;      // the last removal asked for wins
    bool clean_view_switch = false;
    // Mermaid edit result: unchanged (nullopt), none (optional holding nullopt) or a block.
    std::optional<std::optional<std::size_t>> mermaid_edit;
    // Where the blocks lay, one span per block, kept only in a frame with a primary press.
    std::vector<ColumnSpan> spans;
    // The first text typed into the new paragraph: it becomes a text block.
    struct Typed {
        std::size_t before = 0;  // the block it goes before
        std::string text;
        std::size_t caret = 0;
    };
    std::optional<Typed> typed_paragraph;
    bool paragraph_focused = false;  // the new paragraph's field has the focus
};

// The id of text block `index`'s field while note `generation` is open.
ImGuiID text_block_id(std::uint64_t generation, std::size_t index);
// The id of the field of the new paragraph before block `index`.
ImGuiID new_paragraph_id(std::uint64_t generation, std::size_t index);

// The text field scope of the open note's fields (its blocks and properties).
inline constexpr ImGuiID kNoteFieldScope = 0x6e6f7465u;

// Before another note is shown: the fields of the note left are forgotten
// (undo history, caret, layout: their ids never come back), and the scroll
// areas start afresh when they are drawn next.
void leave_note_fields(EditorState& editor);

// The gap of the new paragraph while format operations and image insertion
// act there (it is the text last worked in); none: they act on the text block
// of `target_text_block`.
std::optional<std::size_t> new_paragraph_target(const EditorState& editor);
// Whether `id` is the field of the new paragraph that is open now.
bool is_new_paragraph_field(const EditorState& editor, ImGuiID id);
// Opens the new paragraph before block `gap`, empty, with the keyboard focus.
void open_new_paragraph(EditorState& editor, std::size_t gap);
// The new paragraph before block `gap` joins the blocks holding `text` and is
// the focused block from now on; nothing of an earlier field under its id stays.
void new_paragraph_joins(EditorState& editor, std::size_t gap, std::string text);

// The caret of the focused text block, as the field last stored it.
std::optional<BlockCaret> focused_caret(const EditorState& editor);

// Applies what the writing back did to the fields: after a rebuild the old
// fields' histories are dropped and the keyboard focus goes, at once, to the
// block that now holds the caret.
void after_block_sync(EditorState& editor, const BlockSyncResult& result);

// What the code blocks need besides the Markdown style: the palette's colours
// and the diagrams of this frame (filled only in the clean view).
struct CodeViewInput {
    CodeViewColors colors;
    DiagramMap diagrams;
};

// The loop over the blocks. `style` holds the text sizes, colours and the clean
// view; its cursor is filled per block. `views`: what the table and image views
// need besides the block (colours, folders, this frame's pictures, the command
// queue); `code_view`: what the code blocks need.
// `caret_floor`: the screen y a text block's caret is kept above while it moves.
BlockLoopFlags block_editor_loop(EditorState& editor, const MarkdownStyle& style, float column_width,
                                 const BlockViewContext& views = {}, const CodeViewInput& code_view = {},
                                 float caret_floor = FLT_MAX);

// Writes the blocks back with the caret of the focused block; `removed`: a block
// was taken out of the list just before.
using BlockSync = std::function<void(std::optional<BlockCaret> caret, bool removed)>;

// After the loop: the Mermaid edit result, a new paragraph typed into (it joins
// the blocks) or left empty (it goes), a pending removal, then the writing back
// when the blocks changed, then the click area below the last block, and the
// caret target of a primary press into the column.
void block_editor_finish(EditorState& editor, const BlockLoopFlags& flags, float column_width,
                         const BlockSync& sync);

// The writing back with what it means for the fields (used by the application's sync).
BlockSyncResult sync_editor_note(EditorState& editor, Note* note, MonoTimePoint now, TimePoint wall_now,
                                 std::optional<BlockCaret> caret, bool removed);

}  // namespace qv
