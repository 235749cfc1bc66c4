/*
 * Draws a note's frontmatter as an immediate-mode panel, either as raw text or as a table of tag
 * chips and property rows, and writes the user's changes back to the note. In table mode a frame
 * copies the entries and tags into a TableWork; the row functions draw from it and collect changes
 * in it, and apply carries them over to the note once the table is drawn. Text in unfinished
 * fields lives in app.editor between frames. Rectangles of fields and buttons are recorded for
 * properties_piece_rect until the next properties_panel call clears them.
 */
#include "editor/properties_panel.hpp"

#include <algorithm>
#include <cfloat>
#include <string>
#include <utility>
#include <vector>

#include "app/app.hpp"
#include "app/painted_widgets.hpp"
#include "editor/editor_column.hpp"
#include "editor/model/properties.hpp"
#include "editor/text_field.hpp"
#include "editor/font_provider.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// --- where the pieces were drawn ---------------------------------------------

struct Piece {
    std::string_view name;  // one of the literals below
    std::size_t index = 0;
    ImRect rect;
};

// One list shared by the whole panel, holding the rectangles of a single properties_panel call.
// Piece keeps its name as a view, so the text given to record must outlive the frame, as a literal
// does.
std::vector<Piece>& pieces() {
    static std::vector<Piece> p;
    return p;
}

void record(std::string_view name, std::size_t index, ImRect rect) { pieces().push_back({name, index, rect}); }

// --- small painted pieces --------------------------------------------------------

ImVec2 text_size(FontFamily family, float size, std::string_view text) {
    ImFont* font = font_for(family, size);
    // Without a font the width is 0 and the height the nominal size, so rows keep their height
    // although paint_text draws nothing.
    if (!font) return ImVec2(0.0f, size);
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
}

// Text drawn as given (never formatted); `align_y` 0.5 centres it on `at.y`.
void paint_text(ImDrawList* dl, FontFamily family, float size, ImVec2 at, Rgba color, std::string_view text,
                float align_x = 0.0f, float align_y = 0.0f) {
    ImFont* font = font_for(family, size);
    if (text.empty() || !font) return;
    const ImVec2 sz = text_size(family, size, text);
    dl->AddText(font, size, ImVec2(at.x - sz.x * align_x, at.y - sz.y * align_y), im_color(color), text.data(),
                text.data() + text.size());
}

// The `false` turns key repeat off, so a key held down counts as one press.
bool key_pressed(ImGuiKey k) { return ImGui::IsKeyPressed(k, false); }


// The height of a single line depends on the font size and not on its characters, so one sample
// character is enough.
float line_height(float size) { return text_size(FontFamily::Proportional, size, "#").y; }

TextFormat format_of(FontFamily family, float size, Rgba color) {
    TextFormat f;
    f.family = family;
    f.size = size;
    f.color = color;
    return f;
}

// An invisible button at `at`; true when clicked.
bool hit_area(const char* id, ImVec2 at, ImVec2 size, bool* hovered = nullptr) {
    ImGui::SetCursorScreenPos(at);
    // Dear ImGui does not accept an invisible button of zero width or height, so an empty label
    // still gets 1 point each way. The button also moves the layout cursor, which is why pieces
    // are placed by absolute position.
    const bool clicked = ImGui::InvisibleButton(id, ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)));
    const bool hov = ImGui::IsItemHovered();
    if (hov) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (hovered) *hovered = hov;
    return clicked;
}

// A small frameless "×" at `at`: muted, with a faint fill while hovered.
bool small_cross(const char* id, ImVec2 at, float size, const ThemePalette& pal, const char* hover) {
    const ImVec2 sz = text_size(FontFamily::Proportional, size, "\u00D7");
    const ImVec2 box(sz.x + 4.0f, sz.y);
    bool hovered = false;
    // The hit test comes before the painting, because the hover fill depends on its result and has
    // to lie under the cross.
    const bool clicked = hit_area(id, at, box, &hovered);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    if (hovered) {
        dl->AddRectFilled(at, ImVec2(at.x + box.x, at.y + box.y), im_color(pal.hover_bg), 3.0f);
        show_hover_text(hover);
    }
    paint_text(dl, FontFamily::Proportional, size, ImVec2(at.x + 2.0f, at.y), pal.muted_text, "\u00D7");
    return clicked;
}

// Must give the same width as the box in small_cross: rows use it to reserve room for the cross,
// to align it and to record its rectangle.
float cross_width(float size) { return text_size(FontFamily::Proportional, size, "\u00D7").x + 4.0f; }

// Items placed left to right, starting a new line at `left` when the next one
// would pass `right`; each item is centred vertically in its line.
struct WrapRow {
    float left = 0, right = 0, x = 0, y = 0, line_h = 0, gap_x = 8, gap_y = 2;
    // Returns the item's top left corner and advances `x`. With left 0, right 200, gap_x 8 and
    // items 90 wide, the first two land at 0 and 98; the third would end at 286, so it goes to 0
    // and `y` grows by line_h + gap_y. The test `x > left` keeps an item wider than the row from
    // wrapping when it already starts a line. line_h is set by the caller and does not grow with
    // the items.
    ImVec2 place(ImVec2 size) {
        if (x > left && x + size.x > right) {
            x = left;
            y += line_h + gap_y;
        }
        const ImVec2 at(x, y + std::max(0.0f, 0.5f * (line_h - size.y)));
        x += size.x + gap_x;
        return at;
    }
    float bottom() const { return y + line_h; }
};

// --- the table's working values --------------------------------------------------

struct PendingEdit {
    std::optional<std::size_t> position;  // the entry of a row; none: a new property
    // For a row, apply compares this with the entry at `position` before writing; for a new
    // property it is the name to set.
    std::string key;
    FrontmatterValue value;
};

struct TableWork {
    // A copy of the note's entries, so references and positions stay valid while rows are drawn;
    // the note's own list changes later, in apply.
    std::vector<FrontmatterEntry> entries;
    // Changed in place during drawing, so pieces drawn later in the same frame see the change.
    // tags_changed tells apply to write the list back.
    std::vector<std::string> tags;
    std::vector<std::string> known;
    bool tags_changed = false;
    std::vector<PendingEdit> edits;
    std::optional<std::size_t> removal;  // entry position
};

// The text typed into a list-valued field while it has the focus: the list is
// stored as its items, so the field shows what was typed (a trailing ", "
// included) for as long as it still means the stored items.
struct TypedList {
    // One buffer is enough, since one field at a time has the focus; the id says which field the
    // text belongs to.
    ImGuiID id = 0;
    std::string text;
};
TypedList& typed_list() {
    static TypedList t;
    return t;
}

void mark_edited(App& app, Note& note) {
    note.dirty = true;
    note.last_edit = app.now;
}

// --- raw mode ----------------------------------------------------------------------

void raw_mode(App& app, Note& note, float width) {
    EditorState& ed = app.editor;
    const ThemePalette& pal = app.palette;
    const std::string current = write_frontmatter(note.frontmatter);
    // The comparison is with the form last written, not with the typed text. It differs when the
    // frontmatter changed by other means or another note is shown, and then the field is reloaded.
    if (current != ed.raw_frontmatter_synced) {
        ed.raw_frontmatter_text = current;
        ed.raw_frontmatter_synced = current;
    }
    sized_label("---", FontFamily::Monospace, 13.0f, pal.muted_text);
    TextFieldOptions o;
    o.multiline = true;
    o.frame = false;
    o.tab_inserts = true;
    o.width = width;
    o.min_rows = 2;
    o.format = format_of(FontFamily::Monospace, 13.0f, pal.text);
    const TextFieldResult r = text_field(text_field_id("rawfm", ed.editor_generation, 0), ed.raw_frontmatter_text, o);
    record("rawfm", 0, r.rect);
    sized_label("---", FontFamily::Monospace, 13.0f, pal.muted_text);
    if (r.changed) {
        note.frontmatter = parse_frontmatter(ed.raw_frontmatter_text);
        // Stores the written form of what was just parsed, so the next frame sees no difference
        // and leaves the typed text alone. Otherwise half-finished input would be replaced by its
        // rewritten form while the user types.
        ed.raw_frontmatter_synced = write_frontmatter(note.frontmatter);
        mark_edited(app, note);
    }
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
}

// --- table mode --------------------------------------------------------------------

// The one-line header; true when it was clicked.
bool properties_header(App& app, const Note& note, const TableWork& work, bool collapsed, float width) {
    const ThemePalette& pal = app.palette;
    const ImVec2 top = ImGui::GetCursorScreenPos();
    // Just this area, at most 130 points wide, reacts to clicks; the summary to its right is
    // painted without a button.
    const ImVec2 size(std::min(width, 130.0f), 22.0f);
    const bool clicked = hit_area("##props_header", top, size);
    record("header", 0, ImRect(top, ImVec2(top.x + size.x, top.y + size.y)));
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float cy = top.y + 0.5f * size.y;
    disclosure_triangle(dl, ImVec2(top.x + 6.0f, cy), !collapsed, pal.muted_text);
    paint_text(dl, FontFamily::Proportional, 12.5f, ImVec2(top.x + 16.0f, cy), pal.muted_text, "Eigenschaften", 0.0f,
               0.5f);
    if (collapsed) {
        // Tags are read from the note because table_mode draws the header before it fills
        // work.tags.
        const std::string summary = collapsed_summary(note.tags(), work.entries);
        const float x = top.x + size.x + ImGui::GetStyle().ItemSpacing.x;
        const float right = top.x + width;
        if (!summary.empty() && x < right) {
            dl->PushClipRect(ImVec2(x, top.y), ImVec2(right, top.y + size.y), true);
            paint_text(dl, FontFamily::Proportional, 12.0f, ImVec2(x, cy), pal.muted_text, summary, 0.0f, 0.5f);
            dl->PopClipRect();
        }
    }
    // Goes back to the top and reserves the full width, so the layout continues below the header
    // wherever the hit area left the cursor.
    ImGui::SetCursorScreenPos(top);
    ImGui::Dummy(ImVec2(width, size.y));
    return clicked;
}

// "#" in muted, the levels joined by " / ", all but the last muted.
struct ChipLabel {
    std::vector<std::pair<std::string, bool>> parts;  // text, muted
    float width = 0.0f;
};

// For the levels "projekt" and "buch" the parts are "#", "projekt", " / " and "buch", and just the
// last is not muted. The width is the sum of the parts measured one by one, matching how
// paint_chip_label advances, so the hit area fits the painted text.
ChipLabel chip_label(const std::string& tag) {
    ChipLabel l;
    l.parts.emplace_back("#", true);
    const std::vector<std::string> levels = split_tag_path(tag);
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (i != 0) l.parts.emplace_back(" / ", true);
        l.parts.emplace_back(levels[i], i + 1 != levels.size());
    }
    for (const auto& [text, muted] : l.parts) l.width += text_size(FontFamily::Proportional, 13.0f, text).x;
    return l;
}

void paint_chip_label(ImDrawList* dl, const ChipLabel& l, ImVec2 at, const ThemePalette& pal) {
    float x = at.x;
    for (const auto& [text, muted] : l.parts) {
        paint_text(dl, FontFamily::Proportional, 13.0f, ImVec2(x, at.y), muted ? pal.muted_text : pal.tag_text, text);
        x += text_size(FontFamily::Proportional, 13.0f, text).x;
    }
}

struct ChipRequests {
    bool cancel = false;
    std::optional<std::pair<std::size_t, std::string>> commit;  // chip, text
    std::optional<std::pair<std::size_t, std::string>> start;   // chip, tag
    std::optional<std::pair<std::size_t, std::string>> remove;  // chip, tag
};

// Where a tag named by a request stands once an earlier request has changed the
// list: its own place when unchanged, else wherever the same text now is.
std::optional<std::size_t> still_at(const std::vector<std::string>& tags, const std::pair<std::size_t, std::string>& r) {
    // With tags a, b, c, a commit that empties the first chip leaves b, c. A request for chip 2
    // with text "c" then fails the range test, and the search finds "c" at 1. If the tag itself is
    // gone, the request is dropped.
    if (r.first < tags.size() && tags[r.first] == r.second) return r.first;
    auto it = std::find(tags.begin(), tags.end(), r.second);
    if (it == tags.end()) return std::nullopt;
    return static_cast<std::size_t>(it - tags.begin());
}

void tag_chip(App& app, const std::string& tag, std::size_t i, WrapRow& row, ChipRequests& req) {
    const ThemePalette& pal = app.palette;
    const ChipLabel label = chip_label(tag);
    const float lh = line_height(13.0f);
    const float xw = cross_width(13.0f);
    // 9 points before the label, 4 between label and cross, 5 after the cross: a label of 60 and a
    // cross of 12 give a chip 90 wide. The offsets below repeat these numbers, so they have to
    // change together.
    const ImVec2 size(9.0f + label.width + 4.0f + xw + 5.0f, lh + 4.0f);
    const ImVec2 at = row.place(size);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), im_color(pal.tag_bg), 11.0f);
    // The chips use the same widget names, so the index keeps their ids apart.
    ImGui::PushID(static_cast<int>(i));
    const ImVec2 label_at(at.x + 9.0f, at.y + 2.0f);
    bool hovered = false;
    const bool edit = hit_area("##chip", label_at, ImVec2(label.width, lh), &hovered);
    record("chip", i, ImRect(label_at, ImVec2(label_at.x + label.width, label_at.y + lh)));
    if (hovered) show_hover_text("Klicken zum Bearbeiten (Ebenen mit / trennen)");
    paint_chip_label(dl, label, label_at, pal);
    const ImVec2 cross_at(label_at.x + label.width + 4.0f, label_at.y);
    const bool remove = small_cross("##chip_remove", cross_at, 13.0f, pal, "Tag entfernen");
    record("chip_remove", i, ImRect(cross_at, ImVec2(cross_at.x + xw, cross_at.y + lh)));
    ImGui::PopID();
    // One request per chip at most, with removal taking precedence over editing.
    if (remove) {
        req.remove = std::make_pair(i, tag);
    } else if (edit) {
        req.start = std::make_pair(i, tag);
    }
}

void tag_edit_field(App& app, std::size_t i, WrapRow& row, ChipRequests& req) {
    const ThemePalette& pal = app.palette;
    // Requires an open edit; tags_row checks this before calling. The reference stays valid during
    // drawing because the state is reset later, in carry_out.
    TagEditState& st = *app.editor.tag_edit;
    const float lh = line_height(13.0f);
    const float c = static_cast<float>(char_count(st.text));
    // Grows with the text within limits: 10 characters give 110 points, 5 would give 70 and are
    // raised to 90, 40 would give 350 and are cut to 320.
    const float w = std::clamp(8.0f * c + 30.0f, 90.0f, 320.0f);
    const ImVec2 size(9.0f + w + 9.0f, lh + 4.0f);
    const ImVec2 at = row.place(size);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y), im_color(pal.tag_bg), 11.0f);
    dl->AddRect(at, ImVec2(at.x + size.x, at.y + size.y), im_color(pal.accent), 11.0f, 0, 1.0f);
    const ImGuiID id = text_field_id("edittag", app.editor.editor_generation, i);
    // Focus is requested once, in the first frame of the edit. Asking again in later frames would
    // take the focus back whenever the user leaves the field.
    if (st.focus_pending) {
        request_text_field_focus(id);
        st.focus_pending = false;
    }
    ImGui::SetCursorScreenPos(ImVec2(at.x + 9.0f, at.y + 2.0f));
    TextFieldOptions o;
    o.multiline = false;
    o.frame = false;
    o.width = w;
    o.format = format_of(FontFamily::Proportional, 13.0f, pal.tag_text);
    const TextFieldResult r = text_field(id, st.text, o);
    record("edittag", i, r.rect);
    // Escape is tested first, so an Escape that also ends the focus discards the text instead of
    // committing it.
    if (r.escape_pressed) {
        req.cancel = true;
    } else if (r.lost_focus) {
        req.commit = std::make_pair(i, st.text);
    }
}

// The order matters, as one frame can hold a commit from the edited chip and a click on another
// chip. The commit runs first and closes the old edit; had the start come before it, that reset
// would close the new edit too. Start and removal then find their tag again through still_at,
// since the commit may have shifted the list.
void carry_out(App& app, TableWork& work, const ChipRequests& req) {
    EditorState& ed = app.editor;
    if (req.cancel) ed.tag_edit.reset();
    if (req.commit) {
        ed.tag_edit.reset();
        // The edit ends here as well, but the tag keeps its earlier text and the list is not
        // marked as changed.
        if (has_control_char(req.commit->second)) {
            app.set_status(std::string(kTagWithControlChar));
        } else {
            commit_tag_edit(work.tags, req.commit->first, req.commit->second);
            work.tags_changed = true;
        }
    }
    if (req.start) {
        // The text is read from the list at the position found; the `true` makes tag_edit_field
        // request the focus in the next frame.
        if (auto at = still_at(work.tags, *req.start)) ed.tag_edit = TagEditState{work.tags[*at], *at, true};
    }
    if (req.remove) {
        if (auto at = still_at(work.tags, *req.remove)) {
            work.tags.erase(work.tags.begin() + static_cast<std::ptrdiff_t>(*at));
            // An open edit remembers its chip by index, and after the erase that index could
            // belong to another tag.
            ed.tag_edit.reset();
            work.tags_changed = true;
        }
    }
}

void new_tag_field(App& app, TableWork& work, WrapRow& row) {
    EditorState& ed = app.editor;
    const float lh = line_height(13.0f);
    const ImVec2 at = row.place(ImVec2(190.0f, lh));
    ImGui::SetCursorScreenPos(at);
    const ImGuiID id = text_field_id("newtag", ed.editor_generation, 0);
    TextFieldOptions o;
    o.multiline = false;
    o.frame = false;
    o.width = 190.0f;
    o.hint = "+ Tag  (z. B. projekt/buch)";
    o.format = format_of(FontFamily::Proportional, 13.0f, app.palette.text);
    const TextFieldResult r = text_field(id, ed.new_tag_text, o);
    record("newtag", 0, r.rect);
    const std::string& t = ed.new_tag_text;
    bool commit = false, refocus = false;
    // A comma or space at the end commits while typing and puts the focus back for the next tag.
    // Enter or Tab commits through the loss of focus and does not take it back. Focus lost in
    // another way, such as by a click elsewhere, leaves the text in the field.
    if (!t.empty() && (t.back() == ',' || t.back() == ' ')) {
        commit = true;
        refocus = true;
    } else if (r.lost_focus && tag_commit_keys()) {
        commit = true;
    }
    if (!commit) return;
    const std::string committed = new_tag_commit_text(t);
    if (committed.empty()) return;
    if (has_control_char(committed)) {
        // Kept in the field, so that nothing typed is gone.
        app.set_status(std::string(kTagWithControlChar));
        return;
    }
    // `t` refers to this buffer, so the committed text was copied out beforehand. The field is
    // emptied even when add_tag finds the tag already listed.
    ed.new_tag_text.clear();
    if (add_tag(work.tags, committed)) work.tags_changed = true;
    if (refocus) request_text_field_focus(id);
}

float tags_row(App& app, TableWork& work, float left, float top, float right) {
    const ThemePalette& pal = app.palette;
    WrapRow row;
    row.left = left;
    row.right = right;
    row.x = left;
    row.y = top;
    // Fixed for the row, so the lower chips and fields are centred on the same line as the 26
    // point high key.
    row.line_h = 26.0f;
    row.gap_x = ImGui::GetStyle().ItemSpacing.x;
    const ImVec2 key_at = row.place(ImVec2(120.0f, 26.0f));
    paint_text(ImGui::GetWindowDrawList(), FontFamily::Proportional, 13.0f, ImVec2(key_at.x, key_at.y + 13.0f),
               pal.muted_text, "\U0001F3F7 tags", 0.0f, 0.5f);

    EditorState& ed = app.editor;
    // An edit whose chip is gone (the tags changed by other means) ends.
    if (ed.tag_edit && ed.tag_edit->index >= work.tags.size()) ed.tag_edit.reset();
    // Chips just file requests while the loop runs; changing work.tags inside it would shift the
    // indices of the chips still to be drawn.
    ChipRequests req;
    for (std::size_t i = 0; i < work.tags.size(); ++i) {
        if (ed.tag_edit && ed.tag_edit->index == i) {
            tag_edit_field(app, i, row, req);
        } else {
            tag_chip(app, work.tags[i], i, row, req);
        }
    }
    carry_out(app, work, req);
    // Comes after carry_out, so its duplicate check sees the list with this frame's chip changes.
    new_tag_field(app, work, row);
    return row.bottom();
}

float suggestions_row(App& app, TableWork& work, float left, float top, float right) {
    const std::string query = tag_suggestion_query(app.editor.new_tag_text);
    // Returning `top` unchanged is the sign for table_mode that nothing was drawn and no gap is
    // needed. The query uses the new-tag text as left by new_tag_field in this frame, so a tag
    // just committed shows no suggestions.
    if (query.empty()) return top;
    const std::vector<std::string> picked = tag_suggestions(work.known, query, work.tags);
    if (picked.empty()) return top;
    const ThemePalette& pal = app.palette;
    const float bh = line_height(12.5f) + 4.0f;
    WrapRow row;
    row.left = left;
    row.right = right;
    // The first line is indented by 128 points, past the 120 point key column; lines after a wrap
    // start at `left`.
    row.x = left + 128.0f;
    row.y = top;
    row.line_h = bh;
    row.gap_x = ImGui::GetStyle().ItemSpacing.x;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 label = text_size(FontFamily::Proportional, 12.0f, "Vorschläge:");
    const ImVec2 label_at = row.place(label);
    paint_text(dl, FontFamily::Proportional, 12.0f, label_at, pal.muted_text, "Vorschläge:");
    std::optional<std::string> taken;
    for (std::size_t i = 0; i < picked.size(); ++i) {
        const std::string text = "#" + picked[i];
        const ImVec2 ts = text_size(FontFamily::Proportional, 12.5f, text);
        const ImVec2 size(ts.x + 12.0f, bh);
        const ImVec2 at = row.place(size);
        ImGui::PushID(static_cast<int>(i));
        bool hovered = false;
        if (hit_area("##suggestion", at, size, &hovered)) taken = picked[i];
        ImGui::PopID();
        record("suggestion", i, ImRect(at, ImVec2(at.x + size.x, at.y + size.y)));
        dl->AddRectFilled(at, ImVec2(at.x + size.x, at.y + size.y),
                          im_color(hovered ? color_at(pal.tag_bg, 0.8f) : pal.tag_bg), 10.0f);
        paint_text(dl, FontFamily::Proportional, 12.5f, ImVec2(at.x + 6.0f, at.y + 0.5f * bh), pal.tag_text, text, 0.0f,
                   0.5f);
    }
    if (taken) {
        // The path needs no duplicate check here, because tag_suggestions already left out the
        // tags in work.tags. Emptying the field then ends the suggestions.
        work.tags.push_back(*taken);
        work.tags_changed = true;
        app.editor.new_tag_text.clear();
    }
    return row.bottom();
}

void separator(float left, float right, float y, const ThemePalette& pal) {
    ImGui::GetWindowDrawList()->AddLine(ImVec2(left, y), ImVec2(right, y), im_color(pal.border), 1.0f);
}

// One property row; `row_number` counts the property rows, `occurrence` the
// earlier entries with the same key.
float property_row(App& app, TableWork& work, std::size_t position, std::size_t row_number, std::size_t occurrence,
                   float left, float top, float right, float column_width) {
    const ThemePalette& pal = app.palette;
    const FrontmatterEntry& entry = work.entries[position];
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const float gap = ImGui::GetStyle().ItemSpacing.x;
    const ImVec2 key_size = text_size(FontFamily::Proportional, 13.0f, entry.key);
    // A key wider than 120 points pushes its value to the right instead of running into it.
    const float key_w = std::max(120.0f, key_size.x);
    float row_h = 24.0f;
    const float value_x = left + key_w + gap;

    // Raw values are painted without a field, so the table cannot edit them, though the row can
    // still be removed. Text of several lines makes the row taller than its usual 24 points.
    if (const auto* raw = entry.value.as_raw()) {
        const std::string shown(trim(raw->text));
        const ImVec2 ts = text_size(FontFamily::Monospace, 12.5f, shown);
        row_h = std::max(row_h, ts.y);
        paint_text(dl, FontFamily::Monospace, 12.5f, ImVec2(value_x, top + std::max(0.0f, 0.5f * (row_h - ts.y))),
                   pal.text, shown);
    } else {
        // Entries with the same key get fields of their own after the first.
        std::string id_key = entry.key;
        // The first entry keeps the plain key as its id. The separator is a control character, so
        // that a second "a" is not confused with an entry keyed "a1".
        if (occurrence > 0) id_key += "\x1f" + std::to_string(occurrence);
        const ImGuiID id = text_field_id("fmval", app.editor.editor_generation, id_key);
        const auto* list = entry.value.as_list();
        std::string text = property_value_text(entry.value);
        TypedList& typed = typed_list();
        // The typed text is used while this same field has the focus and still splits into the
        // stored items. Once the focus leaves or the items change by other means, the test fails
        // and the joined form is shown again.
        if (list && typed.id == id && focused_text_field() == id && split_list_text(typed.text) == list->items)
            text = typed.text;
        const float lh = line_height(13.5f);
        ImGui::SetCursorScreenPos(ImVec2(value_x, top + 0.5f * (row_h - lh)));
        TextFieldOptions o;
        o.multiline = false;
        o.frame = false;
        o.width = std::max(column_width - 190.0f, 1.0f);
        o.format = format_of(FontFamily::Proportional, 13.5f, pal.text);
        const TextFieldResult r = text_field(id, text, o);
        record("fmval", row_number, r.rect);
        if (r.changed) {
            if (list) {
                // Kept for the next frame, when the entry holds the new items and the test above
                // compares them with this text.
                typed = TypedList{id, text};
                work.edits.push_back({position, entry.key, FrontmatterValue::list(split_list_text(text))});
            } else {
                work.edits.push_back({position, entry.key, FrontmatterValue::text(text)});
            }
        }
    }
    paint_text(dl, FontFamily::Proportional, 13.0f, ImVec2(left, top + 0.5f * row_h), pal.muted_text, entry.key, 0.0f,
               0.5f);
    const float lh = line_height(13.0f);
    const ImVec2 cross_at(right - cross_width(13.0f), top + 0.5f * (row_h - lh));
    // The entry position keeps apart the crosses of rows that share a key.
    ImGui::PushID(static_cast<int>(position));
    if (small_cross("##property_remove", cross_at, 13.0f, pal, "Eigenschaft entfernen")) work.removal = position;
    ImGui::PopID();
    // Recorded under the row number, which skips tag entries, whereas the removal itself uses the
    // entry position.
    record("property_remove", row_number, ImRect(cross_at, ImVec2(cross_at.x + cross_width(13.0f), cross_at.y + lh)));
    return top + row_h;
}

float add_property_row(App& app, TableWork& work, float left, float top) {
    EditorState& ed = app.editor;
    const float lh = line_height(13.0f);
    ImGui::SetCursorScreenPos(ImVec2(left, top + 4.0f));
    TextFieldOptions o;
    o.multiline = false;
    o.frame = false;
    o.width = 200.0f;
    o.hint = "+ Eigenschaft hinzufügen";
    o.format = format_of(FontFamily::Proportional, 13.0f, app.palette.text);
    const TextFieldResult r = text_field(text_field_id("newprop", ed.editor_generation, 0), ed.new_property_text, o);
    record("newprop", 0, r.rect);
    // Both are required: a click elsewhere leaves the text in the field, while Enter submits it.
    // After Enter the field is emptied even if the name is refused or already in use.
    if (r.lost_focus && r.enter_pressed) {
        const std::optional<std::string> name = new_property_name(ed.new_property_text);
        ed.new_property_text.clear();
        // A name the note already has keeps its value.
        const bool exists = name && std::any_of(work.entries.begin(), work.entries.end(), [&](const auto& e) {
                                return !key_differs_ignore_case(e.key, *name);
                            });
        if (name && !exists) work.edits.push_back({std::nullopt, *name, FrontmatterValue::text("")});
    }
    // The field starts 4 points below `top`, and another 4 are left under it.
    return top + lh + 8.0f;
}

// Carries the collected changes over to the note and returns whether there were any, which decides
// if the note is marked as edited.
bool apply(TableWork& work, Note& note) {
    bool any = false;
    // Row edits and the removal address entries by position, which the tag
    // update below may shift: they go first.
    for (const PendingEdit& e : work.edits) {
        if (!e.position) continue;
        // Position and key must both match the entry that was drawn; otherwise the edit is dropped
        // rather than written to a different property.
        if (*e.position < note.frontmatter.size() && note.frontmatter[*e.position].key == e.key) {
            note.frontmatter[*e.position].value = e.value;
            any = true;
        }
    }
    // Follows the row edits, because erasing entry 1 moves entry 2 into its place, and an edit
    // recorded for position 2 would no longer find its entry.
    if (work.removal && *work.removal < note.frontmatter.size()) {
        note.frontmatter.erase(note.frontmatter.begin() + static_cast<std::ptrdiff_t>(*work.removal));
        any = true;
    }
    if (work.tags_changed) {
        frontmatter_set_tags(note.frontmatter, work.tags);
        any = true;
    }
    for (const PendingEdit& e : work.edits) {
        if (e.position) continue;
        // New properties are set by key, so the shifts caused by the removal and the tag update do
        // not matter to them.
        frontmatter_set(note.frontmatter, e.key, e.value);
        any = true;
    }
    return any;
}

void table_mode(App& app, Note& note, float width) {
    Vault& vault = *app.vault;
    const ThemePalette& pal = app.palette;
    // Taken before the header is drawn, so a click changes the setting at once but the layout from
    // the next frame on.
    const bool collapsed = vault.settings.frontmatter_collapsed;
    TableWork work;
    work.entries = note.frontmatter;

    if (properties_header(app, note, work, collapsed, width)) {
        vault.settings.frontmatter_collapsed = !vault.settings.frontmatter_collapsed;
        (void)vault.save_settings();
    }
    if (collapsed) {
        ImGui::Dummy(ImVec2(0.0f, 6.0f));
        return;
    }
    work.tags = note.tags();
    work.known = vault.all_tag_paths();

    const ImVec2 box_min = ImGui::GetCursorScreenPos();
    // The content is inset by 12 points on the left and the box ends 12 past `right`. A width of
    // 700 gives a content width of 674 and a box 698 wide.
    const float content_w = std::max(width - 26.0f, 1.0f);
    const float left = box_min.x + 12.0f;
    const float right = left + content_w;
    const float gap_y = 2.0f;
    float y = box_min.y + 6.0f;

    y = tags_row(app, work, left, y, right) + gap_y;
    const float after_suggestions = suggestions_row(app, work, left, y, right);
    // Adds the gap just when a suggestion line was drawn; otherwise `y` stays where the tags row
    // left it.
    if (after_suggestions != y) y = after_suggestions + gap_y;

    std::size_t row_number = 0;
    for (std::size_t pos = 0; pos < work.entries.size(); ++pos) {
        const std::string& key = work.entries[pos].key;
        // The tags row already shows these entries. `pos` still counts them, since edits and
        // removals address the full entry list.
        if (is_tag_key(key)) continue;
        std::size_t occurrence = 0;
        for (std::size_t k = 0; k < pos; ++k)
            if (work.entries[k].key == key) ++occurrence;
        separator(left, right, y + 2.0f, pal);
        // The separator takes 4 points plus a gap of 2. With a row of 24 and its own gap of 2, a
        // plain property adds 32 points to `y`.
        y += 4.0f + gap_y;
        y = property_row(app, work, pos, row_number++, occurrence, left, y, right, width) + gap_y;
    }
    separator(left, right, y + 2.0f, pal);
    y += 4.0f + gap_y;
    y = add_property_row(app, work, left, y);

    const ImVec2 box_max(right + 12.0f, y + 6.0f);
    // The border is drawn last because the height of the box is known just now; it is an outline,
    // so it does not cover the content.
    ImGui::GetWindowDrawList()->AddRect(box_min, box_max, im_color(pal.border), 8.0f, 0, 1.0f);
    // The pieces were placed by absolute position, so the whole box is reserved here to make the
    // column continue below it.
    ImGui::SetCursorScreenPos(box_min);
    ImGui::Dummy(ImVec2(box_max.x - box_min.x, box_max.y - box_min.y));

    // The note changes after drawing has ended, so edits reach the fields in the next frame.
    if (apply(work, note)) mark_edited(app, note);
    ImGui::Dummy(ImVec2(0.0f, 14.0f));
}

}  // namespace

// True in the frame in which Enter, on either key block, or Tab goes down. new_tag_field combines
// it with the loss of focus to tell a commit from a click elsewhere.
bool tag_commit_keys() {
    return key_pressed(ImGuiKey_Enter) || key_pressed(ImGuiKey_KeypadEnter) || key_pressed(ImGuiKey_Tab);
}

// Looks among the pieces of the last properties_panel call and gives none for a piece that was not
// drawn then. The index is the chip, suggestion or property row number, and 0 for single pieces.
std::optional<ImRect> properties_piece_rect(std::string_view name, std::size_t index) {
    for (const Piece& p : pieces())
        if (p.name == name && p.index == index) return p.rect;
    return std::nullopt;
}

void properties_panel(App& app, std::size_t note_index, float column_width) {
    // Cleared before the early returns, so a hidden panel or a missing note leaves no rectangles
    // of an earlier frame behind.
    pieces().clear();
    if (!app.vault || note_index >= app.vault->notes.size()) return;
    Note& note = app.vault->notes[note_index];
    const std::string& mode = app.vault->settings.frontmatter_mode;
    if (mode == "hidden") return;
    ImGui::PushID("properties");
    // A mode other than "hidden" or "raw" gets the table.
    if (mode == "raw") {
        raw_mode(app, note, column_width);
    } else {
        table_mode(app, note, column_width);
    }
    ImGui::PopID();
}

}  // namespace qv
