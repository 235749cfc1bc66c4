#pragma once
// The welcome screen shown without a vault, and the small painted widgets the
// panels share.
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

void welcome_panel(App& app);

WidgetResponse more_button(App& app, Rgba dot_color, std::string_view hover_text);
WidgetResponse icon_button(App& app, std::string_view glyph, std::string_view hover_text, float glyph_size);
WidgetResponse vector_icon_button(App& app, std::string_view icon_name, std::string_view hover_text);
void disclosure_triangle(ImDrawList* painter, ImVec2 at, bool open, Rgba color);

// Premultiplied palette colour to Dear ImGui's packed colour.
ImU32 im_color(Rgba c);

}  // namespace qv
