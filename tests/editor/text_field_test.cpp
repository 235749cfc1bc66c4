// The text field driven by synthetic input in a headless Dear ImGui context.
#include <gtest/gtest.h>

#include "editor/text_block_layouter.hpp"
#include "editor/text_field.hpp"
#include "imgui_harness.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

using test::FieldUnderTest;
using test::ImGuiHarness;
using test::kCtrl;
using test::kShift;

// One field shown in each frame of a headless context. SetUp runs a first frame so that the field
// has been laid out before a test asks for points in it.
struct FieldTest : ::testing::Test {
    ImGuiHarness h;
    FieldUnderTest f;
    void SetUp() override {
        h.set_ui([this] { f.show(); });
        h.frame();
    }
    // Focus is a request that the field answers when it is next shown, so a frame has to run
    // before keys can reach it.
    void focus_at(std::size_t index) {
        set_text_field_cursor(f.id, CursorRange::collapsed(index));
        request_text_field_focus(f.id);
        h.frame();
        f.take();
    }
};

TEST_F(FieldTest, TypedTextComesBackByteForByte) {
    focus_at(0);
    h.type("Grüße ");
    h.type_u32(U'\U0001F43E');
    EXPECT_EQ(f.text, "Grüße 🐾");
    // EF BF BD is U+FFFD, the replacement character, which would appear if the emoji, a code point
    // beyond 16 bits, were cut short on its way in.
    EXPECT_EQ(f.text.find("\xEF\xBF\xBD"), std::string::npos);
    EXPECT_TRUE(is_valid_utf8(f.text));
    // Six characters of "Grüße " and one emoji make 7, where the bytes number 12 and the UTF-16
    // units 8.
    EXPECT_EQ(f.cursor(), CursorRange::collapsed(7));  // character indices, not bytes or UTF-16 units
    EXPECT_TRUE(f.changed);
    // Typing in the middle after moving back over the emoji.
    h.key(ImGuiKey_LeftArrow);
    h.type("x");
    EXPECT_EQ(f.text, "Grüße x🐾");
}

TEST_F(FieldTest, ControlCharactersAndCommandChordsTypeNothing) {
    focus_at(0);
    h.type_u32(0x01);
    h.type_u32(0x7F);
    EXPECT_EQ(f.text, "");
    // Strg+B is the app's shortcut: the character that arrives with it is not typed.
    h.type("b", kCtrl);
    EXPECT_EQ(f.text, "");
    // Windows reports AltGr as Ctrl plus Alt, so refusing all Ctrl chords would make "@"
    // impossible to type on a German keyboard.
    h.type("@", kCtrl | test::kAlt);  // AltGr chords do type
    EXPECT_EQ(f.text, "@");
}

TEST_F(FieldTest, CursorMovesByCodePointOverEmojiAndCombiningMarks) {
    f.text = "a🐾e\u0301b";  // a, paw, e, combining acute, b
    h.frame();
    focus_at(0);
    // The combining acute has a cursor stop of its own, so five code points take five steps
    // although four symbols are seen.
    for (std::size_t i = 1; i <= 5; ++i) {
        h.key(ImGuiKey_RightArrow);
        EXPECT_EQ(f.cursor().primary.index, i);
    }
    h.key(ImGuiKey_RightArrow);  // stays at the end
    EXPECT_EQ(f.cursor().primary.index, 5u);
    h.keys(ImGuiKey_LeftArrow, 3);  // before the "e"
    EXPECT_EQ(f.cursor().primary.index, 2u);
    h.key(ImGuiKey_Backspace);      // removes the whole emoji
    EXPECT_EQ(f.text, "ae\u0301b");
    h.key(ImGuiKey_Delete);         // removes "e", the combining mark stays valid text
    EXPECT_EQ(f.text, "a\u0301b");
    EXPECT_TRUE(is_valid_utf8(f.text));
}

TEST_F(FieldTest, IllFormedBytesAreKeptUntilEdited) {
    // The literal is split because a hex escape takes in all hex digits that follow it, and "b" is
    // one.
    f.text = "a\xFF" "b";
    h.frame();
    focus_at(0);
    // Five presses on three positions stop at the end. Showing the field and moving in it must not
    // rewrite the text; the Backspace below removes just the stray byte.
    h.keys(ImGuiKey_RightArrow, 5);
    EXPECT_EQ(f.cursor().primary.index, 3u);  // the stray byte is one position
    EXPECT_EQ(f.text, "a\xFF" "b");
    EXPECT_FALSE(f.changed);
    h.key(ImGuiKey_LeftArrow);
    h.key(ImGuiKey_Backspace);
    EXPECT_EQ(f.text, "ab");
}

TEST_F(FieldTest, ShiftArrowsSelectAndClipboardCopiesCutsPastes) {
    f.text = "Hallo Welt";
    h.frame();
    focus_at(0);
    h.keys(ImGuiKey_RightArrow, 5, kShift);
    // Primary is the end that moves, secondary the anchor that stays where the selection began.
    EXPECT_EQ(f.cursor().primary.index, 5u);
    EXPECT_EQ(f.cursor().secondary.index, 0u);
    h.key(ImGuiKey_C, kCtrl);
    EXPECT_EQ(h.clipboard, "Hallo");
    h.key(ImGuiKey_End);
    h.key(ImGuiKey_V, kCtrl);
    EXPECT_EQ(f.text, "Hallo WeltHallo");
    h.key(ImGuiKey_LeftArrow, kCtrl | kShift);  // selects the last word
    h.key(ImGuiKey_X, kCtrl);
    EXPECT_EQ(f.text, "Hallo ");
    EXPECT_EQ(h.clipboard, "WeltHallo");
    h.clipboard = "a\r\nb";
    h.key(ImGuiKey_A, kCtrl);
    h.key(ImGuiKey_V, kCtrl);
    // The pasted CRLF becomes a single newline, which is why the cursor ends at 3 and not at 4.
    EXPECT_EQ(f.text, "a\nb");
    EXPECT_EQ(f.cursor(), CursorRange::collapsed(3));
}

TEST_F(FieldTest, WordMovesAndDeletesWithStrg) {
    f.text = "eins zwei, drei";
    h.frame();
    focus_at(0);
    h.key(ImGuiKey_RightArrow, kCtrl);
    // Moving right stops at word ends: 4 after "eins", then 9 after "zwei" and before its comma.
    EXPECT_EQ(f.cursor().primary.index, 4u);
    h.key(ImGuiKey_RightArrow, kCtrl);
    EXPECT_EQ(f.cursor().primary.index, 9u);
    h.key(ImGuiKey_End, kCtrl);
    h.key(ImGuiKey_Backspace, kCtrl);
    EXPECT_EQ(f.text, "eins zwei, ");
    h.key(ImGuiKey_Home, kCtrl);
    h.key(ImGuiKey_Delete, kCtrl);
    EXPECT_EQ(f.text, " zwei, ");
}

TEST_F(FieldTest, MouseDragSelectsAndShiftClickExtends) {
    f.text = "Hallo schöne Welt";
    h.frame();
    h.drag(f.point_at(0), f.point_at(5));
    EXPECT_TRUE(f.gained);
    EXPECT_EQ(f.cursor().secondary.index, 0u);
    EXPECT_EQ(f.cursor().primary.index, 5u);
    // A click with Shift moves the primary end to 12 and keeps the anchor that the drag set at 0.
    h.click(f.point_at(12), kShift);
    EXPECT_EQ(f.cursor().secondary.index, 0u);
    EXPECT_EQ(f.cursor().primary.index, 12u);
    h.click(f.point_at(3));
    EXPECT_EQ(f.cursor(), CursorRange::collapsed(3));
    EXPECT_EQ(f.click_count, 1);
}

TEST_F(FieldTest, DoubleClickSelectsWordTripleClickLine) {
    f.text = "erste Zeile\nzweite Zeile";
    h.frame();
    // The first line has 11 characters and a newline, so the second begins at 12: "zweite" covers
    // 12 to 18 and the line ends at 24.
    ImVec2 p = f.point_at(14);  // inside "zweite"
    f.take();
    h.multi_click(p, 2);
    EXPECT_EQ(f.click_count, 2);
    EXPECT_EQ(f.cursor().start(), 12u);
    EXPECT_EQ(f.cursor().end(), 18u);
    h.frames(30);  // past the double-click time
    f.take();
    h.multi_click(p, 3);
    EXPECT_EQ(f.click_count, 3);
    EXPECT_EQ(f.cursor().start(), 12u);
    EXPECT_EQ(f.cursor().end(), 24u);
}

TEST_F(FieldTest, UndoRedoWithTypingCoalescedAndOutsideChanges) {
    focus_at(0);
    h.type("a");
    h.type("b");
    h.type("c");
    h.key(ImGuiKey_LeftArrow);  // a move ends the typing step
    h.type("X");
    EXPECT_EQ(f.text, "abXc");
    // Letters typed in a row form one undo step, so the first undo takes back "X" and the second
    // all of "abc".
    h.key(ImGuiKey_Z, kCtrl);
    EXPECT_EQ(f.text, "abc");
    h.key(ImGuiKey_Z, kCtrl);
    EXPECT_EQ(f.text, "");
    h.key(ImGuiKey_Y, kCtrl);
    EXPECT_EQ(f.text, "abc");
    h.key(ImGuiKey_Z, kCtrl | kShift);
    EXPECT_EQ(f.text, "abXc");
    EXPECT_EQ(f.cursor(), CursorRange::collapsed(3));

    // A change from outside (a format operation) is an undo point of its own.
    f.text = "**abXc**";
    // The field notices the new text when it is shown, so a frame runs before "!" is typed. The
    // first undo then takes back "!", the second the outside change.
    h.frame();
    h.type("!");
    h.key(ImGuiKey_Z, kCtrl);
    EXPECT_EQ(f.text, "**abXc**");
    h.key(ImGuiKey_Z, kCtrl);
    EXPECT_EQ(f.text, "abXc");

    // Dropped histories never write old text back.
    clear_text_field_histories();
    h.key(ImGuiKey_Z, kCtrl);
    EXPECT_EQ(f.text, "abXc");
}

TEST_F(FieldTest, EscapeGivesFocusUpAndKeepsTheText) {
    focus_at(0);
    h.type("Notiz");
    h.key(ImGuiKey_Escape);
    EXPECT_EQ(f.text, "Notiz");
    EXPECT_TRUE(f.escape);
    EXPECT_TRUE(f.lost);
    EXPECT_EQ(focused_text_field(), 0u);
    h.type("x");
    EXPECT_EQ(f.text, "Notiz");
    EXPECT_EQ(f.cursor(), CursorRange::collapsed(5));  // kept while unfocused
}

TEST_F(FieldTest, EnterAndTabByFieldKind) {
    focus_at(0);
    h.type("a");
    h.key(ImGuiKey_Enter);
    h.key(ImGuiKey_KeypadEnter, kShift);
    EXPECT_EQ(f.text, "a\n\n");
    EXPECT_TRUE(f.enter);
    h.key(ImGuiKey_Tab);  // gives focus up when the field does not take tabs
    EXPECT_TRUE(f.lost);
    EXPECT_EQ(f.text, "a\n\n");

    f.options.tab_inserts = true;
    focus_at(3);
    h.key(ImGuiKey_Tab);
    EXPECT_EQ(f.text, "a\n\n\t");
    EXPECT_NE(focused_text_field(), 0u);

    f.options.multiline = false;
    f.text = "eins";
    h.frame();
    focus_at(4);
    f.take();
    // In a single-line field Enter leaves the text alone, is reported through the enter flag and
    // gives up the focus.
    h.key(ImGuiKey_Enter);
    EXPECT_EQ(f.text, "eins");
    EXPECT_TRUE(f.enter);
    EXPECT_TRUE(f.lost);
}

TEST_F(FieldTest, ArrowsUpDownKeepTheColumnAndHomeEndFollowRows) {
    // Rows begin at 0, 7 and 10. From column 5 Down lands at the end of the short row, 9, but the
    // wanted column is remembered, so the next Down gives 10 + 5 = 15.
    f.text = "abcdef\nab\nabcdef";
    h.frame();
    focus_at(5);
    h.key(ImGuiKey_DownArrow);
    EXPECT_EQ(f.cursor().primary.index, 9u);   // end of the short row
    h.key(ImGuiKey_DownArrow);
    EXPECT_EQ(f.cursor().primary.index, 15u);  // back in column 5
    h.key(ImGuiKey_DownArrow);
    EXPECT_EQ(f.cursor().primary.index, 16u);  // last row: to the end
    // The column is now 6, so Up is again cut to the end of "ab" at 9; Shift leaves the anchor at
    // 16.
    h.key(ImGuiKey_UpArrow, kShift);
    EXPECT_EQ(f.cursor().primary.index, 9u);
    EXPECT_EQ(f.cursor().secondary.index, 16u);
    h.key(ImGuiKey_Home);
    EXPECT_EQ(f.cursor(), CursorRange::collapsed(7));
    h.key(ImGuiKey_End);
    EXPECT_EQ(f.cursor(), CursorRange::collapsed(9));
    h.key(ImGuiKey_PageUp);
    EXPECT_EQ(f.cursor().primary.index, 0u);
    h.key(ImGuiKey_PageDown);
    EXPECT_EQ(f.cursor().primary.index, 16u);
}

TEST_F(FieldTest, EndOnASoftWrappedRowStaysOnThatRow) {
    // 42 pixels for text and 8 for padding break the text after its spaces into "aaaa ", "bbbb "
    // and "cccc".
    f.options.width = 7.0f * 6 + 8.0f;  // six glyphs of the default font plus the padding
    f.text = "aaaa bbbb cccc";
    h.frame();
    ASSERT_EQ(f.last.layout->rows.size(), 3u);
    focus_at(0);
    h.key(ImGuiKey_End);
    EXPECT_EQ(f.cursor().primary.index, 5u);
    // Index 5 is both the end of the first row and the start of the second; prefer_prev_row tells
    // the two apart and keeps the caret on the first.
    EXPECT_TRUE(f.cursor().primary.prefer_prev_row);
    ASSERT_TRUE(f.last.caret.has_value());
    EXPECT_LT(f.last.caret->Min.y, f.point_at(6).y - 5.0f);  // drawn on the first row, not the second
    h.key(ImGuiKey_DownArrow);
    EXPECT_EQ(f.cursor().primary.index, 10u);
}

// Two fields whose ids differ in the last part alone, shown in a fixed order, for tests in which
// the focus passes between them or goes away.
struct TwoFieldTest : ::testing::Test {
    ImGuiHarness h;
    FieldUnderTest a, b;
    void SetUp() override {
        a.id = text_field_id("blk", 7, 0);
        b.id = text_field_id("blk", 7, 1);
        a.text = "erster Block";
        b.text = "zweiter";
        h.set_ui([this] {
            a.show();
            b.show();
        });
        h.frame();
    }
};

TEST_F(TwoFieldTest, StateOfAFieldThatLostFocusStaysReadable) {
    EXPECT_FALSE(text_field_cursor(a.id).has_value());  // no stored state is not "at 0"
    h.click(a.point_at(6));
    EXPECT_EQ(focused_text_field(), a.id);
    // Six steps left from 6 select 0 to 6. That range has to survive the click into b, which takes
    // the focus.
    h.keys(ImGuiKey_LeftArrow, 6, kShift);
    h.click(b.point_at(3));
    EXPECT_EQ(focused_text_field(), b.id);
    EXPECT_TRUE(a.lost);
    ASSERT_TRUE(text_field_cursor(a.id).has_value());
    EXPECT_EQ(text_field_cursor(a.id)->start(), 0u);
    EXPECT_EQ(text_field_cursor(a.id)->end(), 6u);
    // Only one field is focused: typing goes into b alone.
    h.type("_");
    EXPECT_EQ(a.text, "erster Block");
    EXPECT_EQ(b.text, "zwe_iter");
}

TEST_F(TwoFieldTest, FocusRequestTakesEffectInTheSameFrame) {
    h.click(b.point_at(2));
    bool a_focused_in_request_frame = false;
    // This callback replaces itself with the plain one, so the request is made in a single frame.
    // The focus is noted between the two show calls to prove that a had it within that frame.
    h.set_ui([&] {
        set_text_field_cursor(a.id, CursorRange::collapsed(6));
        request_text_field_focus(a.id);
        a.show();
        a_focused_in_request_frame = a.last.focused;
        b.show();
        h.set_ui([this] {
            a.show();
            b.show();
        });
    });
    h.frame();
    EXPECT_TRUE(a_focused_in_request_frame);
    EXPECT_EQ(focused_text_field(), a.id);
    EXPECT_TRUE(b.lost);
    h.type("!");
    EXPECT_EQ(a.text, "erster! Block");
}

TEST_F(TwoFieldTest, AnUnansweredFocusRequestExpires) {
    // While a is not shown its request lapses; otherwise a field that appears later would pull the
    // focus to itself unexpectedly.
    h.set_ui([this] { b.show(); });
    request_text_field_focus(a.id);
    h.frames(3);
    h.set_ui([this] {
        a.show();
        b.show();
    });
    h.frame();
    EXPECT_EQ(focused_text_field(), 0u);
    EXPECT_FALSE(a.last.focused);
}

TEST_F(TwoFieldTest, FocusGoesWhenTheFieldIsNoLongerShown) {
    h.click(a.point_at(1));
    EXPECT_EQ(focused_text_field(), a.id);
    h.set_ui([this] { b.show(); });
    h.frames(2);
    EXPECT_EQ(focused_text_field(), 0u);
}

TEST(TextFieldIds, TuplesGiveDistinctIdsIndependentOfTheIdStack) {
    ImGuiHarness h;
    ImGuiID inside = 0;
    h.set_ui([&] {
        // The id computed under a pushed id has to equal the one computed outside, so code
        // anywhere in the UI can name the same field.
        ImGui::PushID("anything");
        inside = text_field_id("blk", 3, 1);
        ImGui::PopID();
    });
    h.frame();
    EXPECT_EQ(inside, text_field_id("blk", 3, 1));
    // The set varies the prefix and the numbers, puts a text in place of a number and swaps the
    // arguments of a sub id: (0, 1) and (1, 0) must differ. Nine ids give 36 pairs.
    const ImGuiID ids[] = {text_field_id("blk", 3, 1), text_field_id("blk", 4, 1), text_field_id("blk", 3, 2),
                           text_field_id("tbl", 3, 1), text_field_id("fmval", 3, "title"),
                           text_field_id("fmval", 3, "tags"), text_field_sub_id(text_field_id("code", 3, 1), "lang"),
                           text_field_sub_id(text_field_id("tbl", 3, 1), 0, 1),
                           text_field_sub_id(text_field_id("tbl", 3, 1), 1, 0)};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        for (std::size_t j = i + 1; j < std::size(ids); ++j) EXPECT_NE(ids[i], ids[j]) << i << " " << j;
}

TEST(TextFieldLayoutCache, LayouterRunsOnlyWhenTextWidthOrKeyChange) {
    ImGuiHarness h;
    FieldUnderTest f;
    int calls = 0;
    MarkdownStyle style;
    f.options.layouter = [&](std::string_view t, float w) {
        ++calls;
        return text_block_layouter(style, t, w);
    };
    // The key stands for what the layouter depends on besides text and width, here the style. A
    // changed style needs a new key, or the cached layout stays in use.
    f.options.layout_key = 42;
    f.text = "# Titel";
    h.set_ui([&] { f.show(); });
    h.frames(5);
    EXPECT_EQ(calls, 1);
    f.text = "# Titel 2";
    h.frame();
    EXPECT_EQ(calls, 2);
    f.options.layout_key = 43;
    h.frame();
    EXPECT_EQ(calls, 3);
}

TEST(TextFieldMarkdown, ClickOnHiddenMarksLandsAfterThem) {
    ImGuiHarness h;
    FieldUnderTest f;
    MarkdownStyle style;
    style.font_size = 13.0f;
    style.hide_markdown = true;
    use_markdown_layouter(f.options, style, f.text);
    f.text = "a **b** c";
    h.set_ui([&] { f.show(); });
    h.frame();
    const TextLayout& l = *f.last.layout;
    // The hidden "**" before "b" has no width: "a " then "b" sit side by side.
    float b_x = l.glyphs[4].x;
    EXPECT_NEAR(b_x, l.glyphs[2].x, 0.2f);
    // One pixel left of "b" the nearest spot is shared by positions 2, 3 and 4; the last of them
    // has to win.
    h.click(ImVec2(f.last.text_origin.x + b_x - 1.0f, f.point_at(0).y));
    EXPECT_EQ(f.cursor(), CursorRange::collapsed(4));  // after the hidden marks, before "b"
}

TEST(TextFieldHint, HintShowsOnlyWhileEmpty) {
    ImGuiHarness h;
    FieldUnderTest f;
    f.options.hint = "Überschrift oder Text…";
    h.set_ui([&] { f.show(); });
    h.frame();
    // The vertex count tells what was drawn: the hint has 22 characters and so needs more vertices
    // than a lone "x".
    int with_hint = ImGui::GetDrawData()->TotalVtxCount;
    f.text = "x";
    h.frame();
    int with_text = ImGui::GetDrawData()->TotalVtxCount;
    EXPECT_GT(with_hint, with_text);
    EXPECT_EQ(f.text, "x");
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

using test::FieldUnderTest;
using test::ImGuiHarness;

std::string numbered_lines(int n) {
    std::string t;
    for (int i = 0; i < n; ++i) t += "Zeile " + std::to_string(i) + "\n";
    return t;
}

TEST(TextFieldScrolling, DragBelowTheWindowScrollsIt) {
    ImGuiHarness h(ImVec2(400, 300));
    FieldUnderTest f;
    f.text = numbered_lines(100);
    float scroll = 0.0f;
    h.set_ui([&] {
        f.show();
        scroll = ImGui::GetScrollY();
    });
    h.frame();
    h.move_mouse(f.point_at(0));
    h.button(0, true);
    h.move_mouse(ImVec2(50, 340));  // below the window
    // The button is held while the mouse rests below the window, which gives the scrolling several
    // frames to run in.
    h.frames(9);
    h.button(0, false);
    EXPECT_GT(scroll, 0.0f);
    EXPECT_EQ(f.cursor().secondary.index, 0u);
    EXPECT_GT(f.cursor().primary.index, 0u);
}

TEST(TextFieldScrolling, CaretIsKeptInViewAndCentredInTypewriterMode) {
    ImGuiHarness h(ImVec2(400, 300));
    FieldUnderTest f;
    f.text = numbered_lines(100);
    float scroll = 0.0f;
    h.set_ui([&] {
        f.show();
        scroll = ImGui::GetScrollY();
    });
    h.frame();
    set_text_field_cursor(f.id, CursorRange::collapsed(char_count(f.text)));
    request_text_field_focus(f.id);
    // ImGui applies a scroll target when the window next begins, so a scroll to the caret shows up
    // a frame later.
    h.frames(3);
    ASSERT_TRUE(f.last.caret.has_value());
    EXPECT_GT(scroll, 0.0f);
    EXPECT_LE(f.last.caret->Max.y, 300.0f);  // the caret row is on screen
    EXPECT_GE(f.last.caret->Min.y, 0.0f);

    f.options.center_caret = true;
    h.key(ImGuiKey_Home, test::kCtrl);
    // Fifty rows down there is enough text above and below the caret to centre it; 150 is half the
    // window height.
    h.keys(ImGuiKey_DownArrow, 50);
    h.frames(2);
    ASSERT_TRUE(f.last.caret.has_value());
    float mid = (f.last.caret->Min.y + f.last.caret->Max.y) * 0.5f;
    EXPECT_NEAR(mid, 150.0f, 15.0f);
    EXPECT_TRUE(ImGui::GetIO().WantTextInput);  // the app's shortcuts can tell a field has focus
}

TEST(TextFieldScrolling, SingleLineFieldScrollsToTheCaret) {
    ImGuiHarness h;
    FieldUnderTest f;
    f.options.multiline = false;
    f.options.width = 100.0f;
    // Sixty glyphs need far more than 100 pixels, so the row has to scroll sideways while the rect
    // keeps its width and the text is not wrapped.
    f.text = std::string(60, 'a');
    h.set_ui([&] { f.show(); });
    h.frame();
    set_text_field_cursor(f.id, CursorRange::collapsed(0));
    request_text_field_focus(f.id);
    h.frame();
    h.key(ImGuiKey_End);
    ASSERT_TRUE(f.last.caret.has_value());
    EXPECT_LE(f.last.caret->Max.x, f.last.rect.Max.x);
    EXPECT_GE(f.last.caret->Min.x, f.last.rect.Min.x);
    EXPECT_FLOAT_EQ(f.last.rect.GetWidth(), 100.0f);
    EXPECT_EQ(f.last.layout->rows.size(), 1u);
    h.type("b");
    EXPECT_EQ(f.text, std::string(60, 'a') + "b");
}

TEST(TextFieldSize, GrowsWithItsTextAndKeepsItsMinimumRows) {
    ImGuiHarness h;
    FieldUnderTest f;
    f.options.frame = false;
    f.options.min_rows = 2;
    h.set_ui([&] { f.show(); });
    h.frame();
    const float row = f.last.layout->rows.front().height;
    // With the frame off the height is an exact multiple of the row height: two rows for the empty
    // text, four for four lines.
    EXPECT_FLOAT_EQ(f.last.rect.GetHeight(), 2 * row);
    f.text = "1\n2\n3\n4";
    h.frames(2);
    EXPECT_FLOAT_EQ(f.last.rect.GetHeight(), 4 * row);
    f.options.wrap = false;
    f.text = std::string(300, 'x');
    h.frames(2);
    // 6 pixels per glyph is a deliberately low bound: glyphs 7 wide make about 2100 pixels against
    // the 1800 asked for.
    EXPECT_GT(f.last.rect.GetWidth(), 300 * 6.0f);  // no wrapping: as wide as the row
}

}  // namespace
}  // namespace qv
