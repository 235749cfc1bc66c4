// Property access by ASCII-case-insensitive key, truth values, and tags.
#include <gtest/gtest.h>

#include "store/note.hpp"

namespace qv {
namespace {

using V = FrontmatterValue;
using Entries = std::vector<FrontmatterEntry>;
using Strings = std::vector<std::string>;

// Checks how properties are found and changed by key and how tags are read from them, on entry
// lists built in memory. A lookup takes the first entry whose key matches with A-Z folded and
// stops there, even if that entry yields no value. Setting follows the same first match, so what
// is written is what the next lookup finds. Tags pass through normalisation both when read and
// when set. The helper wraps a list in a Note because tag reading belongs to the note.
Note note_with(Entries e) {
    Note n;
    n.frontmatter = std::move(e);
    return n;
}

// The raw "Title" hides the later "title", so the result is nothing rather than "X". A list gives
// its first item and an empty list gives nothing, whereas an empty text is a present value.
TEST(FrontmatterGet, FirstMatchingEntryOnly) {
    const Entries e = {{"Title", V::raw("|\n  x")}, {"title", V::text("X")}, {"list", V::list({"a", "b"})},
                       {"none", V::list({})},       {"leer", V::text("")}};
    EXPECT_EQ(frontmatter_get(e, "title"), std::nullopt);
    EXPECT_EQ(frontmatter_get(e, "LIST"), "a");
    EXPECT_EQ(frontmatter_get(e, "none"), std::nullopt);
    EXPECT_EQ(frontmatter_get(e, "leer"), "");
    EXPECT_EQ(frontmatter_get(e, "missing"), std::nullopt);
    EXPECT_EQ(frontmatter_get(e, " title"), std::nullopt);  // no trimming
    // Only A-Z fold: "Ä" and "ä" are different keys.
    EXPECT_EQ(frontmatter_get({{"\xC3\x84", V::text("x")}}, "\xC3\xA4"), std::nullopt);
}

// Only "true", "yes" and "ja" count, in any ASCII case and without trimming. The value is picked
// as in a plain lookup: a list is judged by its first item, raw text never counts, and an earlier
// "nein" beats a later "true".
TEST(FrontmatterBool, TruthValues) {
    for (const char* t : {"true", "TRUE", "Yes", "ja", "JA", "tRuE"}) EXPECT_TRUE(frontmatter_bool({{"p", V::text(t)}}, "p")) << t;
    for (const char* t : {" true", "true ", "1", "on", "wahr", "", "nein", "falsch"})
        EXPECT_FALSE(frontmatter_bool({{"p", V::text(t)}}, "p")) << t;
    EXPECT_FALSE(frontmatter_bool({{"p", V::list({})}}, "p"));
    EXPECT_FALSE(frontmatter_bool({{"p", V::raw("true")}}, "p"));
    EXPECT_FALSE(frontmatter_bool({}, "p"));
    EXPECT_TRUE(frontmatter_bool({{"p", V::list({"ja", "nein"})}}, "p"));
    EXPECT_FALSE(frontmatter_bool({{"pinned", V::text("nein")}, {"Pinned", V::text("true")}}, "pinned"));
}

// The first match keeps its place and its spelling "Pinned" while only the value changes; the
// later duplicate is left alone. Without a match the entry goes to the end under the given key.
TEST(FrontmatterSet, ReplaceKeepsKeyAppendOtherwise) {
    Entries e = {{"a", V::text("1")}, {"Pinned", V::text("nein")}, {"pinned", V::text("x")}};
    frontmatter_set(e, "pinned", V::text("true"));
    EXPECT_EQ(e, (Entries{{"a", V::text("1")}, {"Pinned", V::text("true")}, {"pinned", V::text("x")}}));
    frontmatter_set(e, "archived", V::list({"z"}));
    EXPECT_EQ(e.back(), (FrontmatterEntry{"archived", V::list({"z"})}));
}

// Both spellings must go: if only the first were removed, "PINNED: ja" would become the first
// match and the property would read as true again.
TEST(FrontmatterSetBool, FalseRemovesEveryMatch) {
    Entries e = {{"pinned", V::text("true")}, {"a", V::text("1")}, {"PINNED", V::text("ja")}, {"b", V::text("2")}};
    frontmatter_set_bool(e, "pinned", false);
    EXPECT_EQ(e, (Entries{{"a", V::text("1")}, {"b", V::text("2")}}));
    frontmatter_set_bool(e, "archived", true);
    EXPECT_EQ(e.back(), (FrontmatterEntry{"archived", V::text("true")}));
    EXPECT_TRUE(key_differs_ignore_case("tags", "tag"));
    EXPECT_FALSE(key_differs_ignore_case("TaG", "tag"));
}

// Outer blanks and leading "#" signs go, then each part between slashes is trimmed and empty parts
// are dropped: "  ##projekt / buch//" becomes "projekt/buch". A "#" further in stays, as in
// "a/#b".
TEST(Tags, NormalizeTag) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"  ##projekt / buch//", "projekt/buch"},
        {"#", ""},
        {"/", ""},
        {"   ", ""},
        {"#Projekt", "Projekt"},
        {"# a", "a"},
        {"a#b", "a#b"},
        {"a/#b", "a/#b"},
        {"\u00A0#x\u00A0/ y ", "x/y"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normalize_tag(in), out) << in;
}

// Both helpers trim the pieces and drop empty ones, so doubled or trailing separators add nothing.
TEST(Tags, SplitHelpers) {
    EXPECT_EQ(split_list_text(" a , b,,c ,"), (Strings{"a", "b", "c"}));
    EXPECT_EQ(split_list_text(", ,,  "), Strings{});
    EXPECT_EQ(split_tag_path(" a / /b/ "), (Strings{"a", "b"}));
}

// Text splits at commas and spaces but not at tabs; list items are not split at spaces. "tags" is
// read before "tag" whatever their order, and only the first "tags" entry counts. Duplicates are
// found after normalising and with case kept, so "#buch " and " buch/ " fold into "buch" but not
// into "Buch".
TEST(Tags, FromTextListAndRaw) {
    struct Case {
        const char* name;
        Entries entries;
        Strings tags;
    };
    const std::vector<Case> cases = {
        {"commas and spaces", {{"tags", V::text("a,, b  c")}}, {"a", "b", "c"}},
        {"hash marks", {{"tags", V::text("#projekt #privat")}}, {"projekt", "privat"}},
        {"tag beside tags", {{"tags", V::text("a, b")}, {"Tag", V::text("c")}}, {"a", "b", "c"}},
        {"tag before tags still after", {{"tag", V::text("c")}, {"TAGS", V::list({"a"})}}, {"a", "c"}},
        {"only first tags entry", {{"tags", V::list({"a"})}, {"tags", V::list({"b"})}}, {"a"}},
        {"raw gives none", {{"tags", V::raw("|\n  a")}}, {}},
        {"case kept, duplicates dropped", {{"tags", V::list({"Buch", "buch", "#buch ", " buch/ "})}}, {"Buch", "buch"}},
        {"tab does not split text", {{"tags", V::text("a\tb")}}, {"a\tb"}},
        {"list items not split at spaces", {{"tags", V::list({"a b", "x/ y"})}}, {"a b", "x/y"}},
        {"empty list", {{"tags", V::list({})}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(note_with(c.entries).tags(), c.tags);
    }
}

// A tag covers itself and everything below it, so a match must end at a slash or at the tag's end;
// "buch" therefore does not match "buchhaltung".
TEST(Tags, HasTagAtSlashBoundariesOnly) {
    const Note n = note_with({{"tags", V::list({"buch/roman/entwurf", "x"})}});
    EXPECT_TRUE(n.has_tag("buch"));
    EXPECT_TRUE(n.has_tag("buch/roman"));
    EXPECT_TRUE(n.has_tag("buch/roman/entwurf"));
    EXPECT_FALSE(n.has_tag("bu"));
    EXPECT_FALSE(n.has_tag("buch/rom"));
    EXPECT_FALSE(n.has_tag("Buch"));
    EXPECT_FALSE(note_with({{"tags", V::list({"buchhaltung"})}}).has_tag("buch"));
}

TEST(Tags, SetTags) {
    Entries e = {{"title", V::text("T")}, {"tag", V::text("alt")}};
    // With no "tags" entry present a new one goes to the front, and the old "tag" entry is
    // removed, as its value would otherwise still be read beside the new list.
    frontmatter_set_tags(e, {"neu"});
    EXPECT_EQ(e, (Entries{{"tags", V::list({"neu"})}, {"title", V::text("T")}}));

    Entries keep = {{"a", V::text("1")}, {"Tags", V::text("x")}, {"TAG", V::text("y")}, {"tags", V::list({"z"})}};
    // The first "Tags" keeps its key and place, "TAG" goes, and the later "tags" may stay because
    // reading ignores it. The six inputs shrink to three: "#buch" repeats "buch", and "" and "##"
    // normalise to nothing.
    frontmatter_set_tags(keep, {" #Buch ", "buch", "#buch", "", "##", "a / b"});
    EXPECT_EQ(keep, (Entries{{"a", V::text("1")}, {"Tags", V::list({"Buch", "buch", "a/b"})}, {"tags", V::list({"z"})}}));

    // Clearing the tags keeps the entry as an empty list, which is written out as "[]".
    frontmatter_set_tags(keep, {});
    EXPECT_EQ(keep[1], (FrontmatterEntry{"Tags", V::list({})}));
    EXPECT_EQ(write_frontmatter({keep[1]}), "Tags: []\n");
}

}  // namespace
}  // namespace qv
