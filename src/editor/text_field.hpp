#pragma once
// The application's own text field, drawn on Dear ImGui's draw list and fed by its
// input: rich layout (runs with their own fonts, sizes and colours), state kept per
// field id while the field is not focused, one focused field for the whole app,
// Escape that gives focus up without touching the text, character-indexed cursors.
// Every editable text of the app uses it.
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>
#include <imgui_internal.h>

#include "editor/model/layout_job.hpp"
#include "editor/model/text_edit.hpp"
#include "editor/text_layout.hpp"

namespace qv {

// Text and wrap width → laid-out text. Called only when the field's text, width or
// `layout_key` changed since the last layout.
using TextLayouter = std::function<TextLayout(std::string_view text, float wrap_width)>;

struct TextFieldOptions {
    bool multiline = true;
    bool frame = true;         // fill, rounding and inner margins of the style
    bool wrap = true;          // false: rows never wrap and the field grows to its widest row
    bool tab_inserts = false;  // Tab types "\t" instead of giving focus up
    float width = 0.0f;        // desired width; 0 or less: the available width
    int min_rows = 1;
    std::string_view hint;     // drawn while the text is empty
    std::optional<TextFormat> format;  // one format for the whole text (no layouter)
    TextLayouter layouter;             // takes precedence over `format`
    std::uint64_t layout_key = 0;      // what else the layouter depends on; 0 with a layouter: no caching
    bool center_caret = false;         // keep the caret in the vertical centre (typewriter)
    // Screen y the caret is kept above while it moves: what floats over the
    // window's bottom (the format toolbar) hides the rows below it.
    float caret_floor = FLT_MAX;
};

struct TextFieldResult {
    bool changed = false;
    bool focused = false;       // has the keyboard focus after this call
    bool gained_focus = false;
    bool lost_focus = false;
    bool enter_pressed = false;  // Enter or keypad Enter typed into the field this frame
    bool escape_pressed = false;
    bool clicked = false;        // primary button pressed on the field this frame
    int click_count = 0;         // 1 single, 2 double, 3 triple click
    ImVec2 click_pos{0, 0};
    std::optional<TextCursor> click_index;
    ImRect rect;                 // the whole field, screen coordinates
    ImVec2 text_origin{0, 0};    // screen position of the layout's top-left corner
    std::optional<ImRect> caret; // screen coordinates, while focused
    std::optional<CursorRange> cursor;
    const TextLayout* layout = nullptr;  // valid until the field is shown again
};

// What a field keeps between frames under its id.
struct TextFieldState {
    std::optional<CursorRange> cursor;  // none: never placed ("no stored state" ≠ at 0)
    std::optional<float> preferred_x;   // for up/down
    UndoHistory undo;
    float scroll_x = 0.0f;              // a single-line field's own horizontal scroll
};

// Ids independent of the id stack, so code outside the window can address a field.
ImGuiID text_field_id(std::string_view name, std::uint64_t generation, std::uint64_t index);
ImGuiID text_field_id(std::string_view name, std::uint64_t generation, std::string_view key);
ImGuiID text_field_sub_id(ImGuiID parent, std::string_view name);
ImGuiID text_field_sub_id(ImGuiID parent, std::uint64_t a, std::uint64_t b);

// Stored state by id; null when the field has none.
const TextFieldState* find_text_field_state(ImGuiID id);
// The stored state, made fresh when there is none.
TextFieldState& text_field_state(ImGuiID id);
void store_text_field_state(ImGuiID id, TextFieldState state);
std::optional<CursorRange> text_field_cursor(ImGuiID id);
void set_text_field_cursor(ImGuiID id, CursorRange cursor);
void forget_text_field(ImGuiID id);
// Drops every field's undo history (the block list was rebuilt).
void clear_text_field_histories();

// Fields shown while a scope is open belong to it, until they are shown in
// another. The editor shows the open note's fields in one, and forgets them
// all when a note is opened: their ids are never shown again.
class TextFieldScope {
public:
    explicit TextFieldScope(ImGuiID scope);
    ~TextFieldScope();
    TextFieldScope(const TextFieldScope&) = delete;
    TextFieldScope& operator=(const TextFieldScope&) = delete;

private:
    ImGuiID outer_;
};
void forget_text_field_scope(ImGuiID scope);
// Drops every field's state and the focus (tests, a new context).
void reset_text_fields();
// Fields with stored state.
std::size_t text_field_count();

// Focus: taken when the field is shown next, within this frame if it has not been shown yet.
void request_text_field_focus(ImGuiID id);
ImGuiID focused_text_field();  // 0: none
void clear_text_field_focus();

TextFormat default_text_format();

TextFieldResult text_field(ImGuiID id, std::string& text, const TextFieldOptions& options = {});

// The character of the field just shown nearest the screen point `at`, moved
// into its rows: a point above or below them counts as on the first or last.
std::size_t nearest_char_index(const TextFieldResult& shown, ImVec2 at);

}  // namespace qv
