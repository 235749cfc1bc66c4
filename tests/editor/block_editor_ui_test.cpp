// The block editor and the editor column's pieces in headless frames.
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/headless.hpp"
#include "editor/block_editor.hpp"
#include "editor/editor_column.hpp"
#include "editor/font_provider.hpp"
#include "editor/text_block_layouter.hpp"
#include "editor/text_field.hpp"
#include "store/text.hpp"

using namespace qv;

namespace {

// Drives the block editor and the smaller pieces of the editor column with simulated input and
// checks the resulting note text, focus and queued actions. Two frame handlers stand in for the
// app: one runs the editor's loop, finish and sync steps over a note, the other draws the trash
// banner, the empty editor and the info panel. Input is queued on the headless driver and takes
// effect as frames run, so the tests run frames before they look at results. Positions are
// computed from the layout, taken from the block spans reported on a press, or found by sweeping
// the pointer until an item is hovered.
constexpr float kPad = 8.0f;  // the window's inner margin: the first block starts here
const TimePoint kWall = TimePoint(std::chrono::seconds(1'700'000'000));

// The block editor over one note, in a scroll area of `scroll_height` (0: the whole window).
struct EditorHarness final : FrameHandler {
    EditorState editor;
    Note note;
    MarkdownStyle style;
    // Column width for both the editor and the layout in char_pos(); the two must agree, or
    // computed click positions miss their characters.
    float width = 600.0f;
    float scroll_height = 0.0f;
    float scroll_y = 0.0f;
    float scroll_max = 0.0f;
    ImVec2 below{0, 0};  // the click area below the last block
    float caret_floor = FLT_MAX;
    std::vector<ColumnSpan> spans;  // where the blocks lay at the last press
    CodeViewInput code_view;
    MonoTime now{};
    // Counts the calls of the sync callback, so a test can tell "nothing was written" from "the
    // same text was written again".
    int syncs = 0;

    // Resets the text fields before loading, so that focus and field state from an earlier harness
    // do not carry over into this one.
    explicit EditorHarness(std::string body) {
        note.path = "/v/Notizen/a.md";
        note.body = std::move(body);
        reset_text_fields();
        load_blocks_from_note(editor, &note);
    }
    void update(FrameIO& io) override {
        now = io.now;
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        if (scroll_height > 0) {
            // The padding is read when the child begins, so it is pushed just before and popped
            // right after. Without padding, a row's y in the layout minus the scroll offset is its
            // y in the view.
            ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
            ImGui::BeginChild("editor_scroll", ImVec2(width, scroll_height), false);
            ImGui::PopStyleVar();
        }
        // Reloads the blocks only when the note's text differs from what the editor last synced;
        // reloading in every frame would throw away the editing state.
        if (note.body != editor.synced_body) load_blocks_from_note(editor, &note);
        BlockLoopFlags flags = block_editor_loop(editor, style, width, {}, code_view, caret_floor);
        // Frames that report no spans leave the last ones in place, so a test can still read them
        // after the frames that follow a press.
        if (!flags.spans.empty()) spans = flags.spans;
        block_editor_finish(editor, flags, width, [&](std::optional<BlockCaret> caret, bool removed) {
            ++syncs;
            sync_editor_note(editor, &note, now, kWall, caret, removed);
        });
        // Reads the rectangle of the last item submitted, which is the click area; an item drawn
        // between block_editor_finish() and this line would be measured instead.
        below = ImGui::GetItemRectMin();
        if (scroll_height > 0) {
            // The scroll values belong to the current window, so they have to be read before
            // EndChild().
            scroll_y = ImGui::GetScrollY();
            scroll_max = ImGui::GetScrollMaxY();
            ImGui::EndChild();
        }
        ImGui::End();
    }
    void on_exit() override {}
};

// Screen position of character `index` of a one-block note's first block.
ImVec2 char_pos(const EditorHarness& h, std::size_t index) {
    // Lays the first block out again with the harness's style and width and returns the left edge
    // of the character at half its row's height. The first block must be text, and the scroll
    // offset is not taken into account.
    TextLayout l = text_block_layouter(h.style, std::get<EditorBlock::Text>(h.editor.blocks[0].kind).text, h.width);
    std::size_t row = row_of(l, TextCursor{index, false});
    return ImVec2(kPad + x_of(l, row, index), kPad + l.rows[row].y + 0.5f * l.rows[row].height);
}

// `dx` moves the press off the character's left edge; 1 lands inside the glyph instead of on the
// boundary to the one before.
void click_at_char(Headless& ui, EditorHarness& h, std::size_t index, float dx = 0.0f) {
    ImVec2 p = char_pos(h, index);
    ui.click(h, p.x + dx, p.y);
}

// A press just inside the top left corner focuses the first block, and Strg+End then takes the
// caret to its end, so callers need no position for the last character.
void type_at_end(Headless& ui, EditorHarness& h, const std::u32string& text) {
    ui.click(h, kPad + 2, kPad + 4);
    ui.tap(ImGuiKey_End, ImGuiMod_Ctrl);
    ui.type(text);
    ui.frames_until_idle(h);
}

}  // namespace

TEST(BlockEditor, TypingWritesTheNoteAndMarksIt) {
    Headless ui;
    EditorHarness h("# Titel\nText");
    ui.frame(h);
    ui.frame(h);
    EXPECT_FALSE(h.note.dirty);  // opened and left alone
    EXPECT_EQ(h.syncs, 0);
    type_at_end(ui, h, U" und mehr");
    EXPECT_EQ(h.note.body, "# Titel\nText und mehr");
    EXPECT_TRUE(h.note.dirty);
    ASSERT_TRUE(h.note.last_edit);
    EXPECT_EQ(h.editor.focused_block, 0u);
    // Idle frames write nothing more.
    const int syncs = h.syncs;
    for (int i = 0; i < 5; ++i) ui.frame(h);
    EXPECT_EQ(h.syncs, syncs);
}

TEST(BlockEditor, EnterContinuesLists) {
    struct Case {
        const char* body;
        const char* after;
    } cases[] = {
        {"- [x] erledigt", "- [x] erledigt\n- [ ] neu"},
        {"  * Punkt", "  * Punkt\n  * neu"},
        {"9. Neun", "9. Neun\n10. neu"},
        {"a\n- ", "a\nneu"},
    };
    for (const auto& c : cases) {
        Headless ui;
        EditorHarness h(c.body);
        ui.frame(h);
        ui.click(h, kPad + 2, kPad + 4);
        ui.tap(ImGuiKey_End, ImGuiMod_Ctrl);
        ui.tap(ImGuiKey_Enter);
        ui.frames_until_idle(h);
        ui.type(U"neu");
        ui.frames_until_idle(h);
        EXPECT_EQ(h.note.body, c.after) << c.body;
    }
    // Umschalt+Enter breaks the line without a marker.
    Headless ui;
    EditorHarness h("- a");
    ui.frame(h);
    ui.click(h, kPad + 2, kPad + 4);
    ui.tap(ImGuiKey_End, ImGuiMod_Ctrl);
    ui.tap(ImGuiKey_Enter, ImGuiMod_Shift);
    ui.type(U"b");
    ui.frames_until_idle(h);
    EXPECT_EQ(h.note.body, "- a\nb");
}

TEST(BlockEditor, ClickingATaskBoxTogglesIt) {
    Headless ui;
    EditorHarness h("- [ ] offen\n+ [ ] plus");
    ui.frame(h);
    // In "- [ ] offen" the characters 2 to 4 are the brackets and the space between them, so 3 is
    // the middle of the box. The second line starts at 12, which makes 15 the middle of the plus
    // item's box, while 9 is a letter of the first item's text.
    click_at_char(ui, h, 3, 1.0f);  // inside the box
    EXPECT_EQ(h.note.body, "- [x] offen\n+ [ ] plus");
    EXPECT_TRUE(h.note.dirty);
    click_at_char(ui, h, 3, 1.0f);
    EXPECT_EQ(h.note.body, "- [ ] offen\n+ [ ] plus");
    // Neither the item text nor a plus-sign box toggles.
    click_at_char(ui, h, 9, 1.0f);
    click_at_char(ui, h, 15, 1.0f);
    EXPECT_EQ(h.note.body, "- [ ] offen\n+ [ ] plus");
    // Nor a click with Umschalt held.
    ui.input().key(ImGuiKey_LeftShift, true);
    click_at_char(ui, h, 3, 1.0f);
    ui.input().key(ImGuiKey_LeftShift, false);
    ui.frames_until_idle(h);
    EXPECT_EQ(h.note.body, "- [ ] offen\n+ [ ] plus");
}

TEST(BlockEditor, TheCleanViewShowsMarksOnlyInTheEditedParagraph) {
    Headless ui;
    EditorHarness h("**fett** und `code`\n\nzweiter Absatz");
    h.style.hide_markdown = true;
    auto vertices = [&]() {
        ui.frame(h);
        return ImGui::GetDrawData()->TotalVtxCount;
    };
    // Caret in the second paragraph: the first one's marks are hidden.
    ui.click(h, kPad + 2, char_pos(h, 25).y);
    const int hidden = vertices();
    // Caret in the first paragraph: its six marks are drawn too.
    ui.click(h, kPad + 2, kPad + 4);
    const int shown = vertices();
    // The marks are four asterisks and two backquotes, so 24 more vertices are expected. The
    // comparison relies on everything else, the caret included, drawing the same number in both
    // frames.
    EXPECT_EQ(shown - hidden, 6 * 4);  // four vertices per glyph
    EXPECT_FALSE(h.note.dirty);        // display formatting never changes the text
}

TEST(BlockEditor, FocusRequestPlacesTheCursor) {
    // As after a new note: character 2 of block 0, right after the heading mark.
    Headless ui;
    EditorHarness h("# \n");
    h.editor.focus_request = std::make_pair(std::size_t{0}, std::size_t{2});
    ui.frame(h);
    EXPECT_FALSE(h.editor.focus_request);
    EXPECT_EQ(h.editor.focused_block, 0u);
    ui.type(U"Titel");
    ui.frames_until_idle(h);
    EXPECT_EQ(h.note.body, "# Titel\n");

    // A request for a block that is not text is dropped.
    EditorHarness c("```\nx\n```\n");
    c.editor.focus_request = std::make_pair(std::size_t{0}, std::size_t{0});
    ui.frame(c);
    EXPECT_FALSE(c.editor.focus_request);
    EXPECT_FALSE(c.editor.focused_block);
}

TEST(BlockEditor, AClickBelowTheNoteGoesToTheEndOfTheLastBlock) {
    Headless ui;
    EditorHarness h("```\nx\n```");
    ui.frame(h);
    // The note ends with the closing fence, yet there is a second, empty text block after the
    // code. Typing into it also brings the line break that separates it from the fence.
    ASSERT_EQ(h.editor.blocks.size(), 2u);
    ui.click(h, h.below.x + 100, h.below.y + 60);
    ui.frame(h);
    EXPECT_EQ(h.editor.focused_block, 1u);
    ui.type(U"nach");
    ui.frames_until_idle(h);
    EXPECT_EQ(h.note.body, "```\nx\n```\nnach");
}

TEST(BlockEditor, KeystrokesAfterASplitGoOnWhereTheCaretIs) {
    Headless ui;
    EditorHarness h("Oben\n```js\nlet x;\n");
    ui.frame(h);
    // The three backquotes close the open fence, which splits the note into text, code and an
    // empty text block. Enter and the next word are queued without a frame between, so they must
    // follow the caret into block 2: one line break ends the fence, the other comes from Enter.
    type_at_end(ui, h, U"```");
    ASSERT_EQ(h.editor.blocks.size(), 3u);
    ui.tap(ImGuiKey_Enter);
    ui.type(U"weiter");
    ui.frames_until_idle(h);
    EXPECT_EQ(h.note.body, "Oben\n```js\nlet x;\n```\n\nweiter");
    EXPECT_EQ(h.editor.focused_block, 2u);
}

TEST(BlockEditor, TypewriterModeCentresTheCaretRow) {
    std::string body;
    for (int i = 0; i < 200; ++i) body += "Zeile " + std::to_string(i) + "\n";
    for (bool typewriter : {false, true}) {
        Headless ui;
        EditorHarness h(body);
        h.scroll_height = 400.0f;
        h.editor.typewriter = typewriter;
        ui.frame(h);
        // Near the end of the note, far below the middle of its one block.
        const std::size_t at = body.find("Zeile 180");
        h.editor.focus_request = std::make_pair(std::size_t{0}, at);
        ui.frame(h);
        ui.type(U"x");
        ui.frames_until_idle(h);
        ui.frame(h);
        TextLayout l = text_block_layouter(h.style, std::get<EditorBlock::Text>(h.editor.blocks[0].kind).text, h.width);
        // The typed "x" moved the caret one character on from the requested place, and the layout
        // above is made from the edited text. In typewriter mode the row's middle should lie at
        // 200, half of the 400 high view.
        const std::size_t row = row_of(l, TextCursor{at + 1, false});
        const float caret_mid = l.rows[row].y + 0.5f * l.rows[row].height;
        const float caret_in_view = caret_mid - h.scroll_y;
        ASSERT_TRUE(h.note.dirty);
        if (typewriter)
            EXPECT_NEAR(caret_in_view, 200.0f, 2.0f);
        else
            EXPECT_GT(caret_in_view, 300.0f);  // only kept in view, at the bottom
    }
}

namespace {

// A note with a block of each kind, no two text blocks beside each other: the
// blocks are code, list, table, code, image, code, text.
constexpr const char* kMixed =
    "```python\nprint(1)\n```\n- eins\n- zwei\n| a | b |\n| - | - |\n| 1 | 2 |\n```js\nx\n```\n"
    "![Bild](fehlt.png)\n```sh\ny\n```\nEnde";

// Where the blocks lie: a press outside the window, which nothing takes.
const std::vector<ColumnSpan>& spans_of(Headless& ui, EditorHarness& h) {
    // Returns a reference to the harness's own spans, which later presses overwrite; callers that
    // go on clicking and still need the old positions keep a copy.
    ui.frame(h);
    ui.input().mouse_move(-50, -50);
    ui.input().mouse_button(0, true);
    ui.input().mouse_button(0, false);
    ui.frames_until_idle(h);
    return h.spans;
}

// The y halfway between block `above` and the next one; `above` must not be the last index.
float gap(const std::vector<ColumnSpan>& s, std::size_t above) {
    return 0.5f * (s[above].rect.Max.y + s[above + 1].rect.Min.y);
}

// A click held like a person's, or pressed and released at once with the
// typing queued right behind it.
void click_and_type(Headless& ui, EditorHarness& h, ImVec2 at, bool instant, const std::u32string& text) {
    if (instant) {
        // No frame runs between these events and the typing below, so the characters are already
        // waiting when the editor handles the press.
        ui.input().mouse_move(at.x, at.y);
        ui.input().mouse_button(0, true);
        ui.input().mouse_button(0, false);
    } else {
        ui.click(h, at.x, at.y);
    }
    ui.type(text);
    ui.frames_until_idle(h);
    ui.frame(h);
}

}  // namespace

TEST(BlockEditor, AClickAnywhereInTheColumnPutsTheCaretWhereTheTypingLands) {
    using Spans = std::vector<ColumnSpan>;
    // The expected note is kMixed with `insert` added right after the first occurrence of `after`.
    // Where a text block borders the gap, the caret goes into it and "@" suffices; between two
    // blocks that are not text a new paragraph opens, hence "@\n".
    struct Case {
        const char* where;
        std::function<ImVec2(const Spans&, const EditorHarness&)> at;
        const char* after;   // the text the typing follows ("": the start)
        const char* insert;  // what is added there, "@" for the typed text
    };
    const float left = kPad + 2;
    const std::vector<Case> cases = {
        {"above the first block", [&](const Spans& s, auto&) { return ImVec2(left, s[0].rect.Min.y - 4); }, "", "@\n"},
        {"code, then the list", [&](const Spans& s, auto&) { return ImVec2(left, gap(s, 0)); }, "print(1)\n```\n", "@"},
        {"the list, then the table", [&](const Spans& s, auto&) { return ImVec2(kPad + 598, gap(s, 1)); }, "- zwei", "@"},
        {"the table, then code", [&](const Spans& s, auto&) { return ImVec2(left, gap(s, 2)); }, "| 1 | 2 |\n", "@\n"},
        {"code, then the image", [&](const Spans& s, auto&) { return ImVec2(left, gap(s, 3)); }, "x\n```\n", "@\n"},
        {"the image, then code", [&](const Spans& s, auto&) { return ImVec2(left, gap(s, 4)); }, "fehlt.png)\n", "@\n"},
        {"on the image", [&](const Spans& s, auto&) { return s[4].rect.GetCenter(); }, "fehlt.png)\n", "@\n"},
        {"in the code's gutter", [&](const Spans& s, auto&) { return ImVec2(left, s[3].rect.Max.y - 8); }, "```js\n", "@"},
        {"in a cell's margin", [&](const Spans& s, auto&) { return ImVec2(left, s[2].rect.Max.y - 2); }, "| 1", "@"},
        {"below the note", [&](const Spans&, const EditorHarness& h) { return ImVec2(left, h.below.y + 200); }, "Ende", "@"},
        {"beside the list, right of the column",
         [&](const Spans& s, auto&) { return ImVec2(1000, s[1].rect.Max.y - 4); }, "- zwei", "@"},
    };
    // Typed fast: the characters are queued right behind the click.
    const std::string word = "Schnell getippt, ohne Pause: kein Zeichen geht verloren.";
    const std::u32string typed = u32_from_utf8(word);
    for (const Case& c : cases) {
        std::string expected = kMixed;
        std::string insert = c.insert;
        insert.replace(insert.find('@'), 1, word);
        // An empty `after` is found at 0 with length 0, so the text goes to the very start. For "|
        // 1 | 2 |\n" the word and its line break land between the table and "```js".
        expected.insert(expected.find(c.after) + std::string_view(c.after).size(), insert);
        for (bool instant : {false, true}) {
            SCOPED_TRACE(std::string(c.where) + (instant ? ", instant click" : ", held click"));
            Headless ui;
            EditorHarness h(kMixed);
            const Spans spans = spans_of(ui, h);
            ASSERT_EQ(spans.size(), 7u);
            click_and_type(ui, h, c.at(spans, h), instant, typed);
            EXPECT_EQ(h.note.body, expected);
        }
    }
}

TEST(BlockEditor, APressOnACodeBlocksMarginGoesToTheNearestLineAndColumn) {
    const std::string body = "```js\neins\nzweite Zeile\ndrei\n```\nEnde";
    // Where the code's rows lie: found once, the same in every run.
    const float code_font = std::round(0.86f * MarkdownStyle{}.font_size);
    const float row = std::round(code_font * 1.55f);
    ImRect frame;
    float text_top = 0, text_left = 0, glyph = 0;
    {
        Headless ui;
        EditorHarness h(body);
        frame = spans_of(ui, h).at(0).rect;
        const ImGuiID code = code_text_field_id(h.editor.editor_generation, 0);
        // Moves the pointer down one unit at a time until the code's text field is hovered, which
        // gives the top of its text; the next loop finds the left edge the same way. Each step
        // needs a frame, because hovering is worked out while drawing. A value still 0 means not
        // found and fails the assertions below.
        for (float y = frame.Min.y; y < frame.Max.y && !text_top; y += 1) {
            ui.move_mouse(frame.GetCenter().x, y);
            ui.frame(h);
            if (GImGui->HoveredId == code) text_top = y;
        }
        for (float x = frame.Min.x; x < frame.Max.x && !text_left; x += 1) {
            ui.move_mouse(x, text_top + 4);
            ui.frame(h);
            if (GImGui->HoveredId == code) text_left = x;
        }
        glyph = font_for(FontFamily::Monospace, code_font)->CalcTextSizeA(code_font, FLT_MAX, 0, "0").x;
    }
    ASSERT_GT(text_top, frame.Min.y);
    ASSERT_GT(text_left, frame.Min.x);
    const auto row_y = [&](int r) { return text_top + (static_cast<float>(r) + 0.5f) * row; };
    // Columns are multiples of one glyph's width, which holds because the font is monospaced. A
    // press at 2.4 is nearest to boundary 2, so typing follows "ei"; 1.4 gives boundary 1, after
    // the "d" of "drei"; 20 lies past the end of "eins" and falls back to its end.
    const auto column_x = [&](float c) { return text_left + c * glyph; };
    struct Case {
        const char* where;
        ImVec2 at;
        const char* after;  // the text the typing follows
    };
    const Case cases[] = {
        {"in the gutter beside the second line", {frame.Min.x + 4, row_y(1)}, "```js\neins\n"},
        {"in the right margin beside the second line", {frame.Max.x - 4, row_y(1)}, "zweite Zeile"},
        {"above the first line, over its third character", {column_x(2.4f), frame.Min.y + 2}, "```js\nei"},
        {"in the header row, right of the first line", {column_x(20), text_top - 12}, "eins"},
        {"below the last line, over its second character", {column_x(1.4f), frame.Max.y - 3}, "\nd"},
        {"below the last line, left of it", {frame.Min.x + 4, frame.Max.y - 3}, "Zeile\n"},
    };
    for (const Case& c : cases) {
        std::string expected = body;
        expected.insert(expected.find(c.after) + std::string_view(c.after).size(), "@");
        for (bool instant : {false, true}) {
            SCOPED_TRACE(std::string(c.where) + (instant ? ", instant click" : ", held click"));
            Headless ui;
            EditorHarness h(body);
            // Called for its frames alone: the block has been drawn and the pointer is outside the
            // window before the press under test.
            spans_of(ui, h);
            click_and_type(ui, h, c.at, instant, U"@");
            EXPECT_EQ(h.note.body, expected);
        }
    }
}

TEST(BlockEditor, ANewParagraphLeftEmptyGoesAndLeavesTheNoteAsItWas) {
    Headless ui;
    EditorHarness h(kMixed);
    // A copy, because the later calls of spans_of() replace the harness's spans while these
    // original positions are still needed.
    const std::vector<ColumnSpan> spans = spans_of(ui, h);
    ASSERT_EQ(spans.size(), 7u);
    const float code_top = spans[3].rect.Min.y;
    // Between the table and the code: a paragraph opens there, with the caret.
    ui.click(h, kPad + 2, gap(spans, 2));
    ui.frame(h);
    EXPECT_EQ(h.editor.new_paragraph, 3u);
    EXPECT_NE(focused_text_field(), 0u);
    EXPECT_GT(spans_of(ui, h).at(3).rect.Min.y, code_top + 10);  // the code moved down a row
    // A click into the list: the empty paragraph goes, and the note is untouched.
    ui.click(h, kPad + 2, gap(spans, 2));
    ui.frame(h);
    ASSERT_EQ(h.editor.new_paragraph, 3u);
    ui.click(h, kPad + 2, spans[1].rect.Min.y + 4);
    ui.frame(h);
    EXPECT_FALSE(h.editor.new_paragraph);
    EXPECT_EQ(h.editor.focused_block, 1u);
    EXPECT_EQ(h.note.body, kMixed);
    EXPECT_FALSE(h.note.dirty);
    // Opening and dropping the paragraph never reached the sync callback, so the note was not even
    // rewritten with equal text.
    EXPECT_EQ(h.syncs, 0);
    EXPECT_EQ(spans_of(ui, h).at(3).rect.Min.y, code_top);
}

TEST(BlockEditor, TypingAfterAButtonInTheColumnGoesWhereThePressWas) {
    Headless ui;
    EditorHarness h("```js\nx\n```\nEnde");
    const std::vector<ColumnSpan> spans = spans_of(ui, h);
    ASSERT_EQ(spans.size(), 2u);
    // "Löschen" is the rightmost label of the code's header row, "Kopieren" the next.
    const float y = spans[0].rect.Min.y + 12;
    std::vector<ImGuiID> seen;
    float copy_x = 0;
    // Sweeps from the right end of the header row to the left and collects each hovered item once,
    // skipping the gaps where nothing is hovered. The second one seen is "Kopieren", and the sweep
    // stops at the first x that touches it.
    for (float x = spans[0].rect.Max.x - 12; x > spans[0].rect.Min.x && !copy_x; x -= 2) {
        ui.move_mouse(x, y);
        ui.frame(h);
        const ImGuiID id = GImGui->HoveredId;
        if (id != 0 && std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
        if (seen.size() == 2) copy_x = x;
    }
    ASSERT_GT(copy_x, 0.0f);
    ui.click(h, copy_x, y);
    ui.frame(h);
    EXPECT_EQ(focused_text_field(), 0u);  // the button took the press
    ui.type(U"abc");
    ui.frames_until_idle(h);
    EXPECT_EQ(h.note.body, "```js\nxabc\n```\nEnde");  // the line nearest the press, beside its end
}

TEST(BlockEditor, APressOnADiagramPutsTheCaretBelowItAndADoubleClickOpensItsCode) {
    const std::string body = "```mermaid\ngraph TD\nA-->B\n```\n```sh\ny\n```\nEnde";
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "double click" : "single click");
        Headless ui;
        EditorHarness h(body);
        h.style.hide_markdown = true;
        // Hands in a finished picture for block 0, 300 by 150, so that together with the clean
        // view the block is shown as a picture instead of code.
        h.code_view.diagrams[0] = DiagramPicture{ImTextureID{1}, 300.0f, 150.0f};
        const std::vector<ColumnSpan> spans = spans_of(ui, h);
        ASSERT_EQ(spans.size(), 3u);
        ASSERT_EQ(spans[0].kind, ColumnSpan::Kind::Picture);
        const ImVec2 at = spans[0].rect.GetCenter();
        ui.click(h, at.x, at.y);
        // A second click on the same spot makes the double click, which opens the code of block 0
        // and must not leave a new paragraph behind.
        if (twice) ui.click(h, at.x, at.y);
        ui.frame(h);
        if (twice) {
            EXPECT_EQ(h.editor.mermaid_edit, 0u);
            EXPECT_FALSE(h.editor.new_paragraph);
            continue;
        }
        EXPECT_FALSE(h.editor.mermaid_edit);
        ui.type(U"Darunter");
        ui.frames_until_idle(h);
        EXPECT_EQ(h.note.body, "```mermaid\ngraph TD\nA-->B\n```\nDarunter\n```sh\ny\n```\nEnde");
    }
}

namespace {
// The column's pieces over explicit inputs.
struct ColumnHarness final : FrameHandler {
    std::vector<Action> actions;
    bool trashed = false;
    bool info_visible = true;
    std::vector<InfoRow> rows{{"Wörter", "3"}};
    ImGuiID restore_id = 0, delete_id = 0;
    void update(FrameIO&) override {
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImGui::GetIO().DisplaySize);
        ImGui::Begin("central", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        if (trashed) {
            // The ids are worked out in the same window and at the same level of the id stack as
            // the banner's buttons, so they can be compared with the hovered id later.
            restore_id = ImGui::GetID("Wiederherstellen");
            delete_id = ImGui::GetID("Endgültig löschen");
            trash_banner(600, "/v/.trash/a.md", actions, {});
        } else {
            empty_editor(ImGui::GetIO().DisplaySize.y, actions, {});
        }
        // The panel clears the flag when it is closed, and from the next frame on it is no longer
        // drawn. The rectangle matches the 1000 by 800 display the tests use.
        if (info_visible) info_panel(ImRect(0, 0, 1000, 800), rows, info_visible, {});
        ImGui::End();
    }
    void on_exit() override {}
};

// Sweeps the pointer along row y until the item `id` is hovered, then clicks it.
bool click_item(Headless& ui, ColumnHarness& h, ImGuiID id, float y, float x_to = 800) {
    // Steps of 6 are finer than a button is wide. Returns false when the item is never hovered,
    // for instance because y misses its row.
    for (float x = 2; x < x_to; x += 6) {
        ui.move_mouse(x, y);
        ui.frame(h);
        if (ImGui::GetCurrentContext()->HoveredId == id) {
            ui.click(h, x, y);
            return true;
        }
    }
    return false;
}
}  // namespace

TEST(EditorColumn, EmptyEditorQueuesANewNote) {
    Headless ui(1000, 800);
    ColumnHarness h;
    h.info_visible = false;
    ui.frame(h);
    // The button sits below 35 % of the height, the label and 8 points.
    bool clicked = false;
    // Starts at 288 and tries every 4 points down to 360 at the middle of the width. The loop ends
    // with the first click that queues something, so exactly one action is expected.
    for (float y = 0.35f * 800 + 8; y < 0.35f * 800 + 80 && !clicked; y += 4) {
        ui.click(h, 500, y);
        clicked = !h.actions.empty();
    }
    ASSERT_EQ(h.actions.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<action::NewNote>(h.actions[0]));
}

TEST(EditorColumn, TrashBannerQueuesRestoreAndDelete) {
    Headless ui(1000, 800);
    ColumnHarness h;
    h.trashed = true;
    h.info_visible = false;
    ui.frame(h);
    const float y = kPad + 10 + 10;
    ASSERT_TRUE(click_item(ui, h, h.restore_id, y));
    // The harness only collects actions and carries none out, so the banner is still there after
    // the restore click and the second button can be pressed in the same run.
    ASSERT_TRUE(click_item(ui, h, h.delete_id, y));
    ASSERT_EQ(h.actions.size(), 2u);
    ASSERT_TRUE(std::holds_alternative<action::RestoreNote>(h.actions[0]));
    EXPECT_EQ(std::get<action::RestoreNote>(h.actions[0]).path, "/v/.trash/a.md");
    ASSERT_TRUE(std::holds_alternative<action::DeleteNotePermanently>(h.actions[1]));
}

TEST(EditorColumn, InfoPanelCloses) {
    Headless ui(1000, 800);
    ColumnHarness h;
    h.trashed = true;
    ui.frame(h);
    ui.frame(h);
    ImGuiWindow* w = ImGui::FindWindowByName("info_panel");
    ASSERT_NE(w, nullptr);
    EXPECT_FLOAT_EQ(w->Pos.x, 1000 - 296);
    EXPECT_FLOAT_EQ(w->Pos.y, 46);
    EXPECT_FLOAT_EQ(w->Size.x, 256 + 28);
    // "×" at the right end of the header row.
    ui.click(h, 1000 - 296 + 14 + 256 - 8, 46 + 14 + 8);
    EXPECT_FALSE(h.info_visible);
    ui.frame(h);
    EXPECT_TRUE(h.actions.empty());
}
