#include "editor/block_editor.hpp"

#include <algorithm>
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

// The options of a text block's field (and of the new paragraph's).
TextFieldOptions text_block_options(float column_width, float caret_floor, const MarkdownStyle& style,
                                    std::string_view text) {
    TextFieldOptions opt;
    opt.caret_floor = caret_floor;
    opt.multiline = true;
    opt.frame = false;
    opt.wrap = true;
    opt.tab_inserts = true;
    opt.width = column_width;
    opt.min_rows = 1;
    use_markdown_layouter(opt, style, text);
    return opt;
}

// Puts the caret where `t` says, for the fields drawn next.
void place_caret(EditorState& editor, const CaretTarget& t) {
    const std::uint64_t generation = editor.editor_generation;
    const std::size_t count = editor.blocks.size();
    const EditorBlock* block = t.block < count ? &editor.blocks[t.block] : nullptr;
    switch (t.kind) {
        case CaretTarget::Kind::Text:
            if (const auto* text = block ? std::get_if<EditorBlock::Text>(&block->kind) : nullptr)
                editor.focus_request = std::make_pair(t.block, std::min(t.index, char_count(text->text)));
            break;
        case CaretTarget::Kind::Code:
            if (const auto* code = block ? std::get_if<EditorBlock::Code>(&block->kind) : nullptr) {
                const ImGuiID id = code_text_field_id(generation, t.block);
                set_text_field_cursor(id, CursorRange::collapsed(std::min(t.index, char_count(code->body))));
                request_text_field_focus(id);
            }
            break;
        case CaretTarget::Kind::Cell:
            if (const auto* table = block ? std::get_if<EditorBlock::Table>(&block->kind) : nullptr) {
                const MarkdownTable& grid = table->table;
                if (t.row > grid.rows.size()) break;
                const std::vector<std::string>& cells = t.row == 0 ? grid.header : grid.rows[t.row - 1];
                if (t.column >= cells.size()) break;
                const ImGuiID id = text_field_sub_id(table_block_id(generation, t.block), t.row, t.column);
                set_text_field_cursor(id, CursorRange::collapsed(char_count(cells[t.column])));
                request_text_field_focus(id);
            }
            break;
        case CaretTarget::Kind::NewParagraph:
            if (t.block <= count) open_new_paragraph(editor, t.block);
            break;
    }
}

// The caret target of the last press, taken before the blocks are drawn.
void take_caret_target(EditorState& editor) {
    if (!editor.caret_target) return;
    if (editor.caret_waits) {
        // Someone has the focus again: what is typed is theirs.
        if (focused_text_field() != 0) {
            editor.caret_target.reset();
            editor.caret_waits = false;
            return;
        }
        if (ImGui::GetIO().InputQueueCharacters.empty()) return;
    }
    const CaretTarget t = *editor.caret_target;
    editor.caret_target.reset();
    editor.caret_waits = false;
    place_caret(editor, t);
}

// The new paragraph's field in the gap before block `before`; what is typed
// into it is handed to the finish, which makes it a text block. While it has
// the focus, it is the text last worked in.
void new_paragraph_field(EditorState& editor, std::size_t before, const MarkdownStyle& base, float column_width,
                         float caret_floor, BlockLoopFlags& flags) {
    const ImGuiID id = new_paragraph_id(editor.editor_generation, before);
    std::string text;
    MarkdownStyle style = base;
    style.cursor.reset();
    if (focused_text_field() == id) style.cursor = 0;
    const TextFieldResult r = text_field(id, text, text_block_options(column_width, caret_floor, style, text));
    flags.paragraph_focused = r.focused;
    if (r.focused) editor.paragraph_gap = before;
    if (r.changed && !text.empty())
        flags.typed_paragraph =
            BlockLoopFlags::Typed{before, text, r.cursor ? r.cursor->primary.index : char_count(text)};
}

// A primary press into the column: where it puts the caret. A press that no
// item took, or a single press on a picture, places it in the next frame; a
// press that a button took keeps the target for text typed afterwards.
void resolve_press(EditorState& editor, const std::vector<ColumnSpan>& spans, ImGuiID bottom_area) {
    editor.caret_target.reset();
    editor.caret_waits = false;
    // The item that took the press is the active one by now.
    if (spans.empty() ||
        !ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_AllowWhenBlockedByActiveItem))
        return;
    const ImGuiContext& g = *GImGui;
    const ImGuiIO& io = g.IO;
    const ImGuiID hovered = g.HoveredId;
    if (hovered == bottom_area) return;  // the area below the blocks places its own caret
    // A scroll bar's press, or one on the buttons above the blocks (properties,
    // banners), is no press into the text.
    if (hovered != 0 && g.HoveredWindow &&
        (hovered == ImGui::GetWindowScrollbarID(g.HoveredWindow, ImGuiAxis_Y) ||
         hovered == ImGui::GetWindowScrollbarID(g.HoveredWindow, ImGuiAxis_X)))
        return;
    if (hovered != 0 && io.MousePos.y < spans.front().rect.Min.y) return;
    if (hovered != 0) {
        for (std::size_t i = 0; i < spans.size(); ++i) {
            if (spans[i].kind != ColumnSpan::Kind::Picture || spans[i].item != hovered) continue;
            // A double click belongs to the picture (a diagram opens its code).
            if (io.MouseClickedCount[0] == 1) editor.caret_target = picture_click_target(spans, i);
            return;
        }
    }
    editor.caret_target = column_click_target(spans, io.MousePos);
    editor.caret_waits = hovered != 0;
}

}  // namespace

ImGuiID text_block_id(std::uint64_t generation, std::size_t index) {
    return text_field_id("blk", generation, static_cast<std::uint64_t>(index));
}

ImGuiID new_paragraph_id(std::uint64_t generation, std::size_t index) {
    return text_field_id("new_paragraph", generation, static_cast<std::uint64_t>(index));
}

void leave_note_fields(EditorState& editor) {
    forget_text_field_scope(kNoteFieldScope);
    editor.new_view = true;
}

std::optional<std::size_t> new_paragraph_target(const EditorState& editor) {
    if (editor.paragraph_gap && *editor.paragraph_gap <= editor.blocks.size()) return editor.paragraph_gap;
    return std::nullopt;
}

bool is_new_paragraph_field(const EditorState& editor, ImGuiID id) {
    return id != 0 && editor.new_paragraph && new_paragraph_id(editor.editor_generation, *editor.new_paragraph) == id;
}

void open_new_paragraph(EditorState& editor, std::size_t gap) {
    const ImGuiID id = new_paragraph_id(editor.editor_generation, gap);
    forget_text_field(id);
    editor.new_paragraph = gap;
    editor.paragraph_gap = gap;
    request_text_field_focus(id);
}

void new_paragraph_joins(EditorState& editor, std::size_t gap, std::string text) {
    std::optional<BlockCaret> none;
    insert_text_block(editor, gap, std::move(text), none);
    forget_column_press(editor);
    clear_text_field_histories();  // the fields after it now show other blocks
    clear_text_field_focus();
    forget_text_field(text_block_id(editor.editor_generation, gap));
    editor.focused_block = gap;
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
                                 const BlockViewContext& views, const CodeViewInput& code_view, float caret_floor) {
    BlockLoopFlags flags;
    const FrameSizes sizes = sizes_for(base.font_size);
    const std::uint64_t generation = editor.editor_generation;
    take_caret_target(editor);
    const auto request = editor.focus_request;
    editor.focus_request.reset();
    ImGuiIO& io = ImGui::GetIO();
    // Where the blocks lie matters only to a press.
    const bool pressed = io.MouseClicked[0];
    ColumnSpan span;

    const std::size_t count = editor.blocks.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (editor.new_paragraph == i) new_paragraph_field(editor, i, base, column_width, caret_floor, flags);
        EditorBlock& block = editor.blocks[i];
        span = ColumnSpan{};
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
            TextFieldOptions opt = text_block_options(column_width, caret_floor, style, text->text);
            opt.hint = (i == 0) ? std::string_view(kFirstBlockHint) : std::string_view();
            TextFieldResult r = text_field(id, text->text, opt);
            if (r.focused) {
                editor.focused_block = i;
                editor.paragraph_gap.reset();
            }
            if (pressed) {
                span.kind = ColumnSpan::Kind::Text;
                span.rect = r.rect;
                span.click_index = nearest_char_index(r, io.MousePos);
            }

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
            span.rect = image_block_view(block, generation, i, column_width, base.font_size, views, flags.removal);
            span.item = image_block_id(generation, i);
        } else if (auto* table = std::get_if<EditorBlock::Table>(&block.kind)) {
            const TableViewResult r = table_block_view(table->table, generation, i, column_width, base.font_size,
                                                       sizes.table_row, views.colors);
            flags.changed |= r.changed;
            if (r.remove) flags.removal = i;
            span.kind = ColumnSpan::Kind::Table;
            span.rect = r.grid;
            span.rows = table->table.rows.size() + 1;
            span.columns = table->table.header.size();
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
            frame.caret_floor = caret_floor;
            const CodeBlockRequests r = code_block_slot(*code, i, frame);
            flags.changed |= r.changed;
            if (r.remove) flags.removal = i;
            flags.clean_view_switch |= r.clean_view_switch;
            if (r.mermaid_edit) flags.mermaid_edit = r.mermaid_edit;
            if (r.code_frame) {
                span.kind = ColumnSpan::Kind::Code;
                span.rect = *r.code_frame;
                span.click_index = r.code_click_index;
            } else if (r.picture) {
                span.rect = *r.picture;
                span.item = r.picture_item;
            }
        }
        if (pressed) flags.spans.push_back(span);
    }
    if (editor.new_paragraph == count) new_paragraph_field(editor, count, base, column_width, caret_floor, flags);
    return flags;
}

void block_editor_finish(EditorState& editor, const BlockLoopFlags& flags, float column_width,
                         const BlockSync& sync) {
    if (flags.mermaid_edit) editor.mermaid_edit = *flags.mermaid_edit;
    std::optional<std::size_t> removal = flags.removal;
    std::optional<BlockCaret> typed;
    if (flags.typed_paragraph) {
        // The new paragraph joins the blocks; its caret goes over to the block's field.
        const BlockLoopFlags::Typed& p = *flags.typed_paragraph;
        new_paragraph_joins(editor, p.before, p.text);
        if (removal && *removal >= p.before) ++*removal;
        typed = BlockCaret{p.before, p.caret};
        editor.focus_request = std::make_pair(p.before, p.caret);
    } else if (editor.new_paragraph && !flags.paragraph_focused && !ImGui::GetIO().MouseDown[0]) {
        // Left empty: it goes once the button is up, so that nothing below
        // moves away from a pointer that is still pressing.
        editor.new_paragraph.reset();
    }
    if (removal && *removal < editor.blocks.size()) {
        // The caret read under the ids before the removal.
        std::optional<BlockCaret> caret = typed ? typed : focused_caret(editor);
        remove_block(editor, *removal, caret);
        editor.mermaid_edit.reset();
        if (sync) sync(caret, true);
    } else if (flags.changed || typed) {
        if (sync) sync(typed ? typed : focused_caret(editor), false);
    }
    // Below the last block: a click puts the cursor at the end of the last text block.
    ImGui::PushID("editor_bottom");
    const bool clicked = ImGui::InvisibleButton("##below", ImVec2(std::max(column_width, 1.0f), 120.0f),
                                                ImGuiButtonFlags_MouseButtonLeft);
    const ImGuiID bottom_area = ImGui::GetItemID();
    ImGui::PopID();
    if (clicked && !editor.blocks.empty()) {
        if (const auto* last = std::get_if<EditorBlock::Text>(&editor.blocks.back().kind))
            editor.focus_request = std::make_pair(editor.blocks.size() - 1, char_count(last->text));
    }
    // The spans are those of the blocks as drawn: unless the list changed since.
    if (ImGui::GetIO().MouseClicked[0] && !flags.changed && !typed && !removal)
        resolve_press(editor, flags.spans, bottom_area);
}

}  // namespace qv
