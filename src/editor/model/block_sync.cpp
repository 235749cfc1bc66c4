/*
 * Keeps the editor's list of blocks and the note's Markdown body in step. Syncing writes the
 * blocks into the note, parses the result again and swaps in the new blocks if their kinds differ,
 * carrying the caret over by its place in the text; loading goes the other way. Inserting and
 * removing change only the block list and the positions that point into it, so a sync has to
 * follow before the note sees the change.
 */
#include "editor/model/block_sync.hpp"

#include <algorithm>

#include "store/outside_change.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// Compares the kinds in order, not the contents. Typing within a paragraph thus keeps the blocks,
// while text that now parses as another kind of block does not.
bool same_kinds(const std::vector<EditorBlock>& a, const std::vector<EditorBlock>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind.index() != b[i].kind.index()) return false;
    return true;
}

// Gives one line more than there are newlines: "a\n" is "a" and an empty line, and an empty body
// is one empty line. The views point into body.
std::vector<std::string_view> split_lines(std::string_view body) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (true) {
        std::size_t nl = body.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(body.substr(start));
            return lines;
        }
        lines.push_back(body.substr(start, nl - start));
        start = nl + 1;
    }
}

// How many body lines, from line `first` on, the block was read from.
std::size_t lines_of(const EditorBlock& block, const std::vector<std::string_view>& lines, std::size_t first) {
    // A text without newlines, even an empty one, takes up one line.
    if (auto t = std::get_if<EditorBlock::Text>(&block.kind))
        return static_cast<std::size_t>(std::count(t->text.begin(), t->text.end(), '\n')) + 1;
    if (std::holds_alternative<EditorBlock::Image>(block.kind)) return 1;
    // The header and the delimiter line come on top of the rows.
    if (auto g = std::get_if<EditorBlock::Table>(&block.kind)) return 2 + g->table.rows.size();
    const auto& c = std::get<EditorBlock::Code>(block.kind);
    // Two fences and the body: "a\nb" makes 2 + 1 + 1 = 4 lines.
    if (!c.body.empty()) return 2 + static_cast<std::size_t>(std::count(c.body.begin(), c.body.end(), '\n')) + 1;
    // An empty body was either no line or one empty line between the fences.
    return first + 1 < lines.size() && lines[first + 1] == c.closer ? 2 : 3;
}

std::vector<EditorBlock> blocks_for_editor(std::string_view body) { return parse_blocks_for_editor(body); }

}  // namespace

// Finds the caret's place again after the body was parsed anew. body must be the Markdown of
// old_blocks, as the caret becomes a byte offset in it. With old texts "ab" and "cd" and the caret
// at character 1 of the second, the offset is 3 + 1 = 4; if both are now one block "ab\ncd", the
// caret is at character 4 of block 0. A caret that was not in a text block gives nothing.
std::optional<BlockCaret> remap_caret(const std::vector<EditorBlock>& old_blocks, std::string_view body,
                                      const std::vector<EditorBlock>& new_blocks, BlockCaret caret) {
    if (caret.block >= old_blocks.size()) return std::nullopt;
    const auto* old_text = std::get_if<EditorBlock::Text>(&old_blocks[caret.block].kind);
    if (!old_text) return std::nullopt;
    std::size_t offset = 0;
    // The extra byte is the newline between two blocks.
    for (std::size_t j = 0; j < caret.block; ++j) offset += old_blocks[j].to_markdown().size() + 1;
    // caret.index counts characters, while offsets in the body count bytes; the way back below
    // uses char_count.
    offset += byte_offset_of_char(old_text->text, caret.index);
    offset = std::min(offset, body.size());
    const std::size_t caret_line = static_cast<std::size_t>(std::count(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(offset), '\n'));

    const std::vector<std::string_view> lines = split_lines(body);
    std::size_t first = 0;
    bool passed = false;  // the caret lay in a block that is not text
    for (std::size_t i = 0; i < new_blocks.size(); ++i) {
        const std::size_t n = lines_of(new_blocks[i], lines, first);
        const auto* text = std::get_if<EditorBlock::Text>(&new_blocks[i].kind);
        if (passed) {
            // The caret's text became something other than text, so the caret goes to the start of
            // the next text block.
            if (text) return BlockCaret{i, 0};
        } else if (caret_line < first + n) {
            if (!text) {
                passed = true;
            } else {
                // Earlier blocks were passed because they end at or before the caret's line, so
                // first is not beyond that line. The lines read here therefore exist, and offset -
                // block_start cannot go below zero.
                std::size_t block_start = 0;  // byte offset of the block's first line in the body
                for (std::size_t k = 0; k < first; ++k) block_start += lines[k].size() + 1;
                const std::size_t in_block = std::min(offset - block_start, text->text.size());
                return BlockCaret{i, char_count(std::string_view(text->text).substr(0, in_block))};
            }
        }
        first += n;
    }
    // Past the end (cannot happen with a list that ends in a text block): the end of the last block.
    if (!new_blocks.empty())
        if (const auto* text = std::get_if<EditorBlock::Text>(&new_blocks.back().kind))
            return BlockCaret{new_blocks.size() - 1, char_count(text->text)};
    return std::nullopt;
}

// Writes the blocks into the note and rebuilds them if their kinds changed or a block was removed.
// Without a rebuild the blocks stay as they are and the focus is not touched; with one, the focus
// follows the caret or is dropped. Without a note nothing happens.
BlockSyncResult sync_blocks_into_note(EditorState& editor, Note* note, MonoTimePoint now, TimePoint wall_now,
                                      std::optional<BlockCaret> caret, bool removed) {
    BlockSyncResult result;
    if (!note) return result;
    std::string body = blocks_to_markdown(editor.blocks);
    if (body != note->body) {
        // Must come before the new body is assigned, while the note still holds its former text.
        // An unchanged body leaves the dirty mark and the times alone.
        keep_current_text_as_base(*note);
        note->body = body;
        note->dirty = true;
        note->last_edit = now;
        note->modified = wall_now;
        result.body_changed = true;
    }
    std::vector<EditorBlock> fresh = blocks_for_editor(body);
    if (removed || !same_kinds(fresh, editor.blocks)) {
        std::optional<BlockCaret> moved;
        // Needs the old blocks, so it has to run before they are replaced.
        if (caret) moved = remap_caret(editor.blocks, body, fresh, *caret);
        editor.blocks = std::move(fresh);
        forget_column_press(editor);
        result.rebuilt = true;
        if (moved) {
            editor.focused_block = moved->block;
            editor.focus_request = std::make_pair(moved->block, moved->index);
        } else {
            editor.focused_block.reset();
        }
    }
    // Recorded even when nothing changed, and last, because body is moved away here.
    editor.synced_body = std::move(body);
    return result;
}

// A null note loads as an empty body. The focus survives only if the kinds are the same and it
// points to a text block, and this is checked before the old blocks are replaced.
void load_blocks_from_note(EditorState& editor, const Note* note) {
    std::string body = note ? note->body : std::string();
    std::vector<EditorBlock> fresh = blocks_for_editor(body);
    if (editor.focused_block &&
        (!same_kinds(fresh, editor.blocks) || *editor.focused_block >= fresh.size() ||
         !fresh[*editor.focused_block].is_text()))
        editor.focused_block.reset();
    editor.blocks = std::move(fresh);
    editor.synced_body = std::move(body);
    forget_column_press(editor);
}

// An index past the end changes nothing. Focus and caret are dropped if they were in the removed
// block and move down by one if they came after it: with block 1 removed, a focus on 3 becomes 2.
void remove_block(EditorState& editor, std::size_t index, std::optional<BlockCaret>& caret) {
    if (index >= editor.blocks.size()) return;
    forget_column_press(editor);
    editor.blocks.erase(editor.blocks.begin() + static_cast<std::ptrdiff_t>(index));
    if (editor.focused_block) {
        if (*editor.focused_block == index)
            editor.focused_block.reset();
        else if (*editor.focused_block > index)
            --*editor.focused_block;
    }
    if (caret) {
        if (caret->block == index)
            caret.reset();
        else if (caret->block > index)
            --caret->block;
    }
}

// Clears the pending paragraph and caret state but not the focus. Loading, removing and a
// rebuilding sync call it, as the block list changes under that state.
void forget_column_press(EditorState& editor) {
    editor.new_paragraph.reset();
    editor.paragraph_gap.reset();
    editor.caret_target.reset();
    editor.caret_waits = false;
}

// An index past the end appends. The block that stood at index moves up too, hence >= below:
// inserting at 2 turns a focus on 2 into 3, so the focus stays with its old block and not the new
// one.
void insert_text_block(EditorState& editor, std::size_t index, std::string text, std::optional<BlockCaret>& caret) {
    index = std::min(index, editor.blocks.size());
    editor.blocks.insert(editor.blocks.begin() + static_cast<std::ptrdiff_t>(index),
                         EditorBlock{EditorBlock::Text{std::move(text)}});
    for (std::optional<std::size_t>* slot : {&editor.focused_block, &editor.mermaid_edit})
        if (*slot && **slot >= index) ++**slot;
    if (caret && caret->block >= index) ++caret->block;
}

}  // namespace qv
