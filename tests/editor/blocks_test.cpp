/*
 * These tests check the Markdown block parser and writer without any editor state. parse_blocks
 * cuts a body into text, image, table and code blocks, and blocks_to_markdown joins them again
 * with line breaks. The shape helper turns a block list into one string, so a single comparison
 * covers kinds, order and content. Tables are also changed in memory to check what the writer
 * escapes and pads.
 */
#include <gtest/gtest.h>

#include "editor/model/blocks.hpp"

using namespace qv;

namespace {
// A compact picture of a block list: T(text) I(target) G(rows) C(body).
std::string shape(const std::vector<EditorBlock>& blocks) {
    std::string s;
    for (const auto& b : blocks) {
        // The kind is a variant holding one alternative at a time, so just one of these four tests
        // adds to the string.
        if (auto t = std::get_if<EditorBlock::Text>(&b.kind)) s += "T(" + t->text + ")";
        if (auto i = std::get_if<EditorBlock::Image>(&b.kind)) s += "I(" + i->target + ")";
        if (auto g = std::get_if<EditorBlock::Table>(&b.kind)) s += "G(" + std::to_string(g->table.rows.size()) + ")";
        if (auto c = std::get_if<EditorBlock::Code>(&b.kind)) s += "C(" + c->body + ")";
    }
    return s;
}
}  // namespace

TEST(Blocks, RecognisesBlocksLineByLine) {
    struct Case {
        const char* body;
        const char* shape;
    } cases[] = {
        {"", "T()"},
        {"a\n", "T(a\n)"},
        {"a\n![x](y.png)\nb", "T(a)I(y.png)T(b)"},
        {"![x](1.png)\n![y](2.png)", "I(1.png)I(2.png)"},
        // An unclosed fence: the rest is text, images are not seen until the next fence line.
        {"```\n![x](y.png)\n```", "C(![x](y.png))"},
        {"x\n```js\n![x](y.png)", "T(x\n```js\n![x](y.png))"},
        {"```\n```", "C()"},
        {"```js\ncode\n````", "C(code)"},
        {"```\ncode\n``` x", "T(```\ncode\n``` x)"},
        {"~~~\ncode\n~~~", "T(~~~\ncode\n~~~)"},
        {"text\n```", "T(text\n```)"},
        {"| a | b |\n|---|:-:|\n| 1 | 2 |", "G(1)"},
        {"a | b\n---|---", "T(a | b\n---|---)"},
        {"| a |\n---|---", "G(0)"},
        {"| a |\n| - |", "G(0)"},
        {"| a |\n| : |", "T(| a |\n| : |)"},
        {"| a |\n| -:- |", "T(| a |\n| -:- |)"},
        {"| a |\n|---|\n| 1 |\n\n| 2 |", "G(1)T(\n| 2 |)"},
        {"```\ncode\n```", "C(code)"},
    };
    // A closing fence may be longer than its opener but carries no other text. A table's header
    // line must start with a bar, though its separator line need not, and each separator cell
    // needs a dash with colons only at its ends. A blank line ends a table and stays with the text
    // after it, hence the leading "\n" before "| 2 |".
    for (const auto& c : cases) EXPECT_EQ(shape(parse_blocks(c.body)), c.shape) << c.body;
}

TEST(Blocks, WritingGivesTheBodyBack) {
    const char* bodies[] = {
        "",
        "# Titel\n\nText mit **fett**.\n",
        "a\n![x](y.png)\nb\n",
        "```js\nlet x = 1;\n```\nDanach",
        "x\n```\nnie geschlossen",
        "| a | b |\n| --- | :-: |\n| 1 | 2 |\n\nEnde",
        "| a \\| b |\n| --- |",
    };
    // The tables here are already in the writer's form; others would come back with different
    // spacing.
    for (const char* b : bodies) EXPECT_EQ(blocks_to_markdown(parse_blocks(b)), b) << b;
}

TEST(Blocks, TablesAreWrittenInTheWritersForm) {
    auto blocks = parse_blocks("  |a|b|c|\n|-|\n|1|2|3|4|5|\n|x");
    ASSERT_EQ(blocks.size(), 1u);
    auto& t = std::get<EditorBlock::Table>(blocks[0].kind).table;
    // The header sets the column count. Missing alignments are filled with "---", the five-cell
    // row is cut to three, and the short row "|x" is written with empty cells.
    EXPECT_EQ(t.align, (std::vector<std::string>{"-", "---", "---"}));
    EXPECT_EQ(t.rows[0].size(), 3u);
    EXPECT_EQ(t.to_markdown(), "| a | b | c |\n| - | --- | --- |\n| 1 | 2 | 3 |\n| x |  |  |");
    // A bare bar would start a new cell and a line break would end the row, so the writer escapes
    // the one and turns the other into a space.
    t.rows[0][0] = "x|y";
    t.rows[0][1] = "zwei\nZeilen";
    EXPECT_EQ(t.to_markdown(), "| a | b | c |\n| - | --- | --- |\n| x\\|y | zwei Zeilen | 3 |\n| x |  |  |");
    auto esc = parse_blocks("| a \\| b |\n|---|");
    // Parsed cells keep their backslash, which is how an escaped bar survives the round trip.
    EXPECT_EQ(std::get<EditorBlock::Table>(esc[0].kind).table.header[0], "a \\| b");
}

TEST(Blocks, TableColumnsAndNewTable) {
    MarkdownTable t{{"a", "b"}, {"---", "---"}, {{"1", "2"}}};
    t.add_column();
    EXPECT_EQ(t.header.back(), "Spalte 3");
    EXPECT_EQ(t.rows[0].size(), 3u);
    MarkdownTable one{{"a"}, {"---"}, {{"1"}}};
    // The last remaining column stays.
    one.remove_last_column();
    EXPECT_EQ(one.header.size(), 1u);
    EXPECT_EQ(new_table_markdown(), "| Spalte 1 | Spalte 2 | Spalte 3 |\n| --- | --- | --- |\n|  |  |  |\n|  |  |  |");
}

TEST(Blocks, FenceLanguageAndEditorEnding) {
    EXPECT_EQ(fence_language("```mermaid"), "mermaid");
    EXPECT_EQ(fence_language("  ```"), "");
    // The indent is kept, the fence is written with three backticks and the language is trimmed.
    EXPECT_EQ(code_fence_line("  ````js", " py "), "  ```py");
    const auto blocks = parse_blocks_for_editor("```\ncode\n```");
    EXPECT_EQ(shape(blocks), "C(code)T()");
    // The empty text block added for the editor is joined like any other, hence the final line
    // break.
    EXPECT_EQ(blocks_to_markdown(blocks), "```\ncode\n```\n");
    // An empty code body is written without a line of its own, so the blank line disappears.
    EXPECT_EQ(blocks_to_markdown(parse_blocks("```\n\n```")), "```\n```");
}
