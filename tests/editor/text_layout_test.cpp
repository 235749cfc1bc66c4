// Rows, heights, queries and drawing of laid-out text, with the default font
// (every glyph 7 points wide at its baked 13 points).
#include <gtest/gtest.h>

#include "editor/font_provider.hpp"
#include "editor/model/markdown_format.hpp"
#include "editor/text_layout.hpp"
#include "imgui_harness.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

struct LayoutTest : ::testing::Test {
    test::ImGuiHarness h;
    TextFormat f13() {
        TextFormat f;
        f.size = 13.0f;
        f.color = Rgba{255, 255, 255, 255};
        return f;
    }
    TextLayout lay(std::string_view text, float wrap, std::size_t max_rows = 0) {
        TextLayoutOptions o;
        o.max_rows = max_rows;
        return layout_text(single_format_job(text, f13(), wrap), o);
    }
    static std::vector<std::pair<std::size_t, std::size_t>> spans(const TextLayout& l) {
        std::vector<std::pair<std::size_t, std::size_t>> out;
        for (const LaidRow& r : l.rows) out.emplace_back(r.start, r.end);
        return out;
    }
    using Spans = std::vector<std::pair<std::size_t, std::size_t>>;
};

TEST_F(LayoutTest, RowsBreakAtNewlinesAndWrapAtWhiteSpace) {
    struct Row {
        const char* text;
        float wrap;
        Spans rows;
    } cases[] = {
        {"", 100, {{0, 0}}},
        {"abc", 100, {{0, 3}}},
        {"a\n", 100, {{0, 1}, {2, 2}}},         // a trailing "\n" gives a final empty row
        {"a\n\nb", 100, {{0, 1}, {2, 2}, {3, 4}}},
        {"aaaa bbbb cccc", 42, {{0, 5}, {5, 10}, {10, 14}}},  // the space stays on its row
        {"aaaaaaaaaaaaaaa", 70, {{0, 10}, {10, 15}}},          // an over-long word is split
        {"ab    cd", 28, {{0, 6}, {6, 8}}},                    // white space may overhang
        {"aaaa bbbb cccc", std::numeric_limits<float>::infinity(), {{0, 14}}},
    };
    for (const Row& c : cases) {
        TextLayout l = lay(c.text, c.wrap);
        EXPECT_EQ(spans(l), c.rows) << c.text;
        EXPECT_EQ(l.char_count, char_count(c.text));
    }
}

TEST_F(LayoutTest, RowHeightIsTheLargestLineHeightIncludingItsNewline) {
    TextFormat small = f13();
    small.line_height = 20.0f;
    TextFormat big = f13();
    big.size = 26.0f;
    big.line_height = 40.0f;
    LayoutJob job;
    append_run(job, "ab", small);
    append_run(job, "C", big);
    append_run(job, "\n", small);
    append_run(job, "x", small);
    append_run(job, "\n", big);  // ends the "x" row
    append_run(job, "\n", small);
    TextLayout l = layout_text(job);
    ASSERT_EQ(l.rows.size(), 4u);
    EXPECT_FLOAT_EQ(l.rows[0].height, 40.0f);
    EXPECT_FLOAT_EQ(l.rows[1].height, 40.0f);  // "x" with a big "\n"
    EXPECT_FLOAT_EQ(l.rows[2].height, 20.0f);  // empty row: the format of its "\n"
    EXPECT_FLOAT_EQ(l.rows[3].height, 20.0f);  // final empty row after the trailing "\n"
    EXPECT_FLOAT_EQ(l.rows[1].y, l.rows[0].height);
    EXPECT_FLOAT_EQ(l.size.y, l.rows[0].height + 80.0f);
    // Baselines line up: the small glyphs sit on the big glyph's baseline.
    EXPECT_GT(l.rows[0].baseline, 20.0f);
}

TEST_F(LayoutTest, CaretAndPointQueries) {
    TextLayout l = lay("aaaa bbbb\ncc", 42);
    ASSERT_EQ(spans(l), (Spans{{0, 5}, {5, 9}, {10, 12}}));
    // At the soft wrap, index 5 is the start of row 1 unless the earlier row is preferred.
    EXPECT_EQ(row_of(l, TextCursor{5, false}), 1u);
    EXPECT_EQ(row_of(l, TextCursor{5, true}), 0u);
    EXPECT_FLOAT_EQ(caret_rect(l, TextCursor{5, true}).Min.x, 35.0f);
    EXPECT_FLOAT_EQ(caret_rect(l, TextCursor{5, false}).Min.x, 0.0f);
    // Index 9 sits before the "\n": end of row 1.
    EXPECT_EQ(row_of(l, TextCursor{9, false}), 1u);
    EXPECT_EQ(row_end(l, TextCursor{7, false}), (TextCursor{9, false}));
    EXPECT_EQ(row_start(l, TextCursor{11, false}), (TextCursor{10, false}));
    EXPECT_EQ(row_end(l, TextCursor{2, false}), (TextCursor{5, true}));
    // Points: nearest boundary, clamped above and below.
    float row1 = l.rows[1].y + 1.0f;
    EXPECT_EQ(index_at(l, ImVec2(10.0f, row1)).index, 6u);   // past the middle of the first "b"
    EXPECT_EQ(index_at(l, ImVec2(3.0f, row1)).index, 5u);
    EXPECT_EQ(index_at(l, ImVec2(500.0f, row1)).index, 9u);
    EXPECT_EQ(index_at(l, ImVec2(3.0f, -50.0f)).index, 0u);
    EXPECT_EQ(index_at(l, ImVec2(500.0f, 500.0f)).index, 12u);
    EXPECT_EQ(index_on_row(l, 0, 500.0f), (TextCursor{5, true}));
}

TEST_F(LayoutTest, HiddenGlyphsAreAlwaysPassedToTheSameSide) {
    // "a", two hidden marks, "b": the marks have no visible width.
    LayoutJob job;
    append_run(job, "a", f13());
    append_run(job, "**", hidden_format(13.0f));
    append_run(job, "b", f13());
    TextLayout l = layout_text(job);
    for (float x : {3.6f, 5.0f, 7.0f, 7.05f, 7.1f, 9.0f, 10.4f}) EXPECT_EQ(index_at(l, ImVec2(x, 5)).index, 3u) << x;
    EXPECT_EQ(index_at(l, ImVec2(3.0f, 5)).index, 0u);
    EXPECT_EQ(index_at(l, ImVec2(11.0f, 5)).index, 4u);
}

TEST_F(LayoutTest, HiddenMarksKeepTheRowHeightOfShownMarks) {
    const std::string text = "# Titel\n**fett** und `code`\n```\nx";
    MarkdownStyle shown;
    MarkdownStyle clean = shown;
    clean.hide_markdown = true;
    TextLayout a = layout_text(layout_markdown(text, shown, 1000.0f));
    TextLayout b = layout_text(layout_markdown(text, clean, 1000.0f));
    ASSERT_EQ(a.rows.size(), 4u);
    ASSERT_EQ(b.rows.size(), 4u);
    for (std::size_t i = 0; i < a.rows.size(); ++i) {
        EXPECT_FLOAT_EQ(a.rows[i].height, b.rows[i].height) << "row " << i;
        if (i != 2) {
            EXPECT_FLOAT_EQ(a.rows[i].baseline, b.rows[i].baseline) << "row " << i;
        }
    }
    EXPECT_FLOAT_EQ(b.rows[0].height, *heading_format(clean, 1).line_height);
    EXPECT_FLOAT_EQ(b.rows[2].height, *code_format(clean).line_height);  // a fence line of hidden marks only
}

TEST_F(LayoutTest, RowLimitEndsWithTheOverflowCharacter) {
    TextLayout l = lay("aaaa bbbb cccc dddd", 42, 2);
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_TRUE(l.truncated);
    ASSERT_TRUE(l.overflow.has_value());
    EXPECT_EQ(l.overflow->cp, U'\u2026');
    EXPECT_LE(l.rows[1].width, 42.0f);
    EXPECT_EQ(l.rows[1].start, 5u);
    EXPECT_LT(l.rows[1].end, 10u);
    TextLayout fits = lay("aaaa", 42, 2);
    EXPECT_FALSE(fits.truncated);
}

TEST_F(LayoutTest, DrawsOnlyVisibleRowsAndNoTransparentGlyphs) {
    std::string text;
    for (int i = 0; i < 100; ++i) text += "abcd\n";
    TextLayout l = lay(text, 1000);
    int vertices = 0;
    h.set_ui([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        int before = dl->VtxBuffer.Size;
        float row = l.rows[0].height;
        draw_text_layout(dl, l, ImVec2(0, 0), ImRect(0, 0, 500, 2.5f * row));
        vertices = dl->VtxBuffer.Size - before;
    });
    h.frame();
    EXPECT_EQ(vertices, 3 * 4 * 4);  // three rows meet the clip, four glyph quads each

    LayoutJob job;
    TextFormat clear = f13();
    clear.color = kTransparent;
    append_run(job, "unsichtbar", clear);
    TextLayout hidden = layout_text(job);
    h.set_ui([&] {
        ImDrawList* dl = ImGui::GetWindowDrawList();
        int before = dl->VtxBuffer.Size;
        draw_text_layout(dl, hidden, ImVec2(0, 0), ImRect(0, 0, 500, 500));
        vertices = dl->VtxBuffer.Size - before;
    });
    h.frame();
    EXPECT_EQ(vertices, 0);
}

TEST_F(LayoutTest, FontProviderChoosesFontsAndInvalidatesLayouts) {
    std::vector<std::pair<FontFamily, float>> asked;
    std::uint64_t gen = font_generation();
    set_font_provider([&](FontFamily fam, float size) -> ImFont* {
        asked.emplace_back(fam, size);
        return ImGui::GetIO().Fonts->Fonts[0];
    });
    EXPECT_NE(font_generation(), gen);
    LayoutJob job;
    TextFormat b = f13();
    b.family = FontFamily::Bold;
    b.size = 26.0f;
    append_run(job, "x", b);
    TextLayout l = layout_text(job);
    set_font_provider(nullptr);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, FontFamily::Bold);
    EXPECT_FLOAT_EQ(asked[0].second, 26.0f);
    EXPECT_FLOAT_EQ(l.glyphs[0].advance, 14.0f);  // the baked font scaled to the asked size
}

TEST(Colors, PremultipliedToStraightAlpha) {
    EXPECT_EQ(to_im_color(Rgba{100, 50, 0, 128}), IM_COL32(199, 100, 0, 128));
    EXPECT_EQ(to_im_color(kTransparent), 0u);
    EXPECT_EQ(to_im_color(Rgba{10, 20, 30, 255}), IM_COL32(10, 20, 30, 255));
}

}  // namespace
}  // namespace qv
