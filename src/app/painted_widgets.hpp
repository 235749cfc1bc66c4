#pragma once
// The small painted widgets the editor and the panels share: the three-dot
// "Mehr" button, a glyph in a square, a drawn icon chosen by name, the chevron
// of a tree row, and the hover text beside the pointer. They keep no state;
// texts are drawn as given, never formatted and never used as widget labels.
#include <string_view>

#include <imgui.h>

#include "editor/model/layout_job.hpp"

namespace qv {

struct App;

// Whether a painted widget was hovered or clicked this frame.
struct WidgetResponse {
    bool hovered = false;
    bool clicked = false;
};

WidgetResponse more_button(App& app, Rgba dot_color, std::string_view hover_text);
WidgetResponse icon_button(App& app, std::string_view glyph, std::string_view hover_text, float glyph_size);
WidgetResponse vector_icon_button(App& app, std::string_view icon_name, std::string_view hover_text);
void disclosure_triangle(ImDrawList* painter, ImVec2 at, bool open, Rgba color);

// Text shown beside the pointer while it rests on the last item.
void hover_text(std::string_view text);
// Text shown beside the pointer now; the caller knows it rests on its area.
void show_hover_text(std::string_view text);
// While set, hover texts are not shown outside menus: the panels behind an
// open dialog window keep theirs from covering it.
void hold_hover_texts(bool held);

// Premultiplied palette colour to Dear ImGui's packed colour.
ImU32 im_color(Rgba c);

}  // namespace qv
