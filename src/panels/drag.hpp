#pragma once
// A DragItem handed to Dear ImGui's drag-and-drop and read back.
#include <optional>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/actions.hpp"

namespace qv {

inline constexpr const char* kDragItemPayload = "QV_DRAG_ITEM";

std::string encode_drag_item(const DragItem& item);
std::optional<DragItem> decode_drag_item(const void* data, int size);

// Starts a drag of the last item when the pointer drags it.
void drag_source(const DragItem& item);
// The DragItem being dragged, if any.
std::optional<DragItem> dragged_item();
// True while a DragItem is dragged and the pointer is over `rect` in the
// current window; `released` tells whether it was let go this frame.
bool drag_hovers(const ImRect& rect, bool* released);

}  // namespace qv
