// Titles, headings, stems, tasks, word counts, images, previews, file-name
// stems from titles and the case-insensitive order.
#include <gtest/gtest.h>

#include <algorithm>

#include "store/image_line.hpp"
#include "store/note.hpp"
#include "store/text.hpp"

namespace qv {
namespace {

using V = FrontmatterValue;

// Fills the fields directly, without the parser, so body and properties reach the tested functions
// unchanged, CRLF included. The default path matters for titles, which fall back to the stem
// "Datei".
Note make(std::string body, std::vector<FrontmatterEntry> fm = {}, std::string path = "/v/Datei.md") {
    Note n;
    n.path = path;
    n.body = std::move(body);
    n.frontmatter = std::move(fm);
    return n;
}

TEST(NoteTitle, Rules) {
    struct Case {
        const char* name;
        Note note;
        std::string title;
    };
    // A title is looked for in the first "title" property, whatever its letter case, then in a
    // first-level heading on the first non-blank line, then in the file name, and last comes
    // "Unbenannt". A blank, empty or Raw property counts as none, but a second "title" entry is
    // not tried: with Raw text first and "X" second, the heading "H" wins.
    const std::vector<Case> cases = {
        {"blank property falls to heading", make("# Hallo\n", {{"title", V::text("  ")}}), "Hallo"},
        {"property wins over heading", make("# Hallo\n", {{"Title", V::text("Welt")}}), "Welt"},
        {"property not trimmed", make("", {{"title", V::text(" Welt ")}}), " Welt "},
        {"list gives first item", make("", {{"TITLE", V::list({"L", "M"})}}), "L"},
        {"only first title entry", make("# H\n", {{"title", V::raw("|\n  x")}, {"title", V::text("X")}}), "H"},
        {"empty list", make("", {{"title", V::list({})}}), "Datei"},
        {"second-level heading", make("## Zwei\n", {}, "/v/a.b.c.md"), "a.b.c"},
        {"no space after hash", make("#Wort\n"), "Datei"},
        {"leading spaces and blank lines", make("\n  \n   #   Wort  \n"), "Wort"},
        {"empty heading", make("# \nText"), "Datei"},
        {"only first non-blank line", make("Text\n# Später\n"), "Datei"},
        {"no file name", make("", {}, "/v/"), "Unbenannt"},
        {"hidden file stem", make("", {}, "/v/.notiz"), ".notiz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.note.title(), c.title);
    }
}

TEST(NoteViews, FirstHeadingAndStem) {
    // The first line holds just a carriage return and counts as blank, so the heading is still
    // found.
    EXPECT_EQ(make("\r\n# Kopf \r\nText").first_heading(), "Kopf");
    EXPECT_EQ(make("").first_heading(), std::nullopt);
    EXPECT_EQ(make("#\tx").first_heading(), std::nullopt);
    EXPECT_EQ(make("", {}, "/v/x.tar.gz").file_stem(), "x.tar");
    // A file name may hold bytes that are not UTF-8; they become U+FFFD, so the stem can be shown
    // as text.
    EXPECT_EQ(make("", {}, "/v/bad\xFF.md").file_stem(), "bad\xEF\xBF\xBD");
}

TEST(NoteViews, OpenTask) {
    EXPECT_TRUE(make("Text\n  - [ ]").has_open_task());
    EXPECT_TRUE(make("* [ ] x").has_open_task());
    EXPECT_TRUE(make("\t- [ ]x").has_open_task());
    EXPECT_FALSE(make("- [x] fertig\n- [X] auch").has_open_task());
    // Just "-" and "*" followed by a space introduce a task; a plus sign, a number or a missing
    // space does not.
    EXPECT_FALSE(make("+ [ ] plus\n1. [ ] nummer\n-[ ] eng").has_open_task());
    EXPECT_FALSE(make("").has_open_task());
}

TEST(NoteViews, WordCount) {
    // Pieces without a letter or digit do not count: the hash, dash, box and rule drop out,
    // leaving Titel, zwei, Wörter and fett.
    EXPECT_EQ(make("# Titel\n- [ ] zwei Wörter\n---\n**fett**\n").word_count(), 4u);
    EXPECT_EQ(make("# - | *** --- ").word_count(), 0u);
    // The no-break space separates words, "½" counts as a number, and the two Han characters
    // without a space are one word.
    EXPECT_EQ(make("über\u00A0straße 42 ½ 漢字").word_count(), 5u);
    EXPECT_EQ(make("").word_count(), 0u);
}

TEST(NoteViews, FirstImage) {
    // An image counts only if it fills its line, so the one after "Text" is passed over and the
    // second line decides.
    EXPECT_EQ(make("Text ![a](no.png)\n  ![Bild](<Bilder/a b.png> \"Titel\")  \n![x](y.png)").first_image(),
              "Bilder/a b.png");
    EXPECT_EQ(make("Text\n[link](x.png)").first_image(), std::nullopt);
}

TEST(ParseImageLine, Cases) {
    struct Case {
        const char* line;
        std::optional<ImageLine> result;
    };
    // The alt text ends at the first "](" and the target at the closing parenthesis that ends the
    // line. So "b](c.png" and "x(1).png" are whole targets, and text after the parenthesis rules
    // the line out. A target left empty once spaces and angle brackets are gone is no image.
    const std::vector<Case> cases = {
        {"![alt](a.png)", ImageLine{"alt", "a.png"}},
        {"  ![ alt ](  a.png  )  ", ImageLine{" alt ", "a.png"}},
        {"![](a.png \"Titel\")", ImageLine{"", "a.png"}},
        {"![a](<x y.png>)", ImageLine{"a", "x y.png"}},
        {"![a](<<x>>)", ImageLine{"a", "x"}},
        {"![a](b](c.png)", ImageLine{"a", "b](c.png"}},
        {"![a](x.png) text", std::nullopt},
        {"![a](x(1).png)", ImageLine{"a", "x(1).png"}},
        {"![a]()", std::nullopt},
        {"![a](<>)", std::nullopt},
        {"![a]( )", std::nullopt},
        {"![a] (x.png)", std::nullopt},
        {"[a](x.png)", std::nullopt},
        {"![a](x.png", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_image_line(c.line), c.result) << c.line;
}

TEST(NotePreview, CleaningOrder) {
    struct Case {
        const char* name;
        std::string body;
        std::string preview;
    };
    // Line prefixes are tried once each in a fixed order. The quote mark comes after the hyphen,
    // so "> - x" keeps its dash. Marks go in order too: taking "**" out of "_**_x" leaves "__x",
    // and then "__" goes as well. The title heading is dropped only before any other content, and
    // an image line counts as content although it is not shown.
    const std::vector<Case> cases = {
        {"title, link, bold, table",
         "# Titel\n\nDrei **fette** [Worte](http://x)\n| A | B |\n| --- | --- |\n| 1 | 2 |\n",
         "Drei fette Worte A B 1 2"},
        {"second-level heading shown", "## Zwei\nText", "Zwei Text"},
        {"later title heading is text", "# Eins\nText\n# Zwei", "Text Zwei"},
        {"leading blank and fence lines skipped before title", "\n```\n# T\nx\n```\n", "x"},
        {"image line skipped but sets flag", "![b](b.png)\n# Kein Titel", "Kein Titel"},
        {"prefixes in order", "- [ ] * - > + Aufgabe", "Aufgabe"},
        {"each prefix at most once", "- - x", "- x"},
        {"ticked box and quote", "- [x] erledigt\n> Zitat\n+ plus", "erledigt Zitat plus"},
        {"quote then list mark", "> - x", "- x"},
        {"marks removed", "~~weg~~ ==hell== __unter__ `code` **fett**", "weg hell unter code fett"},
        {"marks removed in order", "_**_x", "x"},
        {"inline image keeps mark and alt", "Sieh ![Bild](b.png) hier", "Sieh !Bild hier"},
        {"unclosed links stay", "[offen und ] (x) und [a](b", "[offen und ] (x) und [a](b"},
        {"first ] decides", "[a [b](c)", "a [b"},
        {"bars become spaces", "a|b||c", "a b c"},
        {"code lines stay", "```js\nlet x = 1;\n```", "let x = 1;"},
        {"white space runs", "  a \t  b\u00A0\u00A0c  ", "a b c"},
        {"hash-only line", "#\n####\nx", "x"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(make(c.body).preview(160), c.preview);
    }
}

TEST(NotePreview, CutAtMaxCharacters) {
    const std::string exact(160, 'a');
    EXPECT_EQ(make(exact).preview(160), exact);

    std::string over = std::string(159, 'b') + " c";  // 161 characters
    // The cut after 160 characters leaves a trailing space, which is removed before the ellipsis
    // is added.
    EXPECT_EQ(make(over).preview(160), std::string(159, 'b') + "\u2026");

    // Characters, not bytes: 161 umlauts.
    std::string umlauts;
    for (int i = 0; i < 161; ++i) umlauts += "\xC3\xBC";
    const std::string p = make(umlauts).preview(160);
    // The ellipsis comes on top of the limit: 160 umlauts and one more character.
    EXPECT_EQ(char_count(p), 161u);
    EXPECT_TRUE(ends_with(p, "\u2026"));
    EXPECT_EQ(make(std::string(160, 'u')).preview(160).size(), 160u);

    // Lines join with single spaces before the cut.
    EXPECT_EQ(make("abc\ndef").preview(5), "abc d\u2026");
    EXPECT_EQ(make("abc\ndef").preview(4), "abc\u2026");
    EXPECT_EQ(make("abcd\nlong tail of text").preview(4), "abcd\u2026");
}

TEST(FileStemForTitle, Cases) {
    // Characters not allowed in file names and control characters become spaces, runs of spaces
    // shrink to one, and dots and spaces at both ends go. "Unbenannt" is used if nothing is left.
    // Dots inside, as in "v1.2", stay.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Plan: 1/2", "Plan 1 2"},
        {"???", "Unbenannt"},
        {"...", "Unbenannt"},
        {" \t\n", "Unbenannt"},
        {"", "Unbenannt"},
        {"<a>|\"b\"*\\c", "a b c"},
        {"a\x01\x7F\xC2\x85" "b", "a b"},
        {"  viele    Leerzeichen  ", "viele Leerzeichen"},
        {". . . und dann", "und dann"},
        {"Ende . .", "Ende"},
        {". ? .", "Unbenannt"},
        {".versteckt", "versteckt"},
        {"v1.2", "v1.2"},
        {"Über Größe", "Über Größe"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(file_stem_for_title(in), out) << in;

    EXPECT_EQ(file_stem_for_title(std::string(100, 'x')), std::string(80, 'x'));
    // The 80th character may be a space or a dot: the cut is not trimmed.
    EXPECT_EQ(file_stem_for_title(std::string(79, 'x') + " yy"), std::string(79, 'x') + " ");
    EXPECT_EQ(file_stem_for_title(std::string(79, 'x') + ".yy"), std::string(79, 'x') + ".");
}

TEST(FileStemForTitle, AtMost200BytesAtACharacterBoundary) {
    std::string title;
    // These are 320 bytes, so the byte limit applies before the limit of 80 characters: 50
    // characters fill the 200 bytes exactly.
    for (int i = 0; i < 80; ++i) title += "\xF0\x9F\x98\x80";  // 80 four-byte characters
    const std::string stem = file_stem_for_title(title);
    EXPECT_EQ(stem.size(), 200u);
    EXPECT_TRUE(is_valid_utf8(stem));

    std::string mixed = "a";
    // The "a" shifts the boundaries: 1 + 66 * 3 = 199 bytes fit, while one more character would
    // need 202. The cut must not split it.
    for (int i = 0; i < 79; ++i) mixed += "\xE2\x82\xAC";  // 1 + 79 * 3 = 238 bytes
    const std::string cut = file_stem_for_title(mixed);
    EXPECT_EQ(cut.size(), 199u);
    EXPECT_TRUE(is_valid_utf8(cut));

    std::string fits;
    for (int i = 0; i < 66; ++i) fits += "\xE2\x82\xAC";  // 198 bytes, 66 characters
    EXPECT_EQ(file_stem_for_title(fits), fits);
}

TEST(LessIgnoreCase, OrderAndStableSort) {
    EXPECT_TRUE(less_ignore_case("a", "B"));
    EXPECT_FALSE(less_ignore_case("B", "a"));
    EXPECT_TRUE(less_ignore_case("zebra", "\xC3\x84pfel"));  // z before Ä (UTF-8 order of ä)
    EXPECT_TRUE(less_ignore_case("ab", "abc"));
    // Names that differ only in case are equal: neither is less than the other, whichever way
    // round they are asked.
    EXPECT_FALSE(less_ignore_case("Abc", "aBC"));
    EXPECT_FALSE(less_ignore_case("aBC", "Abc"));
    EXPECT_FALSE(less_ignore_case("\xC3\x84", "\xC3\xA4"));

    std::vector<std::string> names = {"b", "Notiz", "A", "notiz", "a", "NOTIZ", "\xC3\x84rger", "zz"};
    // Equal names keep their input order, as with Notiz, notiz and NOTIZ; std::sort would not
    // promise that.
    std::stable_sort(names.begin(), names.end(), [](const std::string& x, const std::string& y) {
        return less_ignore_case(x, y);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"A", "a", "b", "Notiz", "notiz", "NOTIZ", "zz", "\xC3\x84rger"}));
}

}  // namespace
}  // namespace qv
