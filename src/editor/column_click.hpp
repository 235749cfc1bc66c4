#pragma once
// Where a press into the editor column that no field took puts the caret: into
// the text block under it or, in a gap between blocks, into the nearer text
// block beside the gap; on a code block's margin, into the line and column of
// the code nearest the press; into the cell of a table whose margin was hit;
// and where neither neighbour of a gap is a text block, into a new empty
// paragraph in the gap. A press on a picture puts the caret below it, so that
// the picture itself never moves under the pointer.
#include <cstddef>
#include <optional>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/model/blocks.hpp"

namespace qv {

// One block as it lay on screen in the frame of the press.
struct ColumnSpan {
    enum class Kind { Text, Code, Table, Picture };
    Kind kind = Kind::Picture;
    ImRect rect;                  // the field, the code frame, the grid, or the picture
    ImGuiID item = 0;             // Picture: the item a press on it is taken by
    // Text, Code: the character of the text or the code nearest the press,
    // moved into the rows (a press beside a row goes to its nearer end).
    std::size_t click_index = 0;
    std::size_t rows = 0;         // Table: rows, the header included
    std::size_t columns = 0;      // Table
};

// The target of a press at `at`; none without blocks.
std::optional<CaretTarget> column_click_target(const std::vector<ColumnSpan>& spans, ImVec2 at);

// The target of a press on the picture of block `index`: the start of the text
// block below it, or a new paragraph there.
CaretTarget picture_click_target(const std::vector<ColumnSpan>& spans, std::size_t index);

}  // namespace qv
