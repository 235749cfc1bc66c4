#include "editor/block_editor.hpp"

#include <cmath>
#include <string>

#include <imgui_internal.h>

#include "editor/font_provider.hpp"
#include "editor/model/list_edit.hpp"
#include "editor/text_block_layouter.hpp"
#include "editor/text_field.hpp"
#include "editor/text_layout.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

constexpr const char* kFirstBlockHint = "Überschrift oder Text…";

float round_half_away(float v) { return std::round(v); }

struct FrameSizes {
    float code_font = 0.0f;
    float code_row = 0.0f;
    float table_row = 0.0f;
};

FrameSizes sizes_for(float font_size) {
    FrameSizes s;
    s.code_font = round_half_away(0.86f * font_size);
    s.code_row = round_half_away(s.code_font * 1.55f);
    s.table_row = round_half_away(2.35f * font_size);
    return s;
}

}  // namespace

ImGuiID text_block_id(std::uint64_t generation, std::size_t index) {
    return text_field_id("blk", generation, static_cast<std::uint64_t>(index));
}

std::optional<BlockCaret> focused_caret(const EditorState& editor) {
    if (!editor.focused_block) return std::nullopt;
    auto cursor = text_field_cursor(text_block_id(editor.editor_generation, *editor.focused_block));
    if (!cursor) return std::nullopt;
    return BlockCaret{*editor.focused_block, cursor->primary.index};
}

BlockSyncResult sync_editor_note(EditorState& editor, Note* note, MonoTimePoint now, TimePoint wall_now,
                                 std::optional<BlockCaret> caret, bool removed) {
    BlockSyncResult result = sync_blocks_into_note(editor, note, now, wall_now, caret, removed);
    after_block_sync(editor, result);
    return result;
}

void after_block_sync(EditorState& editor, const BlockSyncResult& result) {
    if (!result.rebuilt) return;
    // The fields under the old indices now show other blocks.
    clear_text_field_histories();
    if (editor.focus_request) {
        // The focused field of the old list must not take the next keystrokes.
        clear_text_field_focus();
        request_text_field_focus(text_block_id(editor.editor_generation, editor.focus_request->first));
    }
}

BlockLoopFlags block_editor_loop(EditorState& editor, const MarkdownStyle& base, float column_width,
                                 const BlockViewContext& views, const CodeViewInput& code_view) {
    BlockLoopFlags flags;
    const FrameSizes sizes = sizes_for(base.font_size);
    const std::uint64_t generation = editor.editor_generation;
    const auto request = editor.focus_request;
    editor.focus_request.reset();
    ImGuiIO& io = ImGui::GetIO();

    const std::size_t count = editor.blocks.size();
    for (std::size_t i = 0; i < count; ++i) {
        EditorBlock& block = editor.blocks[i];
        if (auto* text = std::get_if<EditorBlock::Text>(&block.kind)) {
            const ImGuiID id = text_block_id(generation, i);
            bool focused = focused_text_field() == id;
            if (request && request->first == i) {
                TextFieldState st = text_field_state(id);
                st.cursor = CursorRange::collapsed(std::min(request->second, char_count(text->text)));
                store_text_field_state(id, st);
                request_text_field_focus(id);
                focused = true;
            }
            MarkdownStyle style = base;
            style.cursor.reset();
            bool shift = false;
            if (focused) {
                shift = io.KeyShift;
                if (auto c = text_field_cursor(id)) style.cursor = c->primary.index;
            }
            TextFieldOptions opt;
            opt.multiline = true;
            opt.frame = false;
            opt.wrap = true;
            opt.tab_inserts = true;
            opt.width = column_width;
            opt.min_rows = 1;
            opt.hint = (i == 0) ? std::string_view(kFirstBlockHint) : std::string_view();
            use_markdown_layouter(opt, style, text->text);
            TextFieldResult r = text_field(id, text->text, opt);
            if (r.focused) editor.focused_block = i;

            if (r.changed && editor.typewriter && r.caret) {
                // Centre the caret's row, not the whole field: a long note is one block.
                ImGuiWindow* window = ImGui::GetCurrentWindow();
                ImGui::SetScrollFromPosY(window, (r.caret->Min.y + r.caret->Max.y) * 0.5f - window->Pos.y, 0.5f);
            }
            flags.changed |= r.changed;
            if (focused && r.enter_pressed && !shift && r.changed && r.cursor) {
                if (auto moved = continue_list(text->text, r.cursor->primary.index)) {
                    set_text_field_cursor(id, CursorRange::collapsed(*moved));
                    flags.changed = true;
                }
            }
            if (r.clicked && !io.KeyShift && r.click_index) {
                if (toggle_task_at(text->text, r.click_index->index)) flags.changed = true;
            }
        } else if (std::holds_alternative<EditorBlock::Image>(block.kind)) {
            image_block_view(block, generation, i, column_width, base.font_size, views, flags.removal);
        } else if (auto* table = std::get_if<EditorBlock::Table>(&block.kind)) {
            const TableViewResult r = table_block_view(table->table, generation, i, column_width, base.font_size,
                                                       sizes.table_row, views.colors);
            flags.changed |= r.changed;
            if (r.remove) flags.removal = i;
        } else if (auto* code = std::get_if<EditorBlock::Code>(&block.kind)) {
            CodeViewFrame frame;
            frame.column_width = column_width;
            frame.code_font = sizes.code_font;
            frame.code_row = sizes.code_row;
            frame.clean_view = base.hide_markdown;
            frame.generation = generation;
            frame.mermaid_edit = editor.mermaid_edit;
            frame.colors = code_view.colors;
            frame.diagrams = &code_view.diagrams;
            const CodeBlockRequests r = code_block_slot(*code, i, frame);
            flags.changed |= r.changed;
            if (r.remove) flags.removal = i;
            flags.clean_view_switch |= r.clean_view_switch;
            if (r.mermaid_edit) flags.mermaid_edit = r.mermaid_edit;
        }
    }
    return flags;
}

void block_editor_finish(EditorState& editor, const BlockLoopFlags& flags, float column_width,
                         const BlockSync& sync) {
    if (flags.mermaid_edit) editor.mermaid_edit = *flags.mermaid_edit;
    if (flags.removal && *flags.removal < editor.blocks.size()) {
        std::optional<BlockCaret> caret = focused_caret(editor);  // read under the ids before the removal
        remove_block(editor, *flags.removal, caret);
        editor.mermaid_edit.reset();
        if (sync) sync(caret, true);
    } else if (flags.changed) {
        if (sync) sync(focused_caret(editor), false);
    }
    // Below the last block: a click puts the cursor at the end of the last text block.
    ImGui::PushID("editor_bottom");
    const bool clicked = ImGui::InvisibleButton("##below", ImVec2(std::max(column_width, 1.0f), 120.0f),
                                                ImGuiButtonFlags_MouseButtonLeft);
    ImGui::PopID();
    if (clicked && !editor.blocks.empty()) {
        if (const auto* last = std::get_if<EditorBlock::Text>(&editor.blocks.back().kind))
            editor.focus_request = std::make_pair(editor.blocks.size() - 1, char_count(last->text));
    }
}

}  // namespace qv
