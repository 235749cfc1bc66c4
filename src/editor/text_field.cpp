/*
 * Runs editable text fields in Dear ImGui's immediate mode: one call to text_field per frame reads
 * the input, edits the caller's string, lays it out and draws it. What must outlive a frame
 * (cursor, undo history, cached layout, focus) sits in one registry keyed by item id, so a caller
 * has to pass the same id each time. Within a call focus is settled first, then mouse and keys
 * change text and cursor, and only then is the final layout measured, scrolled to the caret and
 * drawn. The smaller functions read or change the registry between those calls.
 */
#include "editor/text_field.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "editor/font_provider.hpp"
#include "store/text.hpp"
#include "store/hash.hpp"

namespace qv {

namespace {

// What one field keeps between frames. The caller's string remains the real text; last_text is a
// copy that shows whether someone else changed it. The cached layout counts only while the text,
// width, key and font generation stored beside it all match.
struct FieldEntry {
    TextFieldState state;
    std::string last_text;  // the text at the end of the last frame it was shown
    // Still false for an entry that only text_field_state or a setter created, so the first text
    // shown is not recorded as an undo step.
    bool seen = false;
    bool had_focus = false;  // focused at the end of its last turn
    int last_frame = 0;
    std::size_t last_count = 0;  // characters of last_text
    ImGuiID scope = 0;           // the scope it was last shown in
    // Layout cache.
    bool layout_valid = false;
    std::string layout_text;
    float layout_wrap = 0.0f;
    std::uint64_t layout_key = 0;
    std::uint64_t layout_fonts = 0;
    TextLayout layout;
    // Mouse.
    bool dragging = false;
    int drag_clicks = 0;
};

// Shared by all fields. An id of 0 means none, which is why the id functions below never return 0.
// `focused` is this file's own record and holds only as long as ImGui's active id agrees with it.
struct Registry {
    std::unordered_map<ImGuiID, FieldEntry> fields;
    ImGuiID focused = 0;
    ImGuiID requested = 0;
    int requested_frame = 0;
    int frame = -1;  // the frame of the last housekeeping
    ImGuiID scope = 0;
};

// Frames after which a field that was not shown gives up its cached layout
// (a hidden panel's, a closed dialog's), and after which it is forgotten. The
// fields of a note that was left go at once, with their scope.
constexpr int kSweepFrames = 60;
// Tested only in sweep frames: a layout last used in frame 10 has been idle for 50 frames at frame
// 60 and stays, then for 110 at frame 120 and goes.
constexpr int kDropLayoutFrames = 60;
constexpr int kForgetFrames = 20000;

// The first text_field call of a frame runs this, before it takes a reference to its own entry,
// because a sweep may erase entries.
void housekeeping(Registry& reg, int frame) {
    reg.frame = frame;
    // A focus request lives for the frame it was made in and the next one.
    if (reg.requested != 0 && frame > reg.requested_frame + 1) reg.requested = 0;
    if (frame % kSweepFrames != 0) return;
    for (auto it = reg.fields.begin(); it != reg.fields.end();) {
        FieldEntry& e = it->second;
        const int idle = frame - e.last_frame;
        if (idle > kForgetFrames && it->first != reg.focused && it->first != reg.requested) {
            it = reg.fields.erase(it);
            continue;
        }
        // Only the layout and its copy of the text are given up. Cursor and undo history stay, so
        // a field shown again goes on where it was and merely has to be laid out anew.
        if (idle > kDropLayoutFrames && e.layout_valid) {
            e.layout_valid = false;
            e.layout = TextLayout{};
            e.layout_text = std::string();
        }
        ++it;
    }
}

Registry& registry() {
    static Registry r;
    return r;
}

// The cache key of a field without a layouter. Members are mixed one by one, so that padding bytes
// cannot make two equal formats hash differently.
std::uint64_t hash_format(const TextFormat& f) {
    Fnv1a hash;
    const auto mix = [&hash](const void* p, std::size_t n) { hash.mix(p, n); };
    unsigned char fam = static_cast<unsigned char>(f.family);
    mix(&fam, 1);
    mix(&f.size, sizeof f.size);
    // An absent line height is mixed in as -1, which keeps it apart from a height of 0 or more.
    float lh = f.line_height.value_or(-1.0f);
    mix(&lh, sizeof lh);
    for (const Rgba* c : {&f.color, &f.background, &f.underline.color, &f.strikethrough.color}) mix(c, sizeof *c);
    mix(&f.underline.width, sizeof(float));
    mix(&f.strikethrough.width, sizeof(float));
    return hash.value | 1u;  // never 0
}

// Pressed this frame, or repeating while held.
bool key_pressed(ImGuiKey k) { return ImGui::IsKeyPressed(k, true); }

// Keeps a stored cursor usable after the text became shorter: with n = 5, a range from 3 to 9
// becomes 3 to 5.
CursorRange clamp(CursorRange c, std::size_t n) {
    c.primary.index = std::min(c.primary.index, n);
    c.secondary.index = std::min(c.secondary.index, n);
    return c;
}

// `i` may equal the text's size but not exceed it, since t[i - 1] is read. In "ab", newline, "cd",
// index 4 gives 3, the first character after the newline.
std::size_t line_start_of(std::u32string_view t, std::size_t i) {
    while (i > 0 && t[i - 1] != U'\n') --i;
    return i;
}
// Stops on the newline and does not step over it, so a triple click selects a line without its
// line break.
std::size_t line_end_of(std::u32string_view t, std::size_t i) {
    while (i < t.size() && t[i] != U'\n') ++i;
    return i;
}

// Sets the registry's record and ImGui's active id together, because text_field drops its focus as
// soon as the two differ.
void take_focus(Registry& reg, ImGuiID id, ImGuiWindow* window) {
    ImGuiContext& g = *GImGui;
    reg.focused = id;
    if (g.ActiveId != id) {
        ImGui::SetActiveID(id, window);
        ImGui::SetFocusID(id, window);
        ImGui::FocusWindow(window);
    }
}

// The field reads these keys itself; Dear ImGui's navigation leaves them alone.
// Ownership ends with each release, so it is claimed in every focused frame.
void own_keys(ImGuiID id, bool multiline) {
    ImGuiContext& g = *GImGui;
    g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Left) | (1 << ImGuiDir_Right);
    if (multiline) g.ActiveIdUsingNavDirMask |= (1 << ImGuiDir_Up) | (1 << ImGuiDir_Down);
    for (ImGuiKey k : {ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow, ImGuiKey_DownArrow, ImGuiKey_Home,
                       ImGuiKey_End, ImGuiKey_PageUp, ImGuiKey_PageDown, ImGuiKey_Tab, ImGuiKey_Escape,
                       ImGuiKey_Enter, ImGuiKey_KeypadEnter, ImGuiKey_Backspace, ImGuiKey_Delete}) {
        // A key taken elsewhere for now (Escape that closed a menu) stays taken.
        const ImGuiKeyOwnerData* owner = ImGui::GetKeyOwnerData(&g, k);
        if (owner->LockThisFrame && owner->OwnerCurr != id) continue;
        ImGui::SetKeyOwner(k, id);
    }
}

}  // namespace

// Chains the hashes, each seeded with the one before, so equal arguments give the same id in every
// frame and a new generation leads to a fresh entry. The starting seed differs from that of the
// string overload, so an index and a key with the same bytes do not start alike.
ImGuiID text_field_id(std::string_view name, std::uint64_t generation, std::uint64_t index) {
    ImGuiID h = ImHashData(name.data(), name.size(), 0x51f15eedu);
    h = ImHashData(&generation, sizeof generation, h);
    h = ImHashData(&index, sizeof index, h);
    return h ? h : 1;
}

ImGuiID text_field_id(std::string_view name, std::uint64_t generation, std::string_view key) {
    ImGuiID h = ImHashData(name.data(), name.size(), 0x6b3a9e11u);
    h = ImHashData(&generation, sizeof generation, h);
    h = ImHashData(key.data(), key.size(), h);
    return h ? h : 1;
}

// Stable as long as the parent's id is, so parts of one field or widget can have entries of their
// own.
ImGuiID text_field_sub_id(ImGuiID parent, std::string_view name) {
    ImGuiID h = ImHashData(name.data(), name.size(), parent);
    return h ? h : 1;
}

ImGuiID text_field_sub_id(ImGuiID parent, std::uint64_t a, std::uint64_t b) {
    ImGuiID h = ImHashData(&a, sizeof a, parent);
    h = ImHashData(&b, sizeof b, h);
    return h ? h : 1;
}

// Creates no entry and gives null for an unknown id. The pointer survives the adding of other
// fields, as unordered_map does not move its elements, but not the erasing of this one.
const TextFieldState* find_text_field_state(ImGuiID id) {
    auto& f = registry().fields;
    auto it = f.find(id);
    return it == f.end() ? nullptr : &it->second.state;
}

// Creates the entry when there is none, so a cursor or history can be set before the field is
// first shown.
TextFieldState& text_field_state(ImGuiID id) { return registry().fields[id].state; }

void store_text_field_state(ImGuiID id, TextFieldState state) { registry().fields[id].state = std::move(state); }

// Empty both for an unknown field and for one that has no cursor yet.
std::optional<CursorRange> text_field_cursor(ImGuiID id) {
    const TextFieldState* s = find_text_field_state(id);
    return s ? s->cursor : std::nullopt;
}

// The range is not checked here, as the text is not at hand; text_field clamps it when the field
// is next shown. The remembered column for up and down moves belongs to the old place and is
// dropped.
void set_text_field_cursor(ImGuiID id, CursorRange cursor) {
    TextFieldState& s = text_field_state(id);
    s.cursor = cursor;
    s.preferred_x.reset();
    s.undo.seal();
}

// The focus ids are cleared too. Otherwise a new entry under the same id could start out focused.
void forget_text_field(ImGuiID id) {
    Registry& r = registry();
    r.fields.erase(id);
    if (r.focused == id) r.focused = 0;
    if (r.requested == id) r.requested = 0;
}

// The exchange installs the new scope and keeps the outer one, so scopes nest: inside scope 5, a
// scope 7 tags fields with 7 until its destructor brings back 5. They must end in reverse order,
// as local objects do.
TextFieldScope::TextFieldScope(ImGuiID scope) : outer_(std::exchange(registry().scope, scope)) {}

TextFieldScope::~TextFieldScope() { registry().scope = outer_; }

// A field belongs to the scope it was last shown in. Passing 0 takes those shown outside any scope
// and those that were never shown.
void forget_text_field_scope(ImGuiID scope) {
    Registry& r = registry();
    for (auto it = r.fields.begin(); it != r.fields.end();) {
        if (it->second.scope != scope) {
            ++it;
            continue;
        }
        if (r.focused == it->first) r.focused = 0;
        if (r.requested == it->first) r.requested = 0;
        it = r.fields.erase(it);
    }
}

void clear_text_field_histories() {
    for (auto& [id, e] : registry().fields) e.state.undo.clear();
}

// The current scope is left alone, since a live TextFieldScope puts back the outer one itself.
void reset_text_fields() {
    Registry& r = registry();
    r.fields.clear();
    r.focused = 0;
    r.requested = 0;
    r.frame = -1;
}

std::size_t text_field_count() { return registry().fields.size(); }

// Only notes the wish; the field takes focus when text_field next runs for it. There is one slot,
// so a later request replaces an earlier one.
void request_text_field_focus(ImGuiID id) {
    Registry& r = registry();
    r.requested = id;
    r.requested_frame = GImGui ? GImGui->FrameCount : 0;
}

// Asking can also correct the record: it is cleared once the id is active neither now nor in the
// previous frame.
ImGuiID focused_text_field() {
    Registry& r = registry();
    if (r.focused != 0 && GImGui && GImGui->ActiveId != r.focused && GImGui->ActiveIdPreviousFrame != r.focused)
        r.focused = 0;  // the field was not shown any more, or another item took over
    return r.focused;
}

void clear_text_field_focus() {
    Registry& r = registry();
    // ImGui's active id is cleared only if it is this field's, so another item in use is not
    // interrupted.
    if (r.focused != 0 && GImGui && GImGui->ActiveId == r.focused) ImGui::ClearActiveID();
    r.focused = 0;
}

TextFormat default_text_format() {
    TextFormat f;
    f.family = FontFamily::Proportional;
    f.size = ImGui::GetFontSize();
    ImVec4 c = ImGui::GetStyleColorVec4(ImGuiCol_Text);
    // Colour channels are multiplied by alpha before rounding, so the result is premultiplied.
    // White at alpha 0.5 gives 127.5, rounded to 128, in all four channels.
    auto ch = [&](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v * c.w, 0.0f, 1.0f) * 255.0f)); };
    f.color = Rgba{ch(c.x), ch(c.y), ch(c.z), static_cast<std::uint8_t>(std::lround(std::clamp(c.w, 0.0f, 1.0f) * 255.0f))};
    return f;
}

// Edits `text` in place and must be called inside an ImGui window. When that window skips its
// items, the result is empty and the entry is not touched, so the field counts as not shown in
// this frame.
TextFieldResult text_field(ImGuiID id, std::string& text, const TextFieldOptions& opt) {
    TextFieldResult res;
    ImGuiContext& g = *GImGui;
    ImGuiIO& io = g.IO;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    Registry& reg = registry();
    if (reg.frame != g.FrameCount) housekeeping(reg, g.FrameCount);
    if (window->SkipItems) return res;
    FieldEntry& e = reg.fields[id];
    e.last_frame = g.FrameCount;
    e.scope = reg.scope;
    TextFieldState& st = e.state;

    // Ill-formed bytes in the given text stay as they are (each counts as one
    // character) until the user edits them away; the field itself inserts only
    // well-formed text.
    const bool outside_change = !e.seen || text != e.last_text;

    // A change made from outside since the last frame is an undo point.
    if (e.seen && outside_change) {
        // Saves the text the field last showed with the cursor it had then, or with one at that
        // text's end if it had none.
        st.undo.record(e.last_text, st.cursor.value_or(CursorRange::collapsed(char_count(e.last_text))), false);
        st.undo.seal();
    }
    e.seen = true;

    const ImGuiStyle& style = g.Style;
    const ImVec2 pad = opt.frame ? style.FramePadding : ImVec2(0, 0);
    const bool multiline = opt.multiline;
    float width = opt.width > 0.0f ? opt.width : ImGui::GetContentRegionAvail().x;
    width = std::max(width, 1.0f);
    // An infinite width means no wrapping. Otherwise the padding comes off both sides: a width of
    // 200 with a padding of 4 wraps at 192.
    const float wrap_width = (opt.wrap && multiline) ? std::max(width - 2.0f * pad.x, 1.0f)
                                                     : std::numeric_limits<float>::infinity();
    const TextFormat fallback = opt.format ? *opt.format : default_text_format();
    // A layouter's key must change with everything except text, width and fonts that alters its
    // output, because those three are compared on their own. A key of 0 switches the cache off.
    const std::uint64_t key = opt.layouter ? opt.layout_key : hash_format(fallback);

    bool layout_dirty = true;
    // Checks the cache once, then again only after an edit has set layout_dirty. A new layout
    // replaces the old one in place, so row or index values taken before an edit must not be used
    // after it.
    auto layout = [&]() -> const TextLayout& {
        if (layout_dirty) {
            layout_dirty = false;
            // The text comparison is the costliest and comes last, so a changed key, font
            // generation or width settles the matter first.
            bool hit = e.layout_valid && key != 0 && e.layout_key == key && e.layout_fonts == font_generation() &&
                       e.layout_wrap == wrap_width && e.layout_text == text;
            if (!hit) {
                std::string_view shown = text;
                std::string single;
                // A single-line field shows newlines as spaces. One character replaces one, so
                // indices in the layout still fit the real text.
                if (!multiline && text.find('\n') != std::string::npos) {
                    single = text;
                    std::replace(single.begin(), single.end(), '\n', ' ');
                    shown = single;
                }
                e.layout = opt.layouter ? opt.layouter(shown, wrap_width)
                                        : layout_text(single_format_job(shown, fallback, wrap_width));
                e.layout_valid = true;
                // Keeps the text as given, newlines included, because the test above compares with
                // `text` and not with `shown`.
                e.layout_text = text;
                e.layout_wrap = wrap_width;
                e.layout_key = key;
                e.layout_fonts = font_generation();
            }
        }
        return e.layout;
    };

    // Focus bookkeeping: the field keeps focus only while it is the active item.
    bool focused = reg.focused == id;
    if (focused && g.ActiveId != id) {
        reg.focused = 0;
        focused = false;
    }
    // Notices a loss that happened since the field's last turn. A request or press further down
    // can still cancel it.
    if (e.had_focus && !focused) {
        res.lost_focus = true;
        e.dragging = false;
    }

    // Size and place. Hovering uses the rectangle of the last layout, so that a
    // frame whose input changes the text lays it out once, after the edits.
    const ImVec2 pos = window->DC.CursorPos;
    // Relies on the layout having at least one row. min_rows counts in heights of the first row:
    // three rows of 20 make a text 40 high take 60. A single-line field is one row high whatever
    // its layout says, and an unwrapped multiline field grows with its widest row.
    auto rect_for = [&](const TextLayout& lay) {
        const float first_row_h = lay.rows.front().height;
        float content_h = std::max(lay.size.y, first_row_h * static_cast<float>(std::max(opt.min_rows, 1)));
        if (!multiline) content_h = first_row_h;
        float field_w = width;
        if (multiline && !opt.wrap) field_w = std::max(width, lay.size.x + 2.0f * pad.x + 2.0f);
        return ImRect(pos, ImVec2(pos.x + field_w, pos.y + content_h + 2.0f * pad.y));
    };
    ImRect rect = e.layout_valid && e.layout_wrap == wrap_width ? rect_for(e.layout) : rect_for(layout());
    const bool hovered = ImGui::ItemHoverable(rect, id, ImGuiItemFlags_None);
    if (hovered) g.MouseCursor = ImGuiMouseCursor_TextInput;

    // Screen position of the layout's top left corner. It is worked out at each use, since
    // scroll_x and rect both change during the call.
    auto origin = [&]() { return ImVec2(rect.Min.x + pad.x - st.scroll_x, rect.Min.y + pad.y); };

    // Taking focus: a request, or a press on the field.
    const bool pressed = hovered && io.MouseClicked[0];
    if (reg.requested == id || pressed) {
        if (reg.requested == id) reg.requested = 0;
        // Compared with the end of the last turn, so a press in a field that already has focus is
        // not reported as a gain.
        res.gained_focus = !e.had_focus;
        res.lost_focus = false;
        take_focus(reg, id, window);
        focused = true;
    } else if (focused && io.MouseClicked[0] && !hovered) {
        // A press elsewhere gives focus up.
        ImGui::ClearActiveID();
        reg.focused = 0;
        focused = false;
        res.lost_focus = true;
        e.dragging = false;
    }

    // An unchanged text reuses the stored count, which saves walking through it in every frame.
    std::size_t n = outside_change ? char_count(text) : e.last_count;
    // A field without a cursor starts at the end of its text. A stored cursor may lie past a text
    // that was shortened from outside.
    CursorRange cur = clamp(st.cursor.value_or(CursorRange::collapsed(n)), n);
    const CursorRange cursor_before = cur;
    bool moved = false;

    // The path for every change except undo and redo. Positions count characters, not bytes, and
    // the old text and cursor are recorded before replace_chars alters them. With 1 to 3 selected
    // in "hello", typing x gives "hxlo".
    auto edit = [&](std::size_t a, std::size_t b, std::string_view ins, bool typing) {
        if (a > b) std::swap(a, b);
        st.undo.record(text, cur, typing);
        std::size_t at = replace_chars(text, a, b, ins);
        n = char_count(text);
        cur = CursorRange::collapsed(at);
        st.preferred_x.reset();
        res.changed = true;
        layout_dirty = true;
    };
    // Tells whether there was a selection, so Backspace and Delete take a character or word only
    // when there was none.
    auto delete_selection = [&]() {
        if (cur.empty()) return false;
        edit(cur.start(), cur.end(), "", false);
        return true;
    };
    // `secondary` is the fixed end of a selection. Extending from a caret at 4 to 5 leaves it at
    // 4; without `extend` both ends meet at the new place and the selection is gone.
    auto move_to = [&](TextCursor c, bool extend, bool keep_x = false) {
        cur.primary = c;
        if (!extend) cur.secondary = c;
        if (!keep_x) st.preferred_x.reset();
        st.undo.seal();
        moved = true;
    };

    if (focused) {
        // ImGui drops an active id that is not renewed, so this is needed in each focused frame.
        ImGui::KeepAliveID(id);
        own_keys(id, multiline);
        // With the button up, other items can react to the pointer although this field is active;
        // during a press or drag they cannot.
        g.ActiveIdAllowOverlap = !io.MouseDown[0];
        g.PlatformImeData.WantTextInput = true;  // text arrives apart from editing keys

        // Mouse.
        if (pressed) {
            const TextLayout& l = layout();
            ImVec2 o = origin();
            TextCursor at = index_at(l, ImVec2(io.MousePos.x - o.x, io.MousePos.y - o.y));
            int count = std::max<int>(io.MouseClickedCount[0], 1);
            res.clicked = true;
            res.click_count = count;
            res.click_pos = io.MousePos;
            res.click_index = at;
            e.dragging = true;
            e.drag_clicks = count;
            if (count >= 3 || count == 2) {
                std::u32string u = u32_from_utf8(text);
                std::pair<std::size_t, std::size_t> r;
                if (count == 2)
                    r = word_at(u, at.index);
                else
                    r = {line_start_of(u, std::min(at.index, u.size())), line_end_of(u, std::min(at.index, u.size()))};
                // The caret goes to the end and the fixed end to the start, so a following drag or
                // Shift move changes the end of the word or line.
                cur.secondary = TextCursor{r.first, false};
                cur.primary = TextCursor{r.second, false};
                st.preferred_x.reset();
                st.undo.seal();
                moved = true;
            } else {
                // Shift extends only from a cursor the field really had. Without one, `cur` is
                // merely the default at the end of the text, and a click would select from there.
                move_to(at, io.KeyShift && st.cursor.has_value());
            }
        } else if (e.dragging) {
            if (!io.MouseDown[0]) {
                e.dragging = false;
            } else if (io.MouseDelta.x != 0.0f || io.MouseDelta.y != 0.0f) {
                // Reached only when the mouse moved, so holding the button still after a double
                // click keeps the whole word selected.
                const TextLayout& l = layout();
                ImVec2 o = origin();
                TextCursor at = index_at(l, ImVec2(io.MousePos.x - o.x, io.MousePos.y - o.y));
                move_to(at, true);
            }
            if (io.MouseDown[0]) {
                // Auto-scroll while the pointer is outside the visible region.
                const ImRect& clip = window->InnerClipRect;
                // The distance past the edge is the step per frame: 12 pixels below the region
                // scrolls by 12, so pulling farther scrolls faster.
                float dy = 0.0f;
                if (io.MousePos.y < clip.Min.y) dy = io.MousePos.y - clip.Min.y;
                if (io.MousePos.y > clip.Max.y) dy = io.MousePos.y - clip.Max.y;
                if (dy != 0.0f) ImGui::SetScrollY(window, window->Scroll.y + dy);
                if (!multiline) {
                    float inner_min = rect.Min.x + pad.x, inner_max = rect.Max.x - pad.x;
                    if (io.MousePos.x < inner_min) st.scroll_x = std::max(0.0f, st.scroll_x - (inner_min - io.MousePos.x));
                    // No upper limit is applied here; the clamp after the layout sets it.
                    if (io.MousePos.x > inner_max) st.scroll_x += io.MousePos.x - inner_max;
                } else if (!opt.wrap) {
                    float dx = 0.0f;
                    if (io.MousePos.x < clip.Min.x) dx = io.MousePos.x - clip.Min.x;
                    if (io.MousePos.x > clip.Max.x) dx = io.MousePos.x - clip.Max.x;
                    if (dx != 0.0f) ImGui::SetScrollX(window, window->Scroll.x + dx);
                }
            }
        }

        // Keyboard.
        const bool ctrl = io.KeyCtrl, shift = io.KeyShift, alt = io.KeyAlt;
        // AltGr can arrive as Ctrl with Alt, and the characters typed with it must not be taken
        // for shortcuts.
        const bool command = ctrl && !alt;

        // Escape goes before everything else: no other key and no typed character of this frame is
        // applied.
        if (key_pressed(ImGuiKey_Escape)) {
            res.escape_pressed = true;
        } else {
            if (key_pressed(ImGuiKey_LeftArrow)) {
                // Without Shift, a selection closes at its near end instead of moving on: with 2
                // to 6 selected, Left goes to 2 and Right to 6.
                if (!shift && !cur.empty())
                    move_to(TextCursor{cur.start(), false}, false);
                else if (ctrl)
                    move_to(TextCursor{prev_word_start(u32_from_utf8(text), cur.primary.index), false}, shift);
                else
                    move_to(TextCursor{cur.primary.index > 0 ? cur.primary.index - 1 : 0, false}, shift);
            }
            if (key_pressed(ImGuiKey_RightArrow)) {
                if (!shift && !cur.empty())
                    move_to(TextCursor{cur.end(), false}, false);
                else if (ctrl)
                    move_to(TextCursor{next_word_end(u32_from_utf8(text), cur.primary.index), false}, shift);
                else
                    move_to(TextCursor{std::min(cur.primary.index + 1, n), false}, shift);
            }
            // Moves by rows while aiming for one x position. The x remembered from earlier
            // vertical moves wins over the caret's own, so passing through a short row does not
            // lose the column.
            auto vertical = [&](float dy_rows, bool page) {
                const TextLayout& l = layout();
                std::size_t row = row_of(l, cur.primary);
                float x = st.preferred_x.value_or(x_of(l, row, cur.primary.index));
                TextCursor to;
                // A page is the smaller of the visible height and the field's height, but at least
                // one row. From the middle of a row at 100 that is 20 high, a page of 300 leads
                // down to 410; in a layout 380 high that means the end of the text.
                if (page) {
                    float h = std::min(window->InnerClipRect.GetHeight(), rect.GetHeight());
                    const LaidRow& r = l.rows[row];
                    float y = r.y + r.height * 0.5f + dy_rows * std::max(h, r.height);
                    if (y < 0.0f)
                        to = TextCursor{0, false};
                    else if (y >= l.size.y)
                        to = TextCursor{l.char_count, false};
                    else
                        to = index_at(l, ImVec2(x, y));
                } else if (dy_rows < 0.0f) {
                    // Up from the first row goes to the start of the text, and Down from the last
                    // row to its end.
                    to = row == 0 ? TextCursor{0, false} : index_on_row(l, row - 1, x);
                } else {
                    to = row + 1 >= l.rows.size() ? TextCursor{l.char_count, false} : index_on_row(l, row + 1, x);
                }
                move_to(to, shift, true);
                st.preferred_x = x;
            };
            if (multiline && key_pressed(ImGuiKey_UpArrow)) vertical(-1.0f, false);
            if (multiline && key_pressed(ImGuiKey_DownArrow)) vertical(1.0f, false);
            if (multiline && key_pressed(ImGuiKey_PageUp)) vertical(-1.0f, true);
            if (multiline && key_pressed(ImGuiKey_PageDown)) vertical(1.0f, true);
            // Without Ctrl, Home and End work on the laid-out row, so in a wrapped paragraph they
            // stop at the row's edge and not at the line's.
            if (key_pressed(ImGuiKey_Home))
                move_to(ctrl ? TextCursor{0, false} : row_start(layout(), cur.primary), shift);
            if (key_pressed(ImGuiKey_End))
                move_to(ctrl ? TextCursor{n, false} : row_end(layout(), cur.primary), shift);

            if (key_pressed(ImGuiKey_Backspace)) {
                if (!delete_selection()) {
                    std::size_t p = cur.primary.index;
                    std::size_t a = ctrl ? prev_word_start(u32_from_utf8(text), p) : (p > 0 ? p - 1 : 0);
                    // At the start of the text `a` equals `p`; nothing is then edited, recorded or
                    // reported as changed.
                    if (a < p) edit(a, p, "", false);
                }
            }
            if (key_pressed(ImGuiKey_Delete)) {
                if (!delete_selection()) {
                    std::size_t p = cur.primary.index;
                    std::size_t b = ctrl ? next_word_end(u32_from_utf8(text), p) : std::min(p + 1, n);
                    if (b > p) edit(p, b, "", false);
                }
            }
            if (key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeypadEnter)) {
                // Reported for both kinds of field. A multiline one also puts a newline in place
                // of the selection, while a single-line one keeps its text and gives up focus
                // below.
                res.enter_pressed = true;
                if (multiline) edit(cur.start(), cur.end(), "\n", false);
            }
            if (key_pressed(ImGuiKey_Tab) && !ctrl) {
                if (opt.tab_inserts) edit(cur.start(), cur.end(), "\t", true);
            }
            if (command && key_pressed(ImGuiKey_A)) {
                cur.secondary = TextCursor{0, false};
                cur.primary = TextCursor{n, false};
                moved = true;
                st.undo.seal();
            }
            if (command && (key_pressed(ImGuiKey_C) || key_pressed(ImGuiKey_X)) && !cur.empty()) {
                std::string sel = slice_chars(text, cur.start(), cur.end());
                ImGui::SetClipboardText(sel.c_str());
                // The copy is made first, because deleting also collapses the selection it was
                // taken from.
                if (key_pressed(ImGuiKey_X)) delete_selection();
            }
            if (command && key_pressed(ImGuiKey_V)) {
                const char* clip = ImGui::GetClipboardText();
                // An empty or unavailable clipboard leaves the selection alone instead of deleting
                // it.
                if (clip && *clip) edit(cur.start(), cur.end(), clean_pasted_text(clip, !multiline), false);
            }
            bool redo = command && (key_pressed(ImGuiKey_Y) || (shift && key_pressed(ImGuiKey_Z)));
            // Shift is ruled out here because Ctrl+Shift+Z is redo, and one press must not count
            // as both.
            bool undo = command && !shift && key_pressed(ImGuiKey_Z);
            if (undo || redo) {
                auto entry = undo ? st.undo.take_undo(text, cur) : st.undo.take_redo(text, cur);
                // Does by hand what edit() does after a change. Going through edit() would record
                // the undo itself as a new change.
                if (entry) {
                    text = std::move(entry->text);
                    n = char_count(text);
                    cur = clamp(entry->cursor, n);
                    res.changed = true;
                    layout_dirty = true;
                    st.preferred_x.reset();
                }
            }

            // Typed characters.
            if (!io.InputQueueCharacters.empty()) {
                if (!command) {
                    std::string typed;
                    for (ImWchar w : io.InputQueueCharacters) {
                        char32_t c = static_cast<char32_t>(w);
                        // Control characters are left out because Enter, Tab and Backspace are
                        // handled as keys above. Surrogates and values over 0x10FFFF have no valid
                        // UTF-8 form.
                        if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) continue;
                        append_utf8(typed, c);
                    }
                    if (!typed.empty()) edit(cur.start(), cur.end(), typed, true);
                }
                // Emptied even when a shortcut was held, so that its letter is not typed into an
                // item that runs later in the frame.
                io.InputQueueCharacters.resize(0);
            }
        }

        // These keys end editing but do not bring back the earlier text; the result tells the
        // caller which key it was.
        if (res.escape_pressed || (!multiline && res.enter_pressed) ||
            (key_pressed(ImGuiKey_Tab) && !opt.tab_inserts && !ctrl)) {
            ImGui::ClearActiveID();
            reg.focused = 0;
            focused = false;
            res.lost_focus = true;
            e.dragging = false;
        }
        // Also stored when focus was just given up, so the field resumes there when it is focused
        // again.
        st.cursor = cur;
    }

    const TextLayout& l = layout();
    rect = rect_for(l);
    res.rect = rect;
    ImGui::ItemSize(rect);
    // False when the field lies outside the clip region. That only skips the drawing; the caret is
    // still scrolled to below.
    const bool visible = ImGui::ItemAdd(rect, id);
    // Scrolling is tied to a change, so the user can scroll away from a resting caret without
    // being pulled back.
    const bool caret_changed = res.changed || moved || res.gained_focus || cur != cursor_before;

    // Keep the caret in view.
    if (focused && caret_changed) {
        ImRect c = caret_rect(l, cur.primary);
        if (!multiline) {
            float inner_w = rect.GetWidth() - 2.0f * pad.x;
            if (c.Min.x < st.scroll_x) st.scroll_x = c.Min.x;
            // Shifts by just what is missing: with 100 pixels inside and the caret's right edge at
            // 130, scroll_x becomes 30.
            if (c.Max.x > st.scroll_x + inner_w) st.scroll_x = c.Max.x - inner_w;
            st.scroll_x = std::max(0.0f, st.scroll_x);
        }
        ImVec2 o = origin();
        float top = o.y + c.Min.y, bottom = o.y + c.Max.y;
        const ImRect& clip = window->InnerClipRect;
        // A child area that does not scroll up and down (a code block's) leaves
        // that to the window it lies in.
        ImGuiWindow* rows = window;
        while (multiline && (rows->Flags & ImGuiWindowFlags_ChildWindow) && rows->ScrollMax.y <= 0.0f &&
               rows->ParentWindow)
            rows = rows->ParentWindow;
        const ImRect& rows_clip = rows->InnerClipRect;
        if (opt.center_caret) {
            // The position is measured from the window's top, hence the subtraction; the ratio 0.5
            // puts the caret's middle halfway down.
            ImGui::SetScrollFromPosY(window, (top + bottom) * 0.5f - window->Pos.y, 0.5f);
        } else if (clip.GetHeight() > 0.0f) {
            // A floor that leaves no room for the caret's row is not kept.
            float floor = rows_clip.Max.y;
            // With a clip from 100 to 800, a caret_floor of 500 is kept. One of 110 leaves only 10
            // pixels, too few for a row of 20, and the limit stays 800.
            if (opt.caret_floor < floor && opt.caret_floor - rows_clip.Min.y > bottom - top) floor = opt.caret_floor;
            if (top < rows_clip.Min.y) ImGui::SetScrollY(rows, rows->Scroll.y - (rows_clip.Min.y - top));
            else if (bottom > floor) ImGui::SetScrollY(rows, rows->Scroll.y + (bottom - floor));
            // Sideways scrolling stays with the field's own window even when a parent does the
            // vertical part.
            if (multiline && !opt.wrap && clip.GetWidth() > 0.0f) {
                float left = o.x + c.Min.x, right = o.x + c.Max.x;
                if (left < clip.Min.x) ImGui::SetScrollX(window, window->Scroll.x - (clip.Min.x - left));
                else if (right > clip.Max.x) ImGui::SetScrollX(window, window->Scroll.x + (right - clip.Max.x));
            }
        }
    }
    // Runs without focus too, so a shortened text or widened field does not stay shifted. A text
    // 180 wide in 100 pixels can scroll by 81 at most.
    if (!multiline) st.scroll_x = std::clamp(st.scroll_x, 0.0f, std::max(0.0f, l.size.x + 1.0f - (rect.GetWidth() - 2.0f * pad.x)));

    // Draw.
    const ImVec2 o = origin();
    if (visible) {
        ImDrawList* dl = window->DrawList;
        if (opt.frame)
            ImGui::RenderFrame(rect.Min, rect.Max, ImGui::GetColorU32(ImGuiCol_FrameBg), true, style.FrameRounding);
        ImRect clip = window->ClipRect;
        // A single-line text is shifted by scroll_x and would stick out past the padding. A
        // frameless multiline field makes do with the window's clipping.
        bool own_clip = !multiline || opt.frame;
        if (own_clip) {
            ImRect inner(ImVec2(rect.Min.x + pad.x, rect.Min.y), ImVec2(rect.Max.x - pad.x, rect.Max.y));
            clip.ClipWith(inner);
            // `clip` is already cut to the window's rectangle, so the push need not intersect
            // again.
            ImGui::PushClipRect(clip.Min, clip.Max, false);
        }
        if (text.empty() && !opt.hint.empty()) {
            ImFont* font = font_for(fallback.family, fallback.size);
            const LaidRow& row = l.rows.front();
            float lh = fallback.line_height.value_or(fallback.size);
            // Centres the line height in the row and the glyphs in the line height: a row of 24, a
            // line height of 20 and a size of 16 put the hint 2 + 2 = 4 pixels down.
            ImVec2 p(o.x, o.y + (row.height - lh) * 0.5f + (lh - fallback.size) * 0.5f);
            dl->AddText(font, fallback.size, p, ImGui::GetColorU32(ImGuiCol_TextDisabled), opt.hint.data(),
                        opt.hint.data() + opt.hint.size());
        }
        TextDrawOptions dopt;
        // The selection is drawn only with focus; without it the range is kept but not shown.
        if (focused && !cur.empty()) {
            dopt.selection = std::make_pair(cur.start(), cur.end());
            dopt.selection_color = ImGui::GetColorU32(ImGuiCol_TextSelectedBg);
        }
        draw_text_layout(dl, l, o, clip, dopt);
        if (focused) {
            ImRect c = caret_rect(l, cur.primary);
            ImU32 col = fallback.color.a ? to_im_color(fallback.color) : ImGui::GetColorU32(ImGuiCol_Text);
            // A layouter picks its own colours, so the caret takes that of the first run. A fully
            // transparent colour is passed over, as it would hide the caret.
            if (opt.layouter && !l.job.runs.empty()) {
                const TextFormat& f = l.job.runs.front().format;
                if (f.color.a) col = to_im_color(f.color);
            }
            dl->AddLine(ImVec2(o.x + c.Min.x + 0.5f, o.y + c.Min.y), ImVec2(o.x + c.Min.x + 0.5f, o.y + c.Max.y), col,
                        1.0f);
        }
        if (own_clip) ImGui::PopClipRect();
    }

    if (focused) {
        ImRect c = caret_rect(l, cur.primary);
        // In screen coordinates, and set only while the field has focus.
        res.caret = ImRect(ImVec2(o.x + c.Min.x, o.y + c.Min.y), ImVec2(o.x + c.Max.x, o.y + c.Max.y));
        // Where an input method places its window.
        g.PlatformImeData.WantVisible = true;
        g.PlatformImeData.InputPos = res.caret->Min;
        g.PlatformImeData.InputLineHeight = res.caret->GetHeight();
        g.PlatformImeData.ViewportId = ImGui::GetMainViewport()->ID;
    }
    res.focused = focused;
    e.had_focus = focused;
    res.text_origin = o;
    res.cursor = st.cursor;
    // Points into the registry's entry: the next call for this field may replace its contents, and
    // forgetting the field ends it.
    res.layout = &l;
    // Taken after the edits, so the field's own changes are not mistaken for outside ones in the
    // next frame. An unchanged text is not copied.
    if (outside_change || res.changed) {
        e.last_text = text;
        e.last_count = n;
    }
    if (res.changed) ImGui::MarkItemEdited(id);
    return res;
}

// The height is clamped into the layout, so a point above or below it meets the first or last row.
// With the origin at 100 and a layout 40 high, a point at 170 is looked up at 39. A field that was
// skipped has no layout and gives 0.
std::size_t nearest_char_index(const TextFieldResult& shown, ImVec2 at) {
    if (!shown.layout) return 0;
    const float bottom = std::max(shown.layout->size.y - 1.0f, 0.0f);
    const ImVec2 local(at.x - shown.text_origin.x, std::clamp(at.y - shown.text_origin.y, 0.0f, bottom));
    return index_at(*shown.layout, local).index;
}

}  // namespace qv
