/*
 * Carries a DragItem through Dear ImGui's drag-and-drop as bytes: one digit for the kind, then the
 * note's path or the text. drag_source packs the item and dragged_item unpacks it, while
 * drag_hovers tests a drop area by payload type and pointer position, without an ImGui drop
 * target.
 */
#include "panels/drag.hpp"

#include <imgui_internal.h>

namespace qv {

std::string encode_drag_item(const DragItem& item) {
    // The digit is the enumerator's value, so the order of Kind must agree with the cases in
    // decode_drag_item, which reads "1a/b" as the tag "a/b".
    std::string out(1, static_cast<char>('0' + static_cast<int>(item.kind)));
    out += item.kind == DragItem::Kind::Note ? item.note.native() : item.text;
    return out;
}

std::optional<DragItem> decode_drag_item(const void* data, int size) {
    if (!data || size < 1) return std::nullopt;
    // The length comes from the payload, as the bytes carry no closing NUL. A lone digit gives an
    // item with an empty path or text.
    const std::string s(static_cast<const char*>(data), static_cast<std::size_t>(size));
    DragItem item;
    switch (s[0]) {
        case '0': item.kind = DragItem::Kind::Note; item.note = s.substr(1); break;
        case '1': item.kind = DragItem::Kind::Tag; item.text = s.substr(1); break;
        case '2': item.kind = DragItem::Kind::Folder; item.text = s.substr(1); break;
        default: return std::nullopt;
    }
    return item;
}

void drag_source(const DragItem& item) {
    if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
        const std::string data = encode_drag_item(item);
        // ImGui copies the bytes, so the local string may end here.
        ImGui::SetDragDropPayload(kDragItemPayload, data.data(), data.size());
        ImGui::EndDragDropSource();
    }
}

std::optional<DragItem> dragged_item() {
    const ImGuiPayload* p = ImGui::GetDragDropPayload();
    if (!p || !p->IsDataType(kDragItemPayload)) return std::nullopt;
    return decode_drag_item(p->Data, p->DataSize);
}

bool drag_hovers(const ImRect& rect, bool* released) {
    if (released) *released = false;
    const ImGuiPayload* p = ImGui::GetDragDropPayload();
    if (!p || !p->IsDataType(kDragItemPayload)) return false;
    // The item being dragged stays active and would otherwise block the hover test.
    if (!ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) return false;
    if (!ImGui::IsMouseHoveringRect(rect.Min, rect.Max)) return false;
    if (released) *released = ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    return true;
}

}  // namespace qv
