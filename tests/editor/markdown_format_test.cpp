// Display formatting of Markdown source: run texts with their formats.
#include <gtest/gtest.h>

#include <functional>

#include "editor/model/markdown_format.hpp"

namespace qv {
namespace {

// Compares the runs that layout_markdown gives for a Markdown source with hand-written lists of
// text pieces and formats. The small format helpers derive each expected format from one shared
// style, the case table pairs them with a source text, and the parameterised test lays that text
// out and compares run by run. A case can also turn on the clean view and place the cursor, which
// decides where marks are hidden. The remaining tests check computed sizes, that runs tile a
// longer text without gaps, small text helpers, and which cursor moves change the style key.
struct SpanRun {
    std::string text;
    TextFormat format;
};

// A run holds half-open offsets into the job's text, so "# Titel" with runs 0-2 and 2-7 gives "# "
// and "Titel". The pieces are copied out and no longer depend on the job.
std::vector<SpanRun> runs_of(const LayoutJob& job) {
    std::vector<SpanRun> out;
    for (const LayoutRun& r : job.runs) out.push_back(SpanRun{job.text.substr(r.start, r.end - r.start), r.format});
    return out;
}

// One style feeds both the layout under test and the expected formats, so the cases hold whatever
// its default colours and sizes are.
const MarkdownStyle S{};
TextFormat base() { return base_format(S); }
TextFormat bold(TextFormat f) { return with_font_family(f, FontFamily::Bold); }
TextFormat italic(TextFormat f) { return with_font_family(f, FontFamily::Italic); }
TextFormat mark(TextFormat f) {
    f.color = S.marker;
    return f;
}
// Takes over nothing but the line height, so a hidden mark keeps its row as tall as the text
// beside it. Pass the format of that text: a mark in a heading needs hid(H1), not hid(base()).
TextFormat hid(const TextFormat& f) { return hidden_format(f.line_height); }
TextFormat tag(TextFormat f) {
    f.color = S.tag_text;
    f.background = S.tag_bg;
    return f;
}
TextFormat web(TextFormat f) {
    f.color = S.accent;
    return f;
}
TextFormat link(TextFormat f) {
    f.color = S.accent;
    f.underline = Stroke{1.0f, color_at(S.accent, 0.5f)};
    return f;
}
// Link marks shrink to 0.8 of the surrounding size on top of the marker colour; the line height
// stays that of the text around them.
TextFormat link_mark(TextFormat f) {
    f = mark(f);
    f.size *= 0.8f;
    return f;
}
// The text colour and line height of the surrounding format stay; the font family, the size and
// the background change.
TextFormat inline_code(TextFormat f) {
    f.family = FontFamily::Monospace;
    f.size *= 0.9f;
    f.background = S.code_bg;
    return f;
}
// Text and line share the marker colour here. Text between ~~ marks differs: its line is drawn in
// the normal text colour, see HighlightAndStrike.
TextFormat done(TextFormat f) {
    f.color = S.marker;
    f.strikethrough = Stroke{1.0f, S.marker};
    return f;
}
// Built from marker_format rather than base(), with the line drawn through the characters of the
// rule themselves.
TextFormat rule() {
    TextFormat f = marker_format(S);
    f.strikethrough = Stroke{1.0f, S.marker};
    return f;
}

// The expected runs are a function, so they are built when the test runs and not while the table
// is being registered. Cases that leave out hide and cursor get the plain view without a cursor.
struct Case {
    const char* name;
    std::string text;
    std::function<std::vector<SpanRun>()> expected;
    bool hide = false;
    std::optional<std::size_t> cursor;
};

// Prints the family, the size and the alpha and red of the text colour. Two formats that differ
// only in background, underline, strikethrough or line height therefore look the same in the
// failure message.
std::string describe(const std::vector<SpanRun>& runs) {
    std::string s;
    for (const SpanRun& r : runs)
        s += "[" + r.text + "|fam" + std::to_string(int(r.format.family)) + " " + std::to_string(r.format.size) +
             " a" + std::to_string(r.format.color.a) + " c" + std::to_string(r.format.color.r) + "]";
    return s;
}

class MarkdownCases : public ::testing::TestWithParam<Case> {};

TEST_P(MarkdownCases, RunsAndFormats) {
    const Case& c = GetParam();
    // S is constant and also the source of the expected formats, so the view settings of the case
    // go onto a copy.
    MarkdownStyle st = S;
    st.hide_markdown = c.hide;
    st.cursor = c.cursor;
    LayoutJob job = layout_markdown(c.text, st, 300.0f);
    EXPECT_EQ(job.text, c.text);
    EXPECT_EQ(job.wrap_width, 300.0f);
    std::vector<SpanRun> got = runs_of(job);
    std::vector<SpanRun> want = c.expected();
    // Stops here on a different count, because the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), want.size()) << describe(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text) << "run " << i << ": " << describe(got);
        EXPECT_TRUE(got[i].format == want[i].format) << "run " << i << " '" << got[i].text << "': " << describe(got);
    }
}

// Constants in one file are initialised from top to bottom, so these must stay below S, from which
// they are computed.
const TextFormat H1 = heading_format(S, 1), H6 = heading_format(S, 6);

INSTANTIATE_TEST_SUITE_P(
    Display, MarkdownCases,
    ::testing::Values(
        Case{"Heading", "# Titel", [] { return std::vector<SpanRun>{{"# ", heading_mark_format(S, 1)}, {"Titel", H1}}; }},
        Case{"IndentedHashIsPlain", " # Titel", [] { return std::vector<SpanRun>{{" ", base()}, {"# Titel", base()}}; }},
        Case{"HashWithoutSpaceIsTag", "#Titel", [] { return std::vector<SpanRun>{{"#Titel", tag(base())}}; }},
        Case{"Level6", "###### x", [] { return std::vector<SpanRun>{{"###### ", heading_mark_format(S, 6)}, {"x", H6}}; }},
        Case{"SevenHashesArePlain", "####### x", [] { return std::vector<SpanRun>{{"####### x", base()}}; }},
        Case{"RuleUnderText", "Text\n---",
             [] { return std::vector<SpanRun>{{"Text", base()}, {"\n", base()}, {"---", rule()}}; }},
        Case{"SpacedRule", "- - -", [] { return std::vector<SpanRun>{{"- - -", rule()}}; }},
        Case{"RuleWithTextIsNot", "--- x", [] { return std::vector<SpanRun>{{"--- x", base()}}; }},
        Case{"OpenTask", "- [ ] Einkaufen",
             [] {
                 // With a box after it the dash drops to marker_format and the box takes
                 // list_mark_format. A dash that is a plain bullet has list_mark_format itself, as
                 // in NeverHiddenMarks.
                 return std::vector<SpanRun>{{"- ", marker_format(S)}, {"[ ]", list_mark_format(S)}, {" ", base()},
                                         {"Einkaufen", base()}};
             }},
        Case{"DoneTask", "- [x] Einkaufen",
             [] {
                 // Only the text after the box is struck through; the box and the space behind it
                 // look as in an open task.
                 return std::vector<SpanRun>{{"- ", marker_format(S)}, {"[x]", list_mark_format(S)}, {" ", base()},
                                         {"Einkaufen", done(base())}};
             }},
        Case{"BareOpenTask", "- [ ]",
             [] { return std::vector<SpanRun>{{"- ", marker_format(S)}, {"[ ]", list_mark_format(S)}}; }},
        Case{"StarBoxWithoutSpaceIsBullet", "* [ ]",
             [] { return std::vector<SpanRun>{{"* ", list_mark_format(S)}, {"[ ]", base()}}; }},
        Case{"Numbered", "12. Punkt", [] { return std::vector<SpanRun>{{"12. ", list_mark_format(S)}, {"Punkt", base()}}; }},
        Case{"NumberWithoutSpace", "1.Punkt", [] { return std::vector<SpanRun>{{"1.Punkt", base()}}; }},
        Case{"QuoteKeepsBulletAsText", "> - Punkt",
             [] { return std::vector<SpanRun>{{">", list_mark_format(S)}, {" - Punkt", quote_format(S)}}; }},
        Case{"UnclosedBold", "**fett", [] { return std::vector<SpanRun>{{"**fett", base()}}; }},
        Case{"SpaceAfterOpener", "** fett**", [] { return std::vector<SpanRun>{{"** fett**", base()}}; }},
        Case{"SpaceBeforeCloser", "*a *", [] { return std::vector<SpanRun>{{"*a *", base()}}; }},
        Case{"StarInsideWord", "a*b*c",
             [] {
                 // A star opens and closes emphasis even between letters. The underscore does not,
                 // so a_b_c in the next case stays one plain run.
                 return std::vector<SpanRun>{{"a", base()}, {"*", mark(base())}, {"b", italic(base())}, {"*", mark(base())},
                                         {"c", base()}};
             }},
        Case{"UnderscoreInsideWord", "a_b_c", [] { return std::vector<SpanRun>{{"a_b_c", base()}}; }},
        Case{"UnderscoreAfterParen", "(_a_)",
             [] {
                 // The parenthesis is not part of a word, so the underscore after it may open, and
                 // the one before the closing parenthesis may close.
                 return std::vector<SpanRun>{{"(", base()}, {"_", mark(base())}, {"a", italic(base())}, {"_", mark(base())},
                                         {")", base()}};
             }},
        Case{"ItalicInsideBold", "**a *b* c**",
             [] {
                 // Marks take the format of the text that encloses them: the inner stars are built
                 // on bold, the outer pairs on the base format. The inner letter gets its italic
                 // on top of the bold.
                 TextFormat b = bold(base());
                 return std::vector<SpanRun>{{"**", mark(base())}, {"a ", b},  {"*", mark(b)},      {"b", italic(b)},
                                         {"*", mark(b)},       {" c", b},  {"**", mark(base())}};
             }},
        Case{"HighlightAndStrike", "==h== ~~s~~",
             [] {
                 // A highlight changes the background alone and keeps the colour of the text.
                 TextFormat hl = base();
                 hl.background = S.highlight_bg;
                 TextFormat st = base();
                 st.color = S.marker;
                 // The line has the text colour while the struck letters have the marker colour,
                 // so this is not the same format as done().
                 st.strikethrough = Stroke{1.0f, S.text};
                 return std::vector<SpanRun>{{"==", mark(base())}, {"h", hl},  {"==", mark(base())}, {" ", base()},
                                         {"~~", mark(base())}, {"s", st}, {"~~", mark(base())}};
             }},
        Case{"Link", "[Text](ziel.md)",
             [] {
                 // The closing bracket and the whole target form a single mark run; the target
                 // gets no run of its own.
                 return std::vector<SpanRun>{{"[", link_mark(base())}, {"Text", link(base())},
                                         {"](ziel.md)", link_mark(base())}};
             }},
        Case{"NestedBracketLinksInner", "[a [b](c)",
             [] {
                 // The first bracket finds no link of its own, so it stays plain and joins the
                 // text after it as "[a ". The search starts again at the second bracket.
                 return std::vector<SpanRun>{{"[a ", base()}, {"[", link_mark(base())}, {"b", link(base())},
                                         {"](c)", link_mark(base())}};
             }},
        Case{"AddressInsideLinkIsMark", "[x](https://a.de)",
             [] {
                 // A bare https address gets the web format, as in WebAddress. As the target of a
                 // link it belongs to the closing mark instead.
                 return std::vector<SpanRun>{{"[", link_mark(base())}, {"x", link(base())},
                                         {"](https://a.de)", link_mark(base())}};
             }},
        Case{"Hashtags", "#tag #projekt/buch (#tag)",
             [] {
                 // A slash continues a tag, while a space or a closing parenthesis ends it. Plain
                 // characters between two tags share one run, hence " (".
                 return std::vector<SpanRun>{{"#tag", tag(base())}, {" ", base()},          {"#projekt/buch", tag(base())},
                                         {" (", base()},        {"#tag", tag(base())}, {")", base()}};
             }},
        Case{"NotHashtags", "a#tag #123", [] { return std::vector<SpanRun>{{"a#tag #123", base()}}; }},
        Case{"UmlautHashtag", "#bücher", [] { return std::vector<SpanRun>{{"#bücher", tag(base())}}; }},
        Case{"WebAddress", "siehe https://x.de/a) b",
             [] { return std::vector<SpanRun>{{"siehe ", base()}, {"https://x.de/a)", web(base())}, {" b", base()}}; }},
        Case{"AddressAfterLetter", "xhttp://a.de", [] { return std::vector<SpanRun>{{"xhttp://a.de", base()}}; }},
        Case{"InlineCode", "`**c**`", [] { return std::vector<SpanRun>{{"`**c**`", inline_code(base())}}; }},
        Case{"EmptyCodeSpan", "``", [] { return std::vector<SpanRun>{{"``", inline_code(base())}}; }},
        Case{"SingleBacktick", "a ` b", [] { return std::vector<SpanRun>{{"a ` b", base()}}; }},
        Case{"EmptyText", "", [] { return std::vector<SpanRun>{{"", base()}}; }},
        Case{"FenceLeftInTextBlock", "```\nx\n```",
             [] {
                 // Line breaks inside and next to the fence carry the code format too, each as its
                 // own run. With the clean view off the fence marks look like the code.
                 TextFormat c = code_format(S);
                 return std::vector<SpanRun>{{"```", c}, {"\n", c}, {"x", c}, {"\n", c}, {"```", c}};
             }},
        // The clean view.
        Case{"UnfocusedHidesEverything", "# T\n- [ ] **a** `c` [l](z)",
             [] {
                 // Without a cursor no paragraph counts as the current one, so marks are hidden
                 // throughout. Of the task marks only the dash goes, since the box shows the
                 // state. The backticks are split from the code here, whereas the plain view has
                 // them in one run with it.
                 TextFormat b = base();
                 return std::vector<SpanRun>{{"# ", hid(H1)},   {"T", H1},          {"\n", H1},
                                         {"- ", hid(b)},    {"[ ]", list_mark_format(S)}, {" ", b},
                                         {"**", hid(b)},    {"a", bold(b)},     {"**", hid(b)},
                                         {" ", b},          {"`", hid(b)},      {"c", inline_code(b)},
                                         {"`", hid(b)},     {" ", b},           {"[", hid(b)},
                                         {"l", link(b)},    {"](z)", hid(b)}};
             },
             true, std::nullopt},
        Case{"CursorParagraphShowsMarks", "**a**\n\n**b**",
             [] {
                 // The first paragraph takes offsets 0 to 4, the line breaks are 5 and 6, and the
                 // second begins at 7. Cursor 7 is thus its very first position, and only its
                 // marks show.
                 TextFormat b = base();
                 return std::vector<SpanRun>{{"**", hid(b)},  {"a", bold(b)}, {"**", hid(b)},  {"\n", b},
                                         {"\n", b},       {"**", mark(b)}, {"b", bold(b)}, {"**", mark(b)}};
             },
             true, 7},
        Case{"CursorInFirstParagraph", "**a**\n\n**b**",
             [] {
                 // Offset 5 is the end of the first line, just behind its last star, and still
                 // counts as the first paragraph.
                 TextFormat b = base();
                 return std::vector<SpanRun>{{"**", mark(b)}, {"a", bold(b)}, {"**", mark(b)}, {"\n", b},
                                         {"\n", b},       {"**", hid(b)}, {"b", bold(b)},  {"**", hid(b)}};
             },
             true, 5},
        Case{"NeverHiddenMarks", "- x\n1. y\n---\n#tag",
             [] {
                 // Bullets, numbers, rules and hashtags keep the same formats as in the plain
                 // view, even with no cursor in the text.
                 TextFormat b = base();
                 return std::vector<SpanRun>{{"- ", list_mark_format(S)},  {"x", b},    {"\n", b},
                                         {"1. ", list_mark_format(S)}, {"y", b},    {"\n", b},
                                         {"---", rule()},              {"\n", b},   {"#tag", tag(b)}};
             },
             true, std::nullopt},
        Case{"HiddenQuoteAndFence", "> q\n```\nx\n```",
             [] {
                 // The line break after the opening fence is hidden along with it, but the one
                 // before the closing fence keeps the code format, as it ends the line "x". The
                 // break after the quote takes the quote format.
                 TextFormat b = base();
                 TextFormat c = code_format(S);
                 return std::vector<SpanRun>{{">", hid(b)},  {" q", quote_format(S)}, {"\n", quote_format(S)},
                                         {"```", hid(c)}, {"\n", hid(c)},      {"x", c},
                                         {"\n", c},       {"```", hid(c)}};
             },
             true, std::nullopt}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MarkdownFormats, SizesAndLineHeightsFollowTheFontSettings) {
    MarkdownStyle st;
    st.font_size = 16.0f;
    st.line_spacing = 1.45f;
    // Line heights are rounded to whole numbers and can be compared exactly; the sizes are float
    // products and need the tolerance of EXPECT_FLOAT_EQ. Here 16 * 1.45 = 23.2 gives 23.
    EXPECT_EQ(base_format(st).line_height, 23.0f);  // round(23.2)
    TextFormat c = code_format(st);
    EXPECT_FLOAT_EQ(c.size, 14.4f);
    EXPECT_EQ(c.line_height, 21.0f);  // round(20.88)
    EXPECT_EQ(c.family, FontFamily::Monospace);
    TextFormat h1 = heading_format(st, 1);
    EXPECT_EQ(h1.family, FontFamily::Heavy);
    // 28 is 1.75 times the font size of 16, and the line height checked next comes from 28 * 1.35
    // = 37.8.
    EXPECT_FLOAT_EQ(h1.size, 28.0f);
    EXPECT_EQ(h1.line_height, 38.0f);  // round(37.8)
    EXPECT_EQ(heading_format(st, 2).family, FontFamily::Bold);
    EXPECT_FLOAT_EQ(heading_format(st, 3).size, 19.2f);
    EXPECT_FLOAT_EQ(heading_format(st, 5).size, 17.28f);
    // The hash marks are 0.7 of the heading's size (28 * 0.7 = 19.6) but share its line height, so
    // the row does not change with them.
    EXPECT_FLOAT_EQ(heading_mark_format(st, 1).size, 19.6f);
    EXPECT_EQ(heading_mark_format(st, 1).line_height, 38.0f);
    TextFormat hidden = hidden_format(38.0f);
    EXPECT_FLOAT_EQ(hidden.size, 0.1f);
    EXPECT_EQ(hidden.color.a, 0);
    EXPECT_EQ(hidden.background.a, 0);
    // The alpha is scaled together with the colour channels: 101 becomes 50.5 and then 51, 255
    // becomes 127.5 and then 128.
    EXPECT_EQ(color_at(Rgba{200, 101, 0, 255}, 0.5f), (Rgba{100, 51, 0, 128}));  // halves round away from zero
}

TEST(MarkdownFormats, RunsJoinedGiveTheTextBackForMixedNotes) {
    const std::string text =
        "# Überschrift 🐾\n\nEin *kursiver* und **fetter** Satz mit `code`, [Link](a b.md) und #tag.\n"
        "- [ ] offen\n- [X] erledigt\n> Zitat mit ==Markierung==\n```\nfence **x**\n```\n"
        "1. eins\n  * zwei https://example.org/x?y=1\n\n---\n_ende_ a_b ~~weg~~\n";
    // Runs through both views, each with and without a cursor, since hiding marks must change
    // formats but never drop or move text.
    for (bool hide : {false, true}) {
        for (std::optional<std::size_t> cursor : {std::optional<std::size_t>{}, std::optional<std::size_t>{20}}) {
            MarkdownStyle st;
            st.hide_markdown = hide;
            st.cursor = cursor;
            LayoutJob job = layout_markdown(text, st, 500.0f);
            std::string joined;
            std::size_t at = 0;
            for (const LayoutRun& r : job.runs) {
                // Each run has to begin where the last one ended, which rules out both gaps and
                // overlaps.
                EXPECT_EQ(r.start, at);
                EXPECT_LT(r.start, r.end);  // no empty runs in a non-empty text
                joined += job.text.substr(r.start, r.end - r.start);
                at = r.end;
            }
            EXPECT_EQ(joined, text);
        }
    }
}

TEST(MarkdownHelpers, SmallTextFunctions) {
    EXPECT_EQ(without_whitespace(" a\tb\u00A0c \n"), "abc");
    EXPECT_EQ(count_leading_digits("123. x"), 3u);
    EXPECT_EQ(count_leading_digits("x1"), 0u);
    EXPECT_EQ(count_leading_digits(""), 0u);
    LayoutJob job;
    // An empty piece adds no run. For an entirely empty text layout_markdown still gives one empty
    // run, see EmptyText.
    append_run(job, "", base_format(S));
    EXPECT_TRUE(job.runs.empty());
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

TEST(MarkdownCacheKey, CursorCountsOnlyAsItsParagraphInTheCleanView) {
    const std::string text = "eins\nzwei\n\ndrei";  // lines start at 0, 5, 10, 11
    EXPECT_EQ(paragraph_at(text, 0), 0u);
    EXPECT_EQ(paragraph_at(text, 9), 0u);
    EXPECT_EQ(paragraph_at(text, 10), 1u);  // the blank line belongs to the paragraph after it
    EXPECT_EQ(paragraph_at(text, 14), 1u);
    // An offset beyond the end (the text has 15 characters) counts as the last paragraph.
    EXPECT_EQ(paragraph_at(text, 99), 1u);
    MarkdownStyle st;
    st.hide_markdown = true;
    // Sets the cursor in the captured style and leaves it there. Each call sets it before
    // computing its key, so the order in which a comparison evaluates its two calls does not
    // matter.
    auto key = [&](std::optional<std::size_t> c) {
        st.cursor = c;
        return markdown_style_key(st, text);
    };
    // Offsets 1 and 8 lie on different lines of the same paragraph, so the same marks are hidden
    // and the key may stay. Offset 12 is in the next paragraph, where other marks show.
    EXPECT_EQ(key(1), key(8));
    EXPECT_NE(key(1), key(12));
    EXPECT_NE(key(1), key(std::nullopt));
    st.hide_markdown = false;
    // The same two offsets that differed above now give one key, because the plain view looks the
    // same wherever the cursor is.
    EXPECT_EQ(key(1), key(12));
    // Copied with whatever cursor the last call left, so the font size is the only difference
    // between the two styles.
    MarkdownStyle other = st;
    other.font_size = 17.0f;
    EXPECT_NE(markdown_style_key(other, text), markdown_style_key(st, text));
}

}  // namespace
}  // namespace qv
