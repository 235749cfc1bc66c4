// The properties panel inside the application: chips, suggestions, property
// rows, the raw text and the header, driven by synthetic input. Every edit
// stays in memory until the autosave writes the note.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_fixture.hpp"
#include "editor/properties_panel.hpp"
#include "editor/text_field.hpp"
#include "store/fs.hpp"
#include "store/settings.hpp"

using namespace qv;

namespace {

using Tags = std::vector<std::string>;

// The tags become chips 0 and 1 and take no row, so the rows count from "status" as 0. The block
// text "notiz" stands for a value the table cannot edit. Its text is also what
// expect_written_only_by_autosave compares the file with.
const char* const kNote =
    "---\n"
    "tags: [alt, reise/asien]\n"
    "status: offen\n"
    "quellen:\n"
    "  - A\n"
    "  - B\n"
    "notiz: |\n"
    "  zeile eins\n"
    "---\n"
    "# Titel\n"
    "Text\n";

// One running application with a single note open. Tests make a fresh Panel for each case, so that
// neither edits nor focus carry over. app points to what f.start() returned and must not be used
// beyond f.
struct Panel {
    AppFixture f;
    std::filesystem::path path;
    App* app = nullptr;

    // The note has to be on disk before start(), which reads the vault; a file written later needs
    // a rescan. The closing frame draws the panel, so its pieces have positions to click.
    explicit Panel(const char* text = kNote, bool expanded = true) {
        path = f.write_note("Notizen/a.md", text);
        app = &f.start();
        app->fullscreen = false;  // Escape leaves full screen before the fields see it
        if (expanded) app->vault->settings.frontmatter_collapsed = false;
        f.frame();
    }
    // Looks the note up by path on each call, so no reference is kept across a rescan or a change
    // to the list of notes. The path must still be in the vault, as the index is used unchecked.
    Note& note() { return app->vault->notes.at(*app->note_index(path)); }
    // Part of the ids of the panel's text fields, so read it at the moment of the comparison.
    std::uint64_t gen() const { return app->editor.editor_generation; }

    // A piece that was not drawn fails the test, and the point returned lies outside the window,
    // so that a following click hits nothing. ASSERT cannot be used here because it returns
    // without a value.
    ImVec2 centre(std::string_view piece, std::size_t index = 0) {
        const auto r = properties_piece_rect(piece, index);
        EXPECT_TRUE(r) << piece << " " << index;
        return r ? r->GetCenter() : ImVec2(-100, -100);
    }
    bool shown(std::string_view piece, std::size_t index = 0) { return properties_piece_rect(piece, index).has_value(); }
    void click(std::string_view piece, std::size_t index = 0) {
        // The position is that of the last drawn frame and is taken before the click, which may
        // change the layout.
        const ImVec2 c = centre(piece, index);
        f.ui.click(*app, c.x, c.y);
        f.frame();  // what the click asked for shows
    }
    // A click on the column's empty space below the blocks.
    void click_elsewhere() {
        f.ui.click(*app, 1380, 880);
        f.frame();
    }
    void type(const std::u32string& text) {
        f.ui.type(text);
        f.ui.frames_until_idle(*app);
    }
    // One character per frame, as a person types.
    void type_slowly(const std::u32string& text) {
        for (char32_t c : text) type(std::u32string(1, c));
    }
    void tap(ImGuiKey key, ImGuiKeyChord mods = 0) {
        f.ui.tap(key, mods);
        f.ui.frames_until_idle(*app);
    }
    // Reads from the original path and expects the file to exist.
    std::string file() { return *read_file(path); }
    // Nothing on disk yet; one second after the last edit the note is written.
    void expect_written_only_by_autosave() {
        // Works only for a Panel built on kNote and before its first save, as the file must still
        // hold exactly that text. Call it at most once per Panel.
        EXPECT_EQ(file(), kNote);
        // 1.2 seconds is just over the one second that the autosave waits after the last edit.
        f.after(1.2f);
        EXPECT_FALSE(note().dirty);
    }
    // Finds the first entry with exactly this key, case included, or gives nullptr. The pointer
    // goes into the note's frontmatter, so ask again after an edit instead of keeping it.
    const FrontmatterValue* value(std::string_view key) {
        for (const auto& e : note().frontmatter)
            if (e.key == key) return &e.value;
        return nullptr;
    }
};

}  // namespace

TEST(PropertiesPanel, TypedTagsAreCommittedByCommaSpaceOrEnter) {
    // Cleaning removes a leading # and also whitespace within the tag: "#projekt/ buch " becomes
    // projekt/buch. A lone comma leaves nothing to commit and stays in the field, while a tag the
    // note already has empties the field without marking the note.
    struct Case {
        std::u32string typed;
        ImGuiKey key;  // pressed after typing, or none
        Tags tags;
        std::string left_in_field;
        bool dirty;
        bool focused;
    } cases[] = {
        {U"projekt/buch,", ImGuiKey_None, {"alt", "reise/asien", "projekt/buch"}, "", true, true},
        {U"#projekt/ buch ", ImGuiKey_None, {"alt", "reise/asien", "projekt/buch"}, "", true, true},
        {U"neu", ImGuiKey_Enter, {"alt", "reise/asien", "neu"}, "", true, false},
        {U"neu", ImGuiKey_Tab, {"alt", "reise/asien", "neu"}, "", true, false},
        {U",", ImGuiKey_None, {"alt", "reise/asien"}, ",", false, true},          // nothing to commit
        {U"alt,", ImGuiKey_None, {"alt", "reise/asien"}, "", false, true},        // already there
    };
    for (const Case& c : cases) {
        Panel p;
        p.click("newtag");
        p.type(c.typed);
        if (c.key != ImGuiKey_None) p.tap(c.key);
        EXPECT_EQ(p.note().tags(), c.tags) << "typed " << c.tags.size();
        EXPECT_EQ(p.app->editor.new_tag_text, c.left_in_field);
        EXPECT_EQ(p.note().dirty, c.dirty);
        EXPECT_EQ(p.note().last_edit.has_value(), c.dirty);
        // Comma and space keep the focus so that the next tag can be typed at once; Enter and Tab
        // commit and give it up.
        EXPECT_EQ(focused_text_field() == text_field_id("newtag", p.gen(), 0), c.focused);
        if (c.dirty) {
            p.expect_written_only_by_autosave();
            // The note came with its tags in brackets on one line but is written with one item per
            // line, so the search is for the new form of the last tag.
            EXPECT_NE(p.file().find("  - " + c.tags.back() + "\n"), std::string::npos) << p.file();
        }
    }
}

// Losing the focus to a click is not a commit for a new tag, unlike Tab, and unlike an opened
// chip, which is committed when left.
TEST(PropertiesPanel, ClickingElsewhereKeepsTheTypedTagUncommitted) {
    Panel p;
    p.click("newtag");
    p.type(U"halb");
    p.click_elsewhere();
    EXPECT_EQ(p.app->editor.new_tag_text, "halb");
    EXPECT_EQ(p.note().tags(), (Tags{"alt", "reise/asien"}));
    EXPECT_FALSE(p.note().dirty);
}

TEST(PropertiesPanel, SuggestionClickAddsTheKnownPath) {
    Panel p;
    p.f.write_note("Notizen/b.md", "---\ntags: [Projekt/Buch, Reise]\n---\nb\n");
    // The second file was written after the start, so the vault learns of its tags only through
    // this.
    p.app->vault->rescan();
    p.f.frame();
    p.click("newtag");
    p.type(U"buch");
    ASSERT_TRUE(p.shown("suggestion", 0));
    // Pieces are counted from 0: index 0 shown and index 1 missing means exactly one suggestion.
    // The lower-case "buch" finds the second part of Projekt/Buch, and the click adds the whole
    // path in its known spelling.
    EXPECT_FALSE(p.shown("suggestion", 1));
    p.click("suggestion", 0);
    EXPECT_EQ(p.note().tags(), (Tags{"alt", "reise/asien", "Projekt/Buch"}));
    EXPECT_EQ(p.app->editor.new_tag_text, "");
    EXPECT_TRUE(p.note().dirty);
    EXPECT_FALSE(p.shown("suggestion", 0));
    p.expect_written_only_by_autosave();

    // Tags the note carries are never offered.
    p.click("newtag");
    p.type(U"buch");
    EXPECT_FALSE(p.shown("suggestion", 0));
    // Selects the text in the field, so that what is typed next replaces it rather than being
    // appended.
    p.tap(ImGuiKey_A, ImGuiMod_Ctrl);
    // This would match reise/asien, which is left out because the note has it.
    p.type(U"asi");
    EXPECT_FALSE(p.shown("suggestion", 0));
    p.tap(ImGuiKey_A, ImGuiMod_Ctrl);
    p.type(U"REI");
    // The parent of the note's reise/asien, and Reise from the other note.
    EXPECT_TRUE(p.shown("suggestion", 1));
    EXPECT_FALSE(p.shown("suggestion", 2));
}

TEST(PropertiesPanel, ChipEditReplacesRemovesOrCancels) {
    // The chip clicked is "alt". A new text takes its place in the order, the text of the other
    // chip leaves that tag only once, and a lone # cleans down to nothing, which removes the chip.
    // Escape leaves the note untouched.
    struct Case {
        const char32_t* typed;
        ImGuiKey key;
        Tags tags;
        bool dirty;
    } cases[] = {
        {U"neu/sub", ImGuiKey_Enter, {"neu/sub", "reise/asien"}, true},  // replaced in place
        {U"reise/asien", ImGuiKey_Enter, {"reise/asien"}, true},         // another chip's text
        {U"#", ImGuiKey_Enter, {"reise/asien"}, true},                   // a lone #
        {U"weg", ImGuiKey_Escape, {"alt", "reise/asien"}, false},        // cancelled
    };
    for (const Case& c : cases) {
        Panel p;
        p.click("chip", 0);
        ASSERT_TRUE(p.app->editor.tag_edit);
        EXPECT_EQ(p.app->editor.tag_edit->text, "alt");
        EXPECT_EQ(p.app->editor.tag_edit->index, 0u);
        // The click also gives the new field the focus, so the keys below reach it without a
        // second click.
        EXPECT_EQ(focused_text_field(), text_field_id("edittag", p.gen(), 0));
        p.tap(ImGuiKey_A, ImGuiMod_Ctrl);
        p.type(c.typed);
        p.tap(c.key);
        EXPECT_FALSE(p.app->editor.tag_edit);
        EXPECT_EQ(p.note().tags(), c.tags);
        EXPECT_EQ(p.note().dirty, c.dirty);
        if (c.dirty) p.expect_written_only_by_autosave();
    }
}

// Leaving an opened chip commits its text even if nothing was typed. The tags stay equal, yet the
// note counts as edited, which Escape avoids.
TEST(PropertiesPanel, ChipClickedAndLeftStillMarksTheNote) {
    Panel p;
    p.click("chip", 1);
    p.click_elsewhere();
    EXPECT_FALSE(p.app->editor.tag_edit);
    EXPECT_EQ(p.note().tags(), (Tags{"alt", "reise/asien"}));
    EXPECT_TRUE(p.note().dirty);
}

TEST(PropertiesPanel, ChipRemoveButton) {
    Panel p;
    p.click("chip_remove", 0);
    EXPECT_EQ(p.note().tags(), (Tags{"reise/asien"}));
    EXPECT_TRUE(p.note().dirty);
    EXPECT_TRUE(p.note().last_edit);
    p.expect_written_only_by_autosave();
    // No other part of the note's text contains these letters, so a plain search of the whole file
    // is enough.
    EXPECT_EQ(p.file().find("alt"), std::string::npos);
}

TEST(PropertiesPanel, PropertyValuesAreEditedInTheirRows) {
    Panel p;
    // Row 0 "status" (a text), row 1 "quellen" (a list), row 2 "notiz" (a block, read-only).
    EXPECT_FALSE(p.shown("fmval", 2));
    p.click("fmval", 0);
    p.tap(ImGuiKey_A, ImGuiMod_Ctrl);
    p.type(U"fertig");
    EXPECT_EQ(*p.value("status"), FrontmatterValue::text("fertig"));
    EXPECT_TRUE(p.note().dirty);
    // The list shows as "A, B"; typed on one key at a time it gains an item.
    p.click("fmval", 1);
    p.tap(ImGuiKey_End);
    // The list is read anew at each key, and "A, B," still means two items. If the field were
    // refilled from the list in between, the comma would vanish and C would be added to B.
    p.type_slowly(U", C");
    EXPECT_EQ(*p.value("quellen"), FrontmatterValue::list({"A", "B", "C"}));
    p.expect_written_only_by_autosave();
    // Checks the order as well: both edited entries keep their places, and the read-only block
    // after them is written back with its line intact.
    EXPECT_NE(p.file().find("status: fertig\nquellen:\n  - A\n  - B\n  - C\nnotiz: |\n  zeile eins\n"), std::string::npos)
        << p.file();
}

TEST(PropertiesPanel, PropertyRemoveButton) {
    Panel p;
    // Counts rows as "fmval" does, so 1 is the list "quellen".
    p.click("property_remove", 1);
    EXPECT_EQ(p.value("quellen"), nullptr);
    ASSERT_NE(p.value("status"), nullptr);
    EXPECT_TRUE(p.note().dirty);
    p.expect_written_only_by_autosave();
}

TEST(PropertiesPanel, AddRow) {
    // The colon typed after a name is dropped. A name with a space in it is refused, as is one
    // that differs from an existing key only in case. The field is emptied in each of the three
    // cases.
    struct Case {
        std::u32string typed;
        std::optional<std::string> added;
    } cases[] = {
        {U"Ort:", "Ort"},
        {U"mit leer", std::nullopt},
        {U"Status", std::nullopt},  // exists (case ignored): keeps its value
    };
    for (const Case& c : cases) {
        Panel p;
        const std::size_t before = p.note().frontmatter.size();
        p.click("newprop");
        p.type(c.typed);
        p.tap(ImGuiKey_Enter);
        EXPECT_EQ(p.app->editor.new_property_text, "");
        EXPECT_EQ(*p.value("status"), FrontmatterValue::text("offen"));
        if (c.added) {
            ASSERT_EQ(p.note().frontmatter.size(), before + 1);
            // The new property goes to the end with an empty text as its value.
            EXPECT_EQ(p.note().frontmatter.back(), (FrontmatterEntry{*c.added, FrontmatterValue::text("")}));
            EXPECT_TRUE(p.note().dirty);
            p.expect_written_only_by_autosave();
        } else {
            EXPECT_EQ(p.note().frontmatter.size(), before);
            EXPECT_FALSE(p.note().dirty);
        }
    }
}

TEST(PropertiesPanel, RawModeRoundTrip) {
    Panel p;
    p.app->vault->settings.frontmatter_mode = "raw";
    p.f.frame();
    EXPECT_FALSE(p.shown("header"));
    const std::string start = write_frontmatter(p.note().frontmatter);
    // The buffer starts with the frontmatter as the program writes it, not with the characters of
    // the file.
    EXPECT_EQ(p.app->editor.raw_frontmatter_text, start);
    p.click("rawfm");
    p.tap(ImGuiKey_End, ImGuiMod_Ctrl);
    p.type(U"ort:    Berlin   ");
    // The note follows at once; the buffer keeps what was typed, although it
    // does not read back the same.
    const std::string typed = start + "ort:    Berlin   ";
    EXPECT_EQ(p.app->editor.raw_frontmatter_text, typed);
    EXPECT_EQ(*p.value("ort"), FrontmatterValue::text("Berlin"));
    // Holds the written form of the note's frontmatter, not the typed text. The typed line has
    // extra spaces, so comparing the buffer itself would look like an outside change and overwrite
    // it.
    EXPECT_EQ(p.app->editor.raw_frontmatter_synced, write_frontmatter(p.note().frontmatter));
    EXPECT_TRUE(p.note().dirty);
    // Further frames show that the buffer is not refilled while the note stays as the typing left
    // it.
    p.f.frames(3);
    EXPECT_EQ(p.app->editor.raw_frontmatter_text, typed);
    p.expect_written_only_by_autosave();
    EXPECT_NE(p.file().find("ort: Berlin\n---\n"), std::string::npos);
    EXPECT_EQ(p.app->editor.raw_frontmatter_text, typed);

    // A change by other means refills the buffer.
    frontmatter_set(p.note().frontmatter, "pinned", FrontmatterValue::text("true"));
    p.f.frame();
    EXPECT_EQ(p.app->editor.raw_frontmatter_text, write_frontmatter(p.note().frontmatter));
    EXPECT_NE(p.app->editor.raw_frontmatter_text.find("pinned: true\n"), std::string::npos);

    // Emptied, the frontmatter goes.
    p.click("rawfm");
    p.tap(ImGuiKey_A, ImGuiMod_Ctrl);
    p.tap(ImGuiKey_Delete);
    EXPECT_TRUE(p.note().frontmatter.empty());
}

TEST(PropertiesPanel, RawBufferBelongsToTheNoteOnShow) {
    // Text typed for one note never shows for the next, even when the two
    // frontmatters serialise alike.
    Panel p("# Ohne\n");
    p.f.write_note("Notizen/b.md", "# Auch ohne\n");
    p.app->vault->rescan();
    p.app->vault->settings.frontmatter_mode = "raw";
    p.f.frame();
    p.click("rawfm");
    // A comment line makes no entry, so this note's frontmatter stays empty, just like that of the
    // other one. Comparing the written forms alone could not tell that the note has changed.
    p.type(U"# erst ein Kommentar");
    EXPECT_EQ(p.app->editor.raw_frontmatter_text, "# erst ein Kommentar");
    EXPECT_TRUE(p.note().frontmatter.empty());
    // A copy of the path and not a reference into the list of notes, which opening a note may
    // alter.
    const auto other = p.app->vault->notes.at(*p.app->note_index(p.f.vault_root() / "Notizen/b.md")).path;
    p.app->open_note(other);
    p.f.frame();
    EXPECT_EQ(p.app->editor.raw_frontmatter_text, "");
}

TEST(PropertiesPanel, HeaderCollapsesAndSavesTheSettingAtOnce) {
    // Leaves the collapsed setting at its default, as the other tests open the panel first.
    Panel p(kNote, false);
    const auto settings_file = p.f.vault_root() / ".quorvel" / "settings.json";
    EXPECT_TRUE(p.shown("header"));
    EXPECT_FALSE(p.shown("chip", 0));
    p.click("header");
    EXPECT_FALSE(p.app->vault->settings.frontmatter_collapsed);
    EXPECT_TRUE(p.shown("chip", 0));
    // Checked right after the click with no time passed, so the setting does not wait for the
    // autosave. ASSERT guards the reads below.
    ASSERT_TRUE(read_file(settings_file));
    EXPECT_NE(read_file(settings_file)->find("\"frontmatter_collapsed\": false"), std::string::npos);
    p.click("header");
    EXPECT_TRUE(p.app->vault->settings.frontmatter_collapsed);
    EXPECT_NE(read_file(settings_file)->find("\"frontmatter_collapsed\": true"), std::string::npos);
    // Folding the panel is a setting of the vault and no edit of the note.
    EXPECT_FALSE(p.note().dirty);
    EXPECT_EQ(p.file(), kNote);
}

TEST(PropertiesPanel, ModeHiddenDrawsNothingAndUnknownModesShowTheTable) {
    Panel p;
    p.app->vault->settings.frontmatter_mode = "hidden";
    p.f.frame();
    EXPECT_FALSE(p.shown("header"));
    EXPECT_FALSE(p.shown("rawfm"));
    // The mode is compared with case, so "Raw" is not the raw mode and falls back to the table.
    p.app->vault->settings.frontmatter_mode = "Raw";
    p.f.frame();
    EXPECT_TRUE(p.shown("header"));
    EXPECT_TRUE(p.shown("chip", 0));
}

TEST(PropertiesPanel, RowsWithTheSameKeyAreEditedAndRemovedOnTheirOwn) {
    // The keys differ only in case, so a lookup that ignores case would find the first entry for
    // both. Editing row 1 must therefore go by its position: "zwei" becomes "zwei!" and "eins"
    // stays.
    const char* text = "---\nstatus: eins\nStatus: zwei\n---\nx\n";
    Panel p(text);
    p.click("fmval", 1);
    p.tap(ImGuiKey_End);
    p.type(U"!");
    ASSERT_EQ(p.note().frontmatter.size(), 2u);
    EXPECT_EQ(p.note().frontmatter[0].value, FrontmatterValue::text("eins"));
    EXPECT_EQ(p.note().frontmatter[1].value, FrontmatterValue::text("zwei!"));
    p.click("property_remove", 1);
    ASSERT_EQ(p.note().frontmatter.size(), 1u);
    EXPECT_EQ(p.note().frontmatter[0], (FrontmatterEntry{"status", FrontmatterValue::text("eins")}));
    // No time for an autosave has passed, so the file still has both entries.
    EXPECT_EQ(*read_file(p.path), text);
}
