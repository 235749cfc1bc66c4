#pragma once
// The views of table and image blocks inside the block loop: a table as a
// painted grid of editable cells with its toolbar, an image as its picture or a
// framed notice. They change the block in place and only report what the loop
// must do afterwards (write the note back, remove a block).
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/actions.hpp"
#include "app/image_cache.hpp"
#include "editor/model/blocks.hpp"
#include "editor/model/layout_job.hpp"

namespace qv {

// The palette colours the block views paint with.
struct BlockViewColors {
    Rgba editor_bg{255, 255, 255, 255};
    Rgba faint_bg{245, 245, 245, 255};
    Rgba border{220, 220, 220, 255};
    Rgba text{30, 30, 30, 255};
    Rgba strong_text{0, 0, 0, 255};
    Rgba muted_text{120, 120, 120, 255};
    Rgba code_bg{240, 240, 240, 255};
};

// What the block loop hands to the table and image views besides the block.
struct BlockViewContext {
    BlockViewColors colors;
    std::filesystem::path note_folder;
    std::filesystem::path vault_root;  // pictures outside it are never looked up
    const std::map<std::filesystem::path, Picture>* pictures = nullptr;  // this frame's pictures
    std::vector<Action>* actions = nullptr;
};

struct TableViewResult {
    bool changed = false;
    bool remove = false;
    ImRect grid;  // where the cells lay on screen
};

// The ids of image block and table block `index` while note `generation` is
// open; a table's cells are fields text_field_sub_id(table id, row, column),
// the header being row 0.
ImGuiID image_block_id(std::uint64_t generation, std::size_t index);
ImGuiID table_block_id(std::uint64_t generation, std::size_t index);

// The table block `index` drawn across `width`; cells edited in place.
TableViewResult table_block_view(MarkdownTable& table, std::uint64_t generation, std::size_t index, float width,
                                 float font_size, float row_height, const BlockViewColors& colors);

// The row of buttons above a table; empty (but laid out) while not hovered.
// "+ Zeile" gives the new row's first cell the keyboard focus.
void table_toolbar(ImGuiID table_id, bool hovered, const BlockViewColors& colors, MarkdownTable& table,
                   bool& changed, std::size_t columns, bool& remove);

// A frameless button with its label at 12 points in `muted_text`; true when
// clicked with the primary button. `id` addresses it independently of the id stack.
bool small_button(const BlockViewColors& colors, ImGuiID id, std::string_view label);

// The id of a table's toolbar button `label`, for the table with id `table_id`.
ImGuiID table_button_id(ImGuiID table_id, std::string_view label);

// The pixels a picture can take in a column of `column_width` points at
// `pixels_per_point`: the column's width and the 560 points of the tallest
// picture, rounded up.
PixelSize picture_box(float column_width, float pixels_per_point);

// The image block `index`: its picture from `context.pictures`, else the notice
// frame; hover text, badge and context menu on either. Sets `pending_removal`
// through the menu. Gives where the picture or the notice lay.
ImRect image_block_view(const EditorBlock& block, std::uint64_t generation, std::size_t index, float width,
                      float font_size, const BlockViewContext& context, std::optional<std::size_t>& pending_removal);

// The notice "🖼 Bild nicht gefunden: {target}" wrapped into `region` (the
// frame's content, `width` wide).
void missing_image_label(float width, std::string_view target, Rgba muted_text, const ImRect& region,
                         float font_size);

// The size a picture is shown at: its own, scaled down (aspect kept) to fit
// `max_width` × 560 points, never enlarged.
ImVec2 fitted_image_size(float width, float height, float max_width);

}  // namespace qv
