/*
 * These tests drive the editor's round trip: load_blocks_from_note cuts a note's body into blocks,
 * a test changes those blocks, and sync_blocks_into_note writes them back as Markdown. The two
 * calls share the EditorState, whose synced_body holds the text that blocks and note last agreed
 * on, so loading has to come before an edit to an existing note. When the written text no longer
 * matches the block list, the sync rebuilds the blocks and asks for focus where the caret's text
 * ended up. The remaining tests check the values shown in the info panel and the limits on column
 * width, font size and line spacing.
 */
#include <gtest/gtest.h>

#include "editor/model/block_sync.hpp"
#include "editor/model/editor_metrics.hpp"

using namespace qv;

namespace {
// The monotonic and the wall time are separate values of separate types, so a test can tell which
// one landed in last_edit and which in modified.
const MonoTimePoint kNow = MonoTimePoint(std::chrono::seconds(500));
const TimePoint kWall = TimePoint(std::chrono::seconds(1'700'000'000));

Note note_with(std::string body) {
    Note n;
    n.path = "/v/Notizen/a.md";
    n.body = std::move(body);
    // This differs from kWall, so a sync that stamps the note shows up as a changed time.
    n.modified = TimePoint(std::chrono::seconds(1000));
    return n;
}

// Returns a reference so that tests edit the block in place. A wrong index or another kind of
// block throws and fails the test. A rebuild replaces the blocks, so fetch the text again after
// each sync.
EditorBlock::Text& text_of(EditorState& ed, std::size_t i) { return std::get<EditorBlock::Text>(ed.blocks.at(i).kind); }
}  // namespace

TEST(BlockSync, AnUntouchedNoteStaysClean) {
    const char* bodies[] = {"", "# Titel\n\nText\n", "a\n![x](y.png)\nb", "| a | b |\n| --- | :-: |\n| 1 | 2 |\n\nx",
                            "```\ncode\n```\n"};
    for (const char* b : bodies) {
        Note note = note_with(b);
        EditorState ed;
        load_blocks_from_note(ed, &note);
        EXPECT_EQ(ed.synced_body, b);
        // Syncing straight after loading must not count as an edit: neither the dirty flag nor the
        // times may move, or merely opening a note would mark it for saving.
        auto r = sync_blocks_into_note(ed, &note, kNow, kWall, std::nullopt);
        EXPECT_FALSE(r.body_changed) << b;
        EXPECT_FALSE(note.dirty) << b;
        EXPECT_FALSE(note.last_edit) << b;
        EXPECT_EQ(note.modified, TimePoint(std::chrono::seconds(1000))) << b;
        EXPECT_EQ(note.body, b);
    }
}

TEST(BlockSync, AnEditMarksTheNoteAndKeepsTheBlocks) {
    Note note = note_with("# Titel\n\nText");
    EditorState ed;
    load_blocks_from_note(ed, &note);
    ASSERT_EQ(ed.blocks.size(), 1u);
    text_of(ed, 0).text += " mehr";
    // Offset 18 is the end of the edited text: 13 bytes for the loaded body plus 5 for " mehr".
    // The text still forms one block, so nothing is rebuilt and no focus request is needed.
    auto r = sync_blocks_into_note(ed, &note, kNow, kWall, BlockCaret{0, 18});
    EXPECT_TRUE(r.body_changed);
    EXPECT_FALSE(r.rebuilt);
    EXPECT_EQ(note.body, "# Titel\n\nText mehr");
    EXPECT_TRUE(note.dirty);
    EXPECT_EQ(note.last_edit, kNow);
    EXPECT_EQ(note.modified, kWall);
    EXPECT_EQ(ed.synced_body, note.body);
    EXPECT_FALSE(ed.focus_request);
}

TEST(BlockSync, ABodyEndingInABlockGainsABreakOnItsFirstEdit) {
    for (const char* body : {"```\ncode\n```", "| a |\n| --- |\n| 1 |", "![x](y.png)"}) {
        Note note = note_with(body);
        EditorState ed;
        load_blocks_from_note(ed, &note);
        // The body ends in a code, table or image block, yet the last block is text: loading
        // appends an empty one so there is somewhere to type. Blocks are joined by line breaks,
        // which is why the first edit below puts "\n" before the "x".
        ASSERT_TRUE(ed.blocks.back().is_text());
        EXPECT_EQ(note.body, body);  // loading alone writes nothing
        text_of(ed, ed.blocks.size() - 1).text = "x";
        sync_blocks_into_note(ed, &note, kNow, kWall, std::nullopt);
        EXPECT_EQ(note.body, std::string(body) + "\nx");
    }
    // A table is rewritten in the writer's form with its first edit; a cell's bar stays escaped.
    Note note = note_with("|a|b \\| c|\n|-|:-:|\n|1|2|\nx");
    EditorState ed;
    load_blocks_from_note(ed, &note);
    // Only the text below the table changes, but the whole body is written anew from the blocks,
    // so the table's spacing is normalised too. Its alignment cells "-" and ":-:" keep their own
    // form.
    text_of(ed, 1).text = "y";
    sync_blocks_into_note(ed, &note, kNow, kWall, std::nullopt);
    EXPECT_EQ(note.body, "| a | b \\| c |\n| - | :-: |\n| 1 | 2 |\ny");
}

TEST(BlockSync, WithoutANoteNothingHappens) {
    EditorState ed;
    ed.blocks = {EditorBlock{EditorBlock::Text{"x"}}};
    auto r = sync_blocks_into_note(ed, nullptr, kNow, kWall, std::nullopt);
    EXPECT_FALSE(r.body_changed);
    EXPECT_EQ(ed.synced_body, "");
    // Loading without a note replaces the old "x" with a single empty text block, so the list is
    // not left empty.
    load_blocks_from_note(ed, nullptr);
    ASSERT_EQ(ed.blocks.size(), 1u);
    EXPECT_EQ(text_of(ed, 0).text, "");
}

TEST(BlockSync, TypingAClosingFenceMovesTheCaretBelowTheNewBlock) {
    Note note = note_with("Vorher\n```js\nlet x;\n");
    EditorState ed;
    load_blocks_from_note(ed, &note);
    // A fence that is not closed yet is plain text, so the whole body is one block until the
    // closing line is typed.
    ASSERT_EQ(ed.blocks.size(), 1u);
    ed.focused_block = 0;
    text_of(ed, 0).text += "```";
    auto r = sync_blocks_into_note(ed, &note, kNow, kWall, BlockCaret{0, text_of(ed, 0).text.size()});
    EXPECT_TRUE(r.rebuilt);
    ASSERT_EQ(ed.blocks.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<EditorBlock::Code>(ed.blocks[1].kind));
    // The caret stood at the end of the closing fence: it goes on in the block after it.
    ASSERT_TRUE(ed.focus_request);
    EXPECT_EQ(*ed.focus_request, std::make_pair(std::size_t{2}, std::size_t{0}));
    EXPECT_EQ(ed.focused_block, 2u);
}

TEST(BlockSync, TheCaretKeepsItsPlaceInTextAfterASplit) {
    // The caret is in the text below the table that the edit completed.
    EditorState ed;
    Note note = note_with("");
    ed.blocks = {EditorBlock{EditorBlock::Text{"| a |\n|---|\nDanach Text"}}};
    ed.focused_block = 0;
    // The two table lines take 6 bytes each with their breaks, so offset 18 lies 18 - 12 = 6 bytes
    // into "Danach Text", now block 1.
    auto r = sync_blocks_into_note(ed, &note, kNow, kWall, BlockCaret{0, 18});  // after "Danach"
    EXPECT_TRUE(r.rebuilt);
    ASSERT_EQ(ed.blocks.size(), 2u);
    EXPECT_EQ(text_of(ed, 1).text, "Danach Text");
    EXPECT_EQ(*ed.focus_request, std::make_pair(std::size_t{1}, std::size_t{6}));

    // Text above the split keeps the caret where it is, in the same block.
    ed = {};
    ed.blocks = {EditorBlock{EditorBlock::Text{"Oben\n```\n\n```\nUnten"}}};
    r = sync_blocks_into_note(ed, &note, kNow, kWall, BlockCaret{0, 2});
    ASSERT_EQ(ed.blocks.size(), 3u);
    EXPECT_EQ(*ed.focus_request, std::make_pair(std::size_t{0}, std::size_t{2}));
    // The empty code line counted as a line: "Unten" is found in block 2.
    ed = {};
    ed.blocks = {EditorBlock{EditorBlock::Text{"```\n\n```\nUnten"}}};
    // The lines before "Unten" take 4 + 1 + 4 = 9 bytes, so 13 - 9 = 4 bytes into the second
    // block, index 1.
    r = sync_blocks_into_note(ed, &note, kNow, kWall, BlockCaret{0, 13});
    ASSERT_EQ(ed.blocks.size(), 2u);
    EXPECT_EQ(*ed.focus_request, std::make_pair(std::size_t{1}, std::size_t{4}));
}

TEST(BlockSync, FocusIsForgottenWhenItsBlockIsGone) {
    Note note = note_with("a\n```\nx\n```\nb");
    EditorState ed;
    load_blocks_from_note(ed, &note);
    ASSERT_EQ(ed.blocks.size(), 3u);
    ed.focused_block = 2;
    // Removing the code block merges the texts around it: the focus follows the caret.
    std::optional<BlockCaret> caret = BlockCaret{2, 1};
    // Removing index 1 moves the later blocks down by one, and both the focus and the caret, which
    // is passed by reference, have to move along.
    remove_block(ed, 1, caret);
    EXPECT_EQ(ed.focused_block, 1u);
    ASSERT_TRUE(caret);
    // The two neighbouring texts are written as "a\nb", which reads back as one block. The caret
    // after "b" becomes 2 bytes for "a\n" plus 1, which is 3.
    auto r = sync_blocks_into_note(ed, &note, kNow, kWall, caret, true);
    EXPECT_TRUE(r.rebuilt);
    EXPECT_EQ(note.body, "a\nb");
    ASSERT_EQ(ed.blocks.size(), 1u);
    EXPECT_EQ(ed.focused_block, 0u);
    EXPECT_EQ(*ed.focus_request, std::make_pair(std::size_t{0}, std::size_t{3}));

    // A removed focused block takes the focus with it.
    load_blocks_from_note(ed, &note);
    ed.blocks.push_back(EditorBlock{EditorBlock::Image{"![a](b)", "a", "b"}});
    ed.focused_block = 1;
    caret.reset();
    remove_block(ed, 1, caret);
    EXPECT_FALSE(ed.focused_block);

    // A reload that changes the blocks' kinds forgets the focused block.
    ed.focused_block = 0;
    note.body = "![x](y.png)";
    load_blocks_from_note(ed, &note);
    EXPECT_FALSE(ed.focused_block);
    // A reload with the same kinds keeps it.
    ed.focused_block = 1;
    note.body = "![z](y.png)\nneu";
    load_blocks_from_note(ed, &note);
    EXPECT_EQ(ed.focused_block, 1u);
}

TEST(InfoPanel, Counts) {
    Note note = note_with("");
    auto rows = info_panel_rows(note, "Notizen/a.md");
    ASSERT_EQ(rows.size(), 8u);
    const char* labels[] = {"Wörter", "Zeichen", "Lesezeit", "Absätze", "Erstellt", "Geändert", "Datei", "Tags"};
    for (std::size_t i = 0; i < 8; ++i) EXPECT_STREQ(rows[i].label, labels[i]);
    EXPECT_EQ(rows[0].value, "0");
    EXPECT_EQ(rows[1].value, "0");
    // Reading time never drops below one minute, even without words. It then rounds up at 200
    // words a minute, so 201 words already give two.
    EXPECT_EQ(rows[2].value, "1 Min.");
    EXPECT_EQ(rows[3].value, "0");
    EXPECT_EQ(rows[6].value, "Notizen/a.md");
    EXPECT_EQ(rows[7].value, "\u2013");

    EXPECT_EQ(reading_time(200), "1 Min.");
    EXPECT_EQ(reading_time(201), "2 Min.");
    std::string words;
    for (int i = 0; i < 201; ++i) words += "Wort ";
    note.body = words;
    EXPECT_EQ(info_panel_rows(note, "")[2].value, "2 Min.");
    EXPECT_EQ(info_panel_rows(note, "")[0].value, "201");

    // Three characters in five UTF-8 bytes: the count goes by characters, and the line break is
    // one of them.
    note.body = "Ä\nö";
    EXPECT_EQ(info_panel_rows(note, "")[1].value, "3");

    EXPECT_EQ(paragraph_count("a\n\nb"), 2u);
    // A run of blank lines separates paragraphs once, however long it is, and lines holding only
    // white space form none.
    EXPECT_EQ(paragraph_count("a\n\n\n\nb"), 2u);
    EXPECT_EQ(paragraph_count("a\nb"), 1u);
    EXPECT_EQ(paragraph_count(" \n\n\t"), 0u);
}

TEST(InfoPanel, CreatedAndTags) {
    Note note = note_with("");
    note.created = TimePoint(std::chrono::seconds(1'700'000'000));
    // Formatted by the same function as the panel, so the expected value holds in whatever time
    // zone the test runs.
    const std::string file_time = format_local_datetime(note.created);
    struct Case {
        std::vector<FrontmatterEntry> fm;
        std::string shown;
    } cases[] = {
        {{{"Created", FrontmatterValue::text("2024-01-01")}}, "2024-01-01"},
        {{{"created", FrontmatterValue::list({"a", "b"})}}, "a"},
        {{{"created", FrontmatterValue::list({})}}, file_time},
        {{{"created", FrontmatterValue::raw("{x: 1}")}}, file_time},
        {{{"created", FrontmatterValue::text("")}}, ""},
        {{{"created", FrontmatterValue::text("1")}, {"created", FrontmatterValue::text("2")}}, "1"},
        {{}, file_time},
    };
    // The key matches regardless of case, the first of two equal keys wins, and a list gives its
    // first item. An empty list, a raw value or a missing key falls back to the file's time, while
    // an empty text is shown as it is.
    for (const auto& c : cases) {
        note.frontmatter = c.fm;
        EXPECT_EQ(info_panel_rows(note, "")[4].value, c.shown);
    }
    note.frontmatter = {{"tags", FrontmatterValue::list({"a", "b/c"})}};
    EXPECT_EQ(info_panel_rows(note, "")[7].value, "#a #b/c");

    // "%d.%m.%Y %H:%M": 16 characters, dots and colon in their places.
    ASSERT_EQ(file_time.size(), 16u);
    EXPECT_EQ(file_time[2], '.');
    EXPECT_EQ(file_time[5], '.');
    EXPECT_EQ(file_time[10], ' ');
    EXPECT_EQ(file_time[13], ':');
}

TEST(EditorColumn, WidthAndMargin) {
    struct Case {
        float available, width, margin;
    } cases[] = {{1000, 760, 120}, {700, 604, 48}, {300, 240, 30}, {250, 240, 24}};
    // The width is the available space less 48 on both sides, held between 240 and 760: 700 - 96 =
    // 604, while 300 - 96 = 204 is raised to 240. The margin is half of what is left, but at least
    // 24, so at 250 column and margins together exceed the space.
    for (const auto& c : cases) {
        auto g = editor_column_geometry(c.available, 760);
        EXPECT_FLOAT_EQ(g.width, c.width) << c.available;
        EXPECT_FLOAT_EQ(g.margin, c.margin) << c.available;
    }
}

TEST(EditorColumn, HandEditedTextSizesAreHeldInRange) {
    EXPECT_FLOAT_EQ(clamped_font_size(0.0f), 6.0f);
    EXPECT_FLOAT_EQ(clamped_font_size(-3.0f), 6.0f);
    EXPECT_FLOAT_EQ(clamped_font_size(500.0f), 96.0f);
    EXPECT_FLOAT_EQ(clamped_font_size(17.0f), 17.0f);
    // A NaN has no place in the range, so it gives the default 16 instead of a limit.
    EXPECT_FLOAT_EQ(clamped_font_size(std::numeric_limits<float>::quiet_NaN()), 16.0f);
    EXPECT_FLOAT_EQ(clamped_line_spacing(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(clamped_line_spacing(-1.0f), 0.5f);
    EXPECT_FLOAT_EQ(clamped_line_spacing(10.0f), 4.0f);
    EXPECT_FLOAT_EQ(clamped_line_spacing(1.45f), 1.45f);
    // Infinity gives the default 1.45, not the upper limit 4 that a large finite value such as 10
    // gets.
    EXPECT_FLOAT_EQ(clamped_line_spacing(std::numeric_limits<float>::infinity()), 1.45f);
}
