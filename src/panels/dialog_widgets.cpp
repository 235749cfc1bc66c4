/*
 * Draws the parts that dialog bodies share, on top of Dear ImGui and the editor's own text field.
 * A field is known by its name alone: drawing it, asking for focus and forgetting it all derive
 * the same id from that name. A dialog hands its field's result to dialog_keys, which adds keys no
 * field has taken, provided no other marked window lies in front. That test relies on
 * mark_dialog_window having run while each dialog's window was current.
 */
#include "panels/dialog_widgets.hpp"

#include <imgui_internal.h>

#include "app/painted_widgets.hpp"
#include "editor/font_provider.hpp"
#include "editor/text_field.hpp"

namespace qv {

namespace {

// A key pressed in this frame that no text field has taken.
bool free_key_pressed(ImGuiKey key) { return ImGui::IsKeyPressed(key, ImGuiInputFlags_None, ImGuiKeyOwner_NoOwner); }

ImGuiID dialog_field_id(std::string_view name) { return text_field_id(name, 0, std::uint64_t{0}); }

// Kept in the window's own storage: the mark lives as long as the window.
const ImGuiID kDialogMark = ImHashStr("qv_dialog_window");

}  // namespace

void dialog_label(std::string_view text, TextStyle style, const Rgba* color) {
    const TextStyleFont f = text_style_font(style);
    ImFont* font = font_for(f.family, f.size);
    ImGui::PushFont(font, f.size);
    if (color) ImGui::PushStyleColor(ImGuiCol_Text, im_color(*color));
    // The end pointer lets a view without a closing NUL be drawn.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (color) ImGui::PopStyleColor();
    ImGui::PopFont();
}

void mark_dialog_window() { ImGui::GetCurrentWindow()->StateStorage.SetBool(kDialogMark, true); }

bool dialog_window_in_front() {
    ImGuiContext& g = *GImGui;
    const ImGuiWindow* me = g.CurrentWindow ? g.CurrentWindow->RootWindow : nullptr;
    // ImGui keeps its windows from back to front, so the walk starts at the front. With marked
    // windows A, B in that order, B finds itself first and gets true, while A meets B and gets
    // false.
    for (int i = g.Windows.Size - 1; i >= 0; --i) {
        ImGuiWindow* w = g.Windows[i];
        if (w == me) return true;
        // The mark stays in the storage of a closed window, so only windows drawn in this frame or
        // the last one count. WasActive covers a dialog whose turn in this frame is still to come.
        if ((w->Active || w->WasActive) && w->StateStorage.GetBool(kDialogMark)) return false;
    }
    return true;
}

DialogKeys dialog_keys(const TextFieldResult& field) {
    DialogKeys k;
    k.escape = field.escape_pressed;
    k.enter = field.enter_pressed;
    // In the frame in which the field gives up the keyboard no field may be focused any more;
    // lost_focus then limits the keys to those the field itself reported.
    if (focused_text_field() == 0 && !field.lost_focus && dialog_window_in_front()) {
        k.escape = k.escape || free_key_pressed(ImGuiKey_Escape);
        k.enter = k.enter || free_key_pressed(ImGuiKey_Enter) || free_key_pressed(ImGuiKey_KeypadEnter);
    }
    return k;
}

TextFieldResult dialog_field(std::string_view name, std::string& text, float width, std::string_view hint,
                             bool keep_focus) {
    const ImGuiID id = dialog_field_id(name);
    // ImGui buttons react on release, when no mouse button is down any more, so that frame needs
    // its own test.
    if (keep_focus && !ImGui::IsAnyMouseDown() && !ImGui::IsMouseReleased(ImGuiMouseButton_Left) &&
        !ImGui::IsMouseReleased(ImGuiMouseButton_Right))
        request_text_field_focus(id);
    TextFieldOptions opt;
    opt.multiline = false;
    opt.width = width;
    opt.hint = hint;
    return text_field(id, text, opt);
}

bool dialog_text_field(std::string_view name, std::string& text, float width, std::string_view hint,
                       bool keep_focus) {
    return dialog_field(name, text, width, hint, keep_focus).changed;
}

void forget_dialog_text_field(std::string_view name) { forget_text_field(dialog_field_id(name)); }

// The label is also the button's ImGui id, so it must differ from "Abbrechen".
DialogButton cancel_confirm_buttons(const char* confirm_label) {
    DialogButton b = DialogButton::None;
    if (ImGui::Button("Abbrechen")) b = DialogButton::Cancel;
    ImGui::SameLine();
    if (ImGui::Button(confirm_label)) b = DialogButton::Confirm;
    return b;
}

bool radio_with_text(const char* id, bool active, std::string_view text) {
    ImGui::PushID(id);
    bool clicked = ImGui::RadioButton("##radio", active);
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    // This asks about the last item drawn, the text, so it must directly follow it.
    if (ImGui::IsItemClicked()) clicked = true;
    ImGui::PopID();
    return clicked;
}

}  // namespace qv
