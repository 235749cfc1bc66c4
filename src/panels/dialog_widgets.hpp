#pragma once
// Small pieces the dialog bodies share: labels in a text style, the keys of a
// dialog, single-line fields and the cancel / confirm button row. Texts are
// drawn as given, never formatted and never used as widget labels.
#include <string>
#include <string_view>

#include <imgui.h>

#include "app/theme.hpp"
#include "editor/text_field.hpp"

namespace qv {

// A label in a text style; `color` none keeps the style's text colour.
void dialog_label(std::string_view text, TextStyle style = TextStyle::Body, const Rgba* color = nullptr);

// Marks the window being drawn as a dialog window (begin_dialog_window does).
void mark_dialog_window();
// Whether the window being drawn lies in front of every other dialog window
// (in the order of the last frame; a click or a new dialog brings one to the
// front).
bool dialog_window_in_front();

// Escape and Enter pressed in this frame for the dialog being drawn, whose
// text field gave `field`: a key typed into its field, or, while no text field
// holds the keyboard, a key pressed while this dialog is in front. So one
// press never reaches two dialogs.
struct DialogKeys {
    bool escape = false;
    bool enter = false;
};
DialogKeys dialog_keys(const TextFieldResult& field);

// A single-line text field of the given width under a fixed name; with
// `keep_focus` it asks for the keyboard focus in every frame, except while a
// mouse button is held or released, so that a click on a button still lands.
TextFieldResult dialog_field(std::string_view name, std::string& text, float width, std::string_view hint = {},
                             bool keep_focus = false);
// The same; true when the text changed.
bool dialog_text_field(std::string_view name, std::string& text, float width, std::string_view hint = {},
                       bool keep_focus = false);
// Drops what the field keeps between frames (its cursor), for a fresh start.
void forget_dialog_text_field(std::string_view name);

// "Abbrechen" and then the confirming button, in one row.
enum class DialogButton { None, Cancel, Confirm };
DialogButton cancel_confirm_buttons(const char* confirm_label);

// A radio button whose text is drawn beside it; clicking the text selects too.
bool radio_with_text(const char* id, bool active, std::string_view text);

}  // namespace qv
