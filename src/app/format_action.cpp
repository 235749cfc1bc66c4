#include "app/format_action.hpp"

#include <algorithm>
#include <optional>

#include "app/app.hpp"
#include "editor/block_editor.hpp"
#include "editor/editor_sync.hpp"
#include "editor/text_field.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// Byte offset in the note body of character `index` of text block `block`.
std::size_t body_offset(const std::vector<EditorBlock>& blocks, std::size_t block, std::size_t index) {
    std::size_t offset = 0;
    for (std::size_t j = 0; j < block; ++j) offset += blocks[j].to_markdown().size() + 1;
    const auto& text = std::get<EditorBlock::Text>(blocks[block].kind).text;
    return offset + byte_offset_of_char(text, index);
}

// When the body offset lies inside the body of a code block of the new list,
// that block's field takes the focus with its cursor there: an empty fence
// inserted at the caret is typed into at once.
void focus_code_body_at(App& app, std::size_t offset) {
    EditorState& editor = app.editor;
    std::size_t block_start = 0;
    for (std::size_t i = 0; i < editor.blocks.size(); ++i) {
        const std::size_t size = editor.blocks[i].to_markdown().size();
        if (const auto* code = std::get_if<EditorBlock::Code>(&editor.blocks[i].kind)) {
            const std::size_t body_start = block_start + code->opener.size() + 1;
            if (offset >= body_start && offset <= body_start + code->body.size()) {
                const std::size_t in_body = char_index_of(code->body, offset - body_start);
                const ImGuiID id = code_text_field_id(editor.editor_generation, i);
                set_text_field_cursor(id, CursorRange::collapsed(in_body));
                clear_text_field_focus();
                request_text_field_focus(id);
                editor.focus_request.reset();
                return;
            }
        }
        if (offset < block_start + size + 1) return;
        block_start += size + 1;
    }
}

}  // namespace

FormatSelection apply_format_op(const FormatOp& op, std::string& text, std::size_t start, std::size_t end) {
    using K = FormatOp::Kind;
    switch (op.kind) {
        case K::Bold: return toggle_wrap(start, end, text, "**", "**");
        case K::Italic: return toggle_wrap(start, end, text, "*", "*");
        case K::Highlight: return toggle_wrap(start, end, text, "==", "==");
        case K::Strikethrough: return toggle_wrap(start, end, text, "~~", "~~");
        case K::Code: return format_code(text, start, end);
        case K::Heading: return format_line_prefix(text, start, LinePrefix::Heading, op.level);
        case K::Task: return format_line_prefix(text, start, LinePrefix::Task);
        case K::BulletList: return format_line_prefix(text, start, LinePrefix::BulletList);
        case K::NumberedList: return format_line_prefix(text, start, LinePrefix::NumberedList);
        case K::Quote: return format_line_prefix(text, start, LinePrefix::Quote);
        case K::Link: return format_link(text, start, end);
        case K::Table: return insert_block_after_line(text, start, InsertedBlock::Table);
        case K::HorizontalRule: return insert_block_after_line(text, start, InsertedBlock::HorizontalRule);
        case K::MermaidExample: return insert_block_after_line(text, start, InsertedBlock::MermaidExample);
    }
    return FormatSelection::caret(std::min(start, end));
}

void format_focused_block(App& app, const FormatOp& op) {
    if (!open_note_of(app)) return;
    EditorState& editor = app.editor;
    if (const std::optional<std::size_t> gap = new_paragraph_target(editor)) {
        // The new paragraph holds what the operation makes of its empty text;
        // when that is nothing, it stays open and out of the note.
        std::string made;
        apply_format_op(op, made, 0, 0);
        if (made.empty()) {
            open_new_paragraph(editor, *gap);
            return;
        }
        new_paragraph_joins(editor, *gap, std::string());
    }
    const std::optional<std::size_t> block = target_text_block(editor);
    if (!block) return;
    std::string& text = std::get<EditorBlock::Text>(editor.blocks[*block].kind).text;

    const ImGuiID id = text_block_id(editor.editor_generation, *block);
    TextFieldState state;
    if (const TextFieldState* stored = find_text_field_state(id)) state = *stored;
    const std::size_t total = char_count(text);
    std::size_t start = total, end = total;
    if (state.cursor) {
        start = std::min(state.cursor->start(), total);
        end = std::min(state.cursor->end(), total);
    }

    const FormatSelection sel = apply_format_op(op, text, start, end);
    state.cursor = CursorRange{{sel.end, false}, {sel.start, false}};
    state.preferred_x.reset();
    store_text_field_state(id, std::move(state));
    request_text_field_focus(id);

    // The caret written back is the one of the block just edited, also when
    // the focus was elsewhere, so that it follows the text if the block splits.
    editor.focused_block = *block;
    const std::size_t caret_offset = body_offset(editor.blocks, *block, sel.end);
    const BlockSyncResult result = sync_editor_blocks_with(app, BlockCaret{*block, sel.end}, false);
    if (result.rebuilt) focus_code_body_at(app, caret_offset);
}

}  // namespace qv
