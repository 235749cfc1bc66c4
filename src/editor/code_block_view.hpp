#pragma once
// A fenced code block in the editor: a framed panel with its language field,
// the buttons "Löschen", "Kopieren" (and for Mermaid blocks outside the clean
// view "◈ Als Diagramm anzeigen"), a line-number gutter and a code editor that
// never wraps. In the clean view a Mermaid block is drawn as its diagram (or
// its error text above the code). Nothing here removes the block or writes the
// note: the requests go back to the block loop.
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/model/blocks.hpp"
#include "editor/model/layout_job.hpp"

namespace qv {

struct CodeViewColors {
    Rgba text{30, 30, 30, 255};
    Rgba muted_text{120, 120, 120, 255};
    Rgba accent{40, 100, 200, 255};
    Rgba accent_soft{225, 235, 250, 255};
    Rgba border{210, 210, 210, 255};
    Rgba widget_bg{245, 245, 245, 255};
    Rgba code_bg{235, 235, 235, 255};
};

// A rendered diagram as the view needs it: the texture and the SVG's size.
struct DiagramPicture {
    ImTextureID texture{};
    float svg_width = 0;
    float svg_height = 0;
};
// Per block index: the picture, or the error text of a failed render.
using DiagramMap = std::map<std::size_t, std::variant<DiagramPicture, std::string>>;

// What the block loop hands to every code block of the frame.
struct CodeViewFrame {
    float column_width = 0;
    float code_font = 13;
    float code_row = 20;
    bool clean_view = false;
    std::uint64_t generation = 0;
    std::optional<std::size_t> mermaid_edit;
    CodeViewColors colors;
    const DiagramMap* diagrams = nullptr;
    float caret_floor = FLT_MAX;  // the screen y the code's caret is kept above
};

// What a code block asks the block loop for.
struct CodeBlockRequests {
    bool changed = false;
    bool remove = false;
    bool clean_view_switch = false;
    std::optional<std::optional<std::size_t>> mermaid_edit;  // unchanged, none, or a block
    // Where the parts lay on screen: the code's frame (none for a diagram
    // alone), the diagram's picture and the item a press on it is taken by.
    std::optional<ImRect> code_frame;
    std::size_t code_click_index = 0;  // in a frame with a primary press: the code's character nearest it
    std::optional<ImRect> picture;
    ImGuiID picture_item = 0;
};

// Ids of a code block's parts while note `generation` is open.
ImGuiID code_block_id(std::uint64_t generation, std::size_t index);
ImGuiID code_language_field_id(std::uint64_t generation, std::size_t index);
ImGuiID code_text_field_id(std::uint64_t generation, std::size_t index);

// Code block `index` (or its diagram) at the cursor.
CodeBlockRequests code_block_slot(EditorBlock::Code& code, std::size_t index, const CodeViewFrame& frame);

}  // namespace qv
