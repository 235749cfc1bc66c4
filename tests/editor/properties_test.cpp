// What the properties panel computes without drawing: hashtags, value texts,
// suggestions, the collapsed summary and the rules of its fields.
#include <gtest/gtest.h>

#include "editor/model/editor_metrics.hpp"
#include "editor/model/properties.hpp"

using namespace qv;

namespace {
using Tags = std::vector<std::string>;
FrontmatterEntry text_entry(std::string key, std::string value) { return {std::move(key), FrontmatterValue::text(std::move(value))}; }
}  // namespace

TEST(Properties, HashtagsAndTheInfoPanelsTagsRow) {
    EXPECT_EQ(hashtags({"a", "b/c"}), (Tags{"#a", "#b/c"}));
    EXPECT_TRUE(hashtags({}).empty());
    Note n;
    n.frontmatter = {{"tags", FrontmatterValue::list({"a", "b/c"})}};
    // The tags row is taken as the last row, so a row added after it breaks this check. Its value
    // joins the hashtags with single spaces.
    EXPECT_EQ(info_panel_rows(n, "x.md").back().value, "#a #b/c");
    n.frontmatter.clear();
    EXPECT_EQ(info_panel_rows(n, "x.md").back().value, "\u2013");
}

TEST(Properties, ValueTextOfEachKind) {
    EXPECT_EQ(property_value_text(FrontmatterValue::text(" so  ")), " so  ");
    EXPECT_EQ(property_value_text(FrontmatterValue::list({"A", "B"})), "A, B");
    EXPECT_EQ(property_value_text(FrontmatterValue::list({})), "");
    // Raw text is trimmed at its outer ends, unlike plain text: the leading spaces and the final
    // newline go, the inner line break and the indent of "zeile" stay.
    EXPECT_EQ(property_value_text(FrontmatterValue::raw("  |\n    zeile\n")), "|\n    zeile");
}

TEST(Properties, SuggestionsFilterCaseAndLimit) {
    const Tags known{"Projekt", "Projekt/Buch", "Reise"};
    EXPECT_EQ(tag_suggestions(known, tag_suggestion_query("buch"), {}), (Tags{"Projekt/Buch"}));
    // The query loses its "#", trailing slash, spaces and capitals, giving "projekt". A slash left
    // in would miss the plain "Projekt".
    EXPECT_EQ(tag_suggestions(known, tag_suggestion_query("#PROJEKT/ "), {}), (Tags{"Projekt", "Projekt/Buch"}));
    // What the note carries is never offered; the comparison is exact.
    EXPECT_EQ(tag_suggestions(known, "projekt", {"Projekt"}), (Tags{"Projekt/Buch"}));
    EXPECT_EQ(tag_suggestions(known, "projekt", {"projekt"}), (Tags{"Projekt", "Projekt/Buch"}));
    Tags many;
    for (int i = 0; i < 12; ++i) many.push_back("t" + std::to_string(i));
    // Twelve tags match "t"; the list stops at eight and keeps the order of the known tags, so
    // "t0" comes first.
    EXPECT_EQ(tag_suggestions(many, "t", {}).size(), 8u);
    EXPECT_EQ(tag_suggestions(many, "t", {}).front(), "t0");
    EXPECT_EQ(tag_suggestion_query(" #Über/ "), "über");
}

TEST(Properties, CollapsedSummary) {
    const std::vector<FrontmatterEntry> entries{{"Tags", FrontmatterValue::list({"a", "b/c"})},
                                                text_entry("status", "x"), text_entry("quelle", "y")};
    // Three entries give two others, because "Tags" is left out despite its capital; its values
    // come in through the first argument.
    EXPECT_EQ(collapsed_summary({"a", "b/c"}, entries), "#a #b/c  \u00B7 2 weitere");
    // An entry keyed "tag" counts as another property.
    EXPECT_EQ(collapsed_summary({"a"}, {text_entry("tag", "a")}), "#a  \u00B7 1 weitere");
    EXPECT_EQ(collapsed_summary({}, {}), "");
    // With properties but no tags the two spaces of the separator still lead the text; with
    // neither the summary is empty.
    EXPECT_EQ(collapsed_summary({}, {text_entry("status", "x")}), "  \u00B7 1 weitere");
}

TEST(Properties, NewTagCommitText) {
    const std::pair<const char*, const char*> cases[] = {
        {"projekt,", "projekt"}, {" ,,a, ", "a"}, {",", ""}, {"  ", ""}, {"#projekt/ buch ", "#projekt/ buch"}, {"a,b", "a,b"},
    };
    // Commas and spaces go at the ends alone, so "a,b" stays one text. The "#" and the space after
    // the slash are kept here and dealt with by add_tag.
    for (const auto& [in, out] : cases) EXPECT_EQ(new_tag_commit_text(in), out) << in;
    Tags tags{"a"};
    EXPECT_TRUE(add_tag(tags, "#projekt/ buch"));
    EXPECT_FALSE(add_tag(tags, "a"));
    EXPECT_FALSE(add_tag(tags, "#"));
    EXPECT_EQ(tags, (Tags{"a", "projekt/buch"}));
}

TEST(Properties, ChipEditCommit) {
    struct Case {
        std::size_t index;
        const char* text;
        Tags expected;
    } cases[] = {
        {1, "neu", {"a", "neu", "c"}},       // replaced in place
        {1, " #x / y ", {"a", "x/y", "c"}},  // normalised
        {1, "c", {"a", "c"}},                // the text of another chip: removed
        {1, "", {"a", "c"}},                 // empty: removed
        {1, "#", {"a", "c"}},
        {1, "b", {"a", "b", "c"}},           // unchanged
        {7, "z", {"a", "b", "c"}},           // no such chip
    };
    // The list is built anew for each case, because an edit can remove a chip and shift the ones
    // after it.
    for (const Case& c : cases) {
        Tags tags{"a", "b", "c"};
        commit_tag_edit(tags, c.index, c.text);
        EXPECT_EQ(tags, c.expected) << c.text;
    }
}

TEST(Properties, NewPropertyName) {
    EXPECT_EQ(new_property_name("Status:"), "Status");
    EXPECT_EQ(new_property_name("  ort::  "), "ort");
    // Outer spaces and trailing colons are dropped; a space inside the name, or nothing left at
    // all, gives no name.
    EXPECT_EQ(new_property_name("mit leer"), std::nullopt);
    EXPECT_EQ(new_property_name(" : "), std::nullopt);
    EXPECT_EQ(new_property_name(""), std::nullopt);
    // The singular counts as a tag key here, though collapsed_summary does not treat it as the
    // tags entry.
    EXPECT_TRUE(is_tag_key("TAGS") && is_tag_key("Tag"));
    EXPECT_FALSE(is_tag_key("tagged"));
}
