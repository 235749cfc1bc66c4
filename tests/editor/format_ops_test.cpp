// The text edits of the format commands, each case written with the selection
// marked in the text: "⟦" where it starts, "⟧" where it ends ("‸" for a
// collapsed cursor).
#include <gtest/gtest.h>

#include <string>

#include "app/format_action.hpp"
#include "editor/model/blocks.hpp"
#include "editor/model/format_ops.hpp"
#include "store/text.hpp"

using namespace qv;

namespace {

// Checks the text edits by running them on strings that carry their own selection. `run` takes the
// marks out of a string with `parse`, lets `apply_format_op` change the text in place, and has
// `render` write the returned selection back in, so one comparison covers both the new text and
// the cursor. Selections are counted in characters while the strings are searched and cut in
// bytes, so the helpers convert in both directions. The tables of cases go through `check`; the
// remaining tests call the edit functions directly or split the result into blocks.
constexpr std::string_view kOpen = "⟦", kClose = "⟧", kCaret = "‸";

// `start` and `end` are character indices into `text`, which no longer holds any marks; equal
// values mean a collapsed cursor.
struct Marked {
    std::string text;
    std::size_t start = 0;
    std::size_t end = 0;
};

// A caret mark wins over a selection, and a string without marks puts the cursor at its end. An
// opening mark needs a closing one after it, since erasing at a failed search position throws.
Marked parse(std::string marked) {
    Marked m;
    std::size_t at = marked.find(kCaret);
    if (at != std::string::npos) {
        m.text = marked.erase(at, kCaret.size());
        // `at` still fits after the erase because it counts only the bytes before the mark. In
        // "😀‸😀" it is byte 4, which becomes character 1.
        m.start = m.end = char_index_of(m.text, at);
        return m;
    }
    std::size_t a = marked.find(kOpen);
    if (a == std::string::npos) {  // no cursor: the end of the text
        m.text = marked;
        m.start = m.end = char_count(marked);
        return m;
    }
    // The opening mark goes before the closing one is searched, so `b` is already an offset into
    // the unmarked text. Erasing the closing mark afterwards moves neither offset.
    marked.erase(a, kOpen.size());
    std::size_t b = marked.find(kClose);
    marked.erase(b, kClose.size());
    m.text = marked;
    m.start = char_index_of(marked, a);
    m.end = char_index_of(marked, b);
    return m;
}

std::string render(std::string text, FormatSelection sel) {
    if (sel.start == sel.end) {
        text.insert(byte_offset_of_char(text, sel.start), kCaret);
        return text;
    }
    // The end is marked first: an opening mark put in earlier would shift every later character by
    // one and leave `sel.end` one short.
    text.insert(byte_offset_of_char(text, sel.end), kClose);
    text.insert(byte_offset_of_char(text, sel.start), kOpen);
    return text;
}

// For bold on "a‸b", `parse` gives "ab" with 1 and 1, the edit makes it "a****b" with the cursor
// at 3, and `render` returns "a**‸**b".
std::string run(FormatOp op, const std::string& marked) {
    Marked m = parse(marked);
    FormatSelection sel = apply_format_op(op, m.text, m.start, m.end);
    return render(m.text, sel);
}

// The level is passed only by the heading cases; the others leave it at 0.
FormatOp op(FormatOp::Kind k, unsigned level = 0) { return FormatOp{k, level}; }

// `before` may leave out the mark to mean the end of the text, but `after` needs one, because
// `render` writes a mark even there.
struct Case {
    FormatOp op;
    const char* before;
    const char* after;
};

// A failed case does not stop the loop, so one run reports every wrong row together with its
// input.
void check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c)
        EXPECT_EQ(run(c->op, c->before), c->after) << "before: " << c->before;
}

using K = FormatOp::Kind;

}  // namespace

TEST(FormatOps, CharIndexOfCountsCodePointsAndStopsAtTheEnd) {
    const std::string text = "a😀b€";  // 1 + 4 + 1 + 3 bytes
    EXPECT_EQ(char_index_of(text, 0), 0u);
    EXPECT_EQ(char_index_of(text, 1), 1u);
    // Byte 5 lies behind "a" and the four bytes of the emoji, which makes two characters.
    EXPECT_EQ(char_index_of(text, 5), 2u);
    EXPECT_EQ(char_index_of(text, 6), 3u);
    EXPECT_EQ(char_index_of(text, 9), 4u);
    EXPECT_EQ(char_index_of(text, 1000), 4u);
    EXPECT_EQ(char_index_of("", 3), 0u);
}

TEST(FormatOps, ToggleWrapWrapsUnwrapsAndLimitsToTheText) {
    std::string t = "Hallo";
    // The selection comes before the text in the arguments. The result covers the content between
    // the marks: 5 plus the two characters of the prefix is 7.
    EXPECT_EQ(toggle_wrap(5, 5, t, "**", "**"), (FormatSelection{7, 7}));
    EXPECT_EQ(t, "Hallo****");

    t = "**fett**";
    EXPECT_EQ(toggle_wrap(0, 8, t, "**", "**"), (FormatSelection{0, 4}));
    EXPECT_EQ(t, "fett");

    // Indices past the end count as the end.
    t = "ab";
    EXPECT_EQ(toggle_wrap(1, 99, t, "==", "=="), (FormatSelection{3, 4}));
    EXPECT_EQ(t, "a==b==");
    t = "ab";
    EXPECT_EQ(toggle_wrap(50, 99, t, "~~", "~~"), (FormatSelection{4, 4}));
    EXPECT_EQ(t, "ab~~~~");

    // Marks overlapping in a too short selection are wrapped, not cut.
    t = "***";
    // Three characters cannot hold a prefix and a suffix of two each, so the text grows to 2 + 3 +
    // 2 stars and the old three stay selected from 2 to 5.
    EXPECT_EQ(toggle_wrap(0, 3, t, "**", "**"), (FormatSelection{2, 5}));
    EXPECT_EQ(t, "*******");
    // Exactly prefix and suffix: unwrapped to nothing.
    t = "x****y";
    EXPECT_EQ(toggle_wrap(1, 5, t, "**", "**"), (FormatSelection{1, 1}));
    EXPECT_EQ(t, "xy");
}

TEST(FormatOps, InlineMarks) {
    // Only marks inside the selection count for unwrapping: with the stars outside it, bold adds a
    // second pair. Italic looks for a single star at each end, so it takes one layer off "**x**"
    // and leaves "*x*".
    const Case cases[] = {
        {op(K::Bold), "Hallo", "Hallo**‸**"},
        {op(K::Bold), "⟦**fett**⟧", "⟦fett⟧"},
        {op(K::Bold), "**⟦fett⟧**", "****⟦fett⟧****"},
        {op(K::Bold), "ein ⟦Wort⟧ hier", "ein **⟦Wort⟧** hier"},
        {op(K::Italic), "⟦**x**⟧", "⟦*x*⟧"},
        {op(K::Italic), "⟦Wort⟧", "*⟦Wort⟧*"},
        {op(K::Highlight), "⟦gelb⟧", "==⟦gelb⟧=="},
        {op(K::Highlight), "⟦==gelb==⟧", "⟦gelb⟧"},
        {op(K::Strikethrough), "⟦weg⟧", "~~⟦weg⟧~~"},
        {op(K::Strikethrough), "⟦~~weg~~⟧", "⟦weg⟧"},
        {op(K::Bold), "a‸b", "a**‸**b"},
        // Emoji and umlauts count as one character each.
        {op(K::Bold), "😀 ⟦Grüße⟧ 😀", "😀 **⟦Grüße⟧** 😀"},
        {op(K::Italic), "⟦😀⟧", "*⟦😀⟧*"},
        // The selection may run across lines and marks.
        {op(K::Bold), "a⟦b *c\nd⟧e", "a**⟦b *c\nd⟧**e"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FormatOps, Code) {
    // A line break inside the selection decides between backticks and a fence. The fence gets a
    // break in front only when the selection starts in the middle of a line, as after "xy".
    const Case cases[] = {
        {op(K::Code), "ein ⟦wort⟧", "ein `⟦wort⟧`"},
        {op(K::Code), "⟦`x`⟧", "⟦x⟧"},
        // A selection of lines: fenced, the trailing breaks dropped, the caret after the fence.
        {op(K::Code), "xy⟦a\nb\n\n⟧", "xy\n```\na\nb\n```‸"},
        {op(K::Code), "⟦a\nb⟧\nc", "```\na\nb\n```‸\nc"},
        {op(K::Code), "x\n⟦a\nb⟧", "x\n```\na\nb\n```‸"},
        // Without a selection: an empty fence after the current line, the caret inside.
        {op(K::Code), "ab‸cd\nnext", "abcd\n```\n‸\n```\nnext"},
        {op(K::Code), "abc", "abc\n```\n‸\n```"},
        {op(K::Code), "", "\n```\n‸\n```"},
        {op(K::Code), "😀‸😀", "😀😀\n```\n‸\n```"},
    };
    check(std::begin(cases), std::end(cases));

    std::string t = "ab";
    // Called directly, the fence goes in exactly at the given position. Moving to the end of the
    // line first, as the cases above show, is not part of this function.
    insert_code_fence(t, 1);
    EXPECT_EQ(t, "a\n```\n\n```b");
}

TEST(FormatOps, HeadingLevels) {
    // The indentation and any list, task or heading prefix are removed before the new one is set.
    // Asking for the level the line already has removes it, and level 0 removes any level.
    const Case cases[] = {
        {op(K::Heading, 1), "Titel", "# Titel‸"},
        {op(K::Heading, 2), "  - Punkt", "## Punkt‸"},
        {op(K::Heading, 2), "## Titel", "Titel‸"},
        {op(K::Heading, 3), "## Titel", "### Titel‸"},
        {op(K::Heading, 0), "### Titel", "Titel‸"},
        {op(K::Heading, 0), "Titel", "Titel‸"},
        {op(K::Heading, 1), "###### tief", "# tief‸"},
        {op(K::Heading, 2), "- [x] fertig", "## fertig‸"},
        // Seven marks are no heading prefix; the line is kept as content.
        {op(K::Heading, 1), "####### x", "# ####### x‸"},
        // More than six levels would be no heading: six is the deepest.
        {op(K::Heading, 9), "x", "###### x‸"},
        // The line holding the selection start, the caret at its end.
        {op(K::Heading, 1), "eins\nz⟦wei\ndrei\nvi⟧er", "eins\n# zwei‸\ndrei\nvier"},
        {op(K::Heading, 1), "eins‸\nzwei", "# eins‸\nzwei"},
        {op(K::Heading, 1), "eins\n‸", "eins\n# ‸"},
        {op(K::Heading, 2), "😀\n😀 Grüße‸", "😀\n## 😀 Grüße‸"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FormatOps, LinePrefixesToggle) {
    // A line that already has the command's own prefix loses it; any other known prefix is
    // replaced. A task therefore does not count as a bullet, "* " is turned into "- ", and
    // "12.Schritt" is content because no space follows the dot.
    const Case cases[] = {
        {op(K::Task), "Einkauf", "- [ ] Einkauf‸"},
        {op(K::Task), "- Einkauf", "- [ ] Einkauf‸"},
        {op(K::Task), "- [ ] offen", "offen‸"},
        {op(K::Task), "- [x] erledigt", "erledigt‸"},
        {op(K::Task), "- [X] erledigt", "erledigt‸"},
        {op(K::BulletList), "Punkt", "- Punkt‸"},
        {op(K::BulletList), "- Punkt", "Punkt‸"},
        {op(K::BulletList), "* Stern", "- Stern‸"},
        {op(K::BulletList), "# Titel", "- Titel‸"},
        {op(K::NumberedList), "Schritt", "1. Schritt‸"},
        {op(K::NumberedList), "12. Schritt", "Schritt‸"},
        {op(K::NumberedList), "1. Schritt", "Schritt‸"},
        {op(K::NumberedList), "- Schritt", "1. Schritt‸"},
        {op(K::NumberedList), "12.Schritt", "1. 12.Schritt‸"},
        {op(K::Quote), "Zitat", "> Zitat‸"},
        {op(K::Quote), "> Zitat", "Zitat‸"},
        {op(K::Quote), "\t  > Zitat", "Zitat‸"},
        // Unicode white space is indentation too (a no-break space).
        {op(K::Quote), "\u00A0x", "> x‸"},
        // Only the first line of a selection over three lines changes.
        {op(K::BulletList), "⟦a\nb\nc⟧", "- a‸\nb\nc"},
        {op(K::Task), "vorher\n  ⟦- [x] a\n- b⟧", "vorher\na‸\n- b"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FormatOps, LinkTemplate) {
    const Case cases[] = {
        {op(K::Link), "", "[Link](⟦https://⟧)"},
        {op(K::Link), "Siehe ‸.", "Siehe [Link](⟦https://⟧)."},
        {op(K::Link), "⟦Quorvel⟧ ist", "[Quorvel](⟦https://⟧) ist"},
        {op(K::Link), "⟦Grüße 😀⟧", "[Grüße 😀](⟦https://⟧)"},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(FormatOps, BlocksInsertedAfterTheCurrentLine) {
    const std::string table = new_table_markdown();
    const std::string mermaid = mermaid_example_markdown();
    // The rule goes behind the line holding the selection start, and selected text is kept. The
    // empty line before "---" matters in Markdown, where dashes right under a text line would make
    // it a heading.
    const Case cases[] = {
        {op(K::HorizontalRule), "ab‸cd\nef", "abcd\n\n---\n‸\nef"},
        {op(K::HorizontalRule), "abcd", "abcd\n\n---\n‸"},
        {op(K::HorizontalRule), "", "\n\n---\n‸"},
        {op(K::HorizontalRule), "😀‸\n😀", "😀\n\n---\n‸\n😀"},
        {op(K::HorizontalRule), "a⟦b\nc⟧d", "ab\n\n---\n‸\ncd"},
    };
    check(std::begin(cases), std::end(cases));

    // Unlike the rule, a table or diagram leaves the caret where the selection started. The block
    // brings its own final break, so an empty line separates it from following text.
    EXPECT_EQ(run(op(K::Table), "ab‸cd\nef"), "ab‸cd\n" + table + "\n\nef");
    EXPECT_EQ(run(op(K::Table), "abcd"), "abcd‸\n" + table + "\n");
    EXPECT_EQ(run(op(K::Table), "x⟦y\nz⟧"), "x‸y\n" + table + "\n\nz");
    EXPECT_EQ(run(op(K::MermaidExample), "a‸b\nc"), "a‸b\n" + mermaid + "\n\nc");
    EXPECT_EQ(run(op(K::MermaidExample), "ab"), "ab‸\n" + mermaid + "\n");

    // The comparisons above take the templates from the same functions the edits may use, so the
    // literal text is pinned here separately.
    EXPECT_EQ(table,
              "| Spalte 1 | Spalte 2 | Spalte 3 |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |");
    EXPECT_EQ(mermaid,
              "```mermaid\nflowchart TD\n    A[Start] --> B{Entscheidung?}\n    B -->|Ja| C[Weiter]\n"
              "    B -->|Nein| D[Nochmal prüfen]\n    D --> B\n```");
}

TEST(FormatOps, InsertedBlocksAreSplitOutOfTheText) {
    std::string text = "Einleitung";
    apply_format_op(op(K::Table), text, 3, 3);
    // The insertion point 3 is inside the word, yet the table lands behind the line, which makes
    // the untouched text block 0 and the table block 1.
    std::vector<EditorBlock> blocks = parse_blocks_for_editor(text);
    ASSERT_GE(blocks.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<EditorBlock::Table>(blocks[1].kind));

    text = "Einleitung";
    apply_format_op(op(K::MermaidExample), text, 3, 3);
    blocks = parse_blocks_for_editor(text);
    ASSERT_GE(blocks.size(), 2u);
    // This has to stop the test on failure, as `std::get` on another kind of block would throw.
    ASSERT_TRUE(std::holds_alternative<EditorBlock::Code>(blocks[1].kind));
    EXPECT_EQ(fence_language(std::get<EditorBlock::Code>(blocks[1].kind).opener), "mermaid");
}
