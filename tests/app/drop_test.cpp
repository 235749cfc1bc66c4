// Dropping notes, tags and folders onto sidebar rows: what changes on disk, in
// the note, the selection, the open note and the toast.
#include <gtest/gtest.h>

#include <functional>

#include "app/drop_on_list.hpp"
#include "app_fixture.hpp"

using namespace qv;
using K = ListSelection::Kind;
namespace fs = std::filesystem;

namespace {

// The tests create this as a local object, not through TEST_F, so a table-driven test can build a
// fresh app and vault for each case and one test can hold two of them side by side.
struct Drop : AppFixture {
    // Gives an empty string both when there is no status and when its text is empty. A test that
    // must tell the two apart checks app->status itself.
    std::string toast() const { return app->status ? app->status->first : std::string(); }
    // Walks the loaded vault and returns the first note with this title, or null if there is none;
    // app->vault must be set. The pointer goes into the vault's own list, so tests look the note
    // up again after a drop instead of keeping it.
    Note* note(const std::string& title) {
        for (Note& n : app->vault->notes)
            if (n.title() == title) return &n;
        return nullptr;
    }
    // An unknown title gives an empty path, not a failure here; the test then fails at the check
    // that uses the path.
    fs::path path(const std::string& title) {
        Note* n = note(title);
        return n ? n->path : fs::path();
    }
    // The note as read back from its file.
    Note on_disk(const std::string& title) {
        auto loaded = Note::load(path(title), false);
        // A failed load is recorded with the title and an empty Note is returned, so the test goes
        // on to its other checks instead of dereferencing a missing result.
        EXPECT_TRUE(loaded) << title;
        return loaded ? *loaded : Note{};
    }
    // Queues the drop as an action and runs the queue at once, so the effects can be checked as
    // soon as this returns.
    void drop(const ListSelection& target, const DragItem& item) {
        app->actions.push_back(action::DropOnList{target, item});
        app->process_actions();
    }
    // A note is dragged by its path, while tags and folders are dragged by their text. Because the
    // path is looked up in the loaded vault, this one needs a started app with a vault; the two
    // static helpers below need neither.
    DragItem note_item(const std::string& title) { return DragItem{DragItem::Kind::Note, path(title), {}}; }
    static DragItem tag_item(std::string t) { return DragItem{DragItem::Kind::Tag, {}, std::move(t)}; }
    static DragItem folder_item(std::string f) { return DragItem{DragItem::Kind::Folder, {}, std::move(f)}; }
    void open(const std::string& title) { app->open_note(path(title)); }
};

using Tags = std::vector<std::string>;

// One note dropped on a list while another list is shown.
struct NoteCase {
    const char* name;
    const char* tags;  // frontmatter flow list of the note "N"
    // The list on screen during the drop. It matters as much as the target: a shown tag that the
    // note carries is replaced, otherwise the target tag is only added.
    ListSelection shown;
    ListSelection target;
    // Compared as a vector, so the order of the tags counts as well as their presence.
    Tags expected_tags;
    const char* toast;
};

}  // namespace

// The result depends on the shown list and the target together. With projekte/alt shown and archiv
// as target, the tags [projekte/alt/a, z] become [archiv/a, z]: the prefix is swapped, the rest
// stays. Prefixes end at a slash, so removing buch takes buch/roman along but leaves buchhaltung.
// Where a move creates a duplicate, the first place wins: [x/a, t/a, t] moved from t to x gives
// x/a, x/a, x and ends as [x/a, x].
TEST(DropNote, OnListsAndTagsChangesItsTags) {
    const NoteCase cases[] = {
        {"on Notizen while a tag is shown: that tag and those below it go", "[buch, buch/roman, buchhaltung, x]",
         ListSelection::tag("buch"), ListSelection::all_notes(), {"buchhaltung", "x"}, "#buch entfernt"},
        {"on Notizen while Notizen is shown in tag mode: nothing", "[buch]", ListSelection::all_notes(),
         ListSelection::all_notes(), {"buch"}, ""},
        {"on Notizen while a tag is shown that the note lacks: still saved", "[a]", ListSelection::tag("b"),
         ListSelection::all_notes(), {"a"}, "#b entfernt"},
        {"on Ohne Tags: every tag goes", "[a, b/c]", ListSelection::all_notes(), ListSelection::of(K::Untagged), {},
         "Alle Tags entfernt"},
        {"on Aufgaben: nothing", "[a]", ListSelection::all_notes(), ListSelection::of(K::OpenTasks), {"a"}, ""},
        {"on Heute: nothing", "[a]", ListSelection::all_notes(), ListSelection::of(K::Today), {"a"}, ""},
        {"on a tag while the shown tag is carried: moved, sub-tags along", "[projekte/alt/a, z]",
         ListSelection::tag("projekte/alt"), ListSelection::tag("archiv"), {"archiv/a", "z"}, "„N“ → #archiv"},
        {"on the shown tag itself: copy, already there", "[projekte/alt/a]", ListSelection::tag("projekte/alt"),
         ListSelection::tag("projekte/alt"), {"projekte/alt/a", "projekte/alt"}, "„N“ → #projekte/alt"},
        {"on a tag while Heute is shown: appended at the end", "[b, a]", ListSelection::of(K::Today),
         ListSelection::tag("c"), {"b", "a", "c"}, "„N“ → #c"},
        {"copy of a tag the note has: unchanged", "[c, a]", ListSelection::all_notes(), ListSelection::tag("c"),
         {"c", "a"}, "„N“ → #c"},
        {"moved onto a tag the note already has: kept once, first place", "[x/a, t/a, t]", ListSelection::tag("t"),
         ListSelection::tag("x"), {"x/a", "x"}, "„N“ → #x"},
        {"on a tag while a tag the note lacks is shown: copy", "[a]", ListSelection::tag("q"), ListSelection::tag("c"),
         {"a", "c"}, "„N“ → #c"},
    };
    for (const NoteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture for each case, because a drop changes the file, the tags and the toast,
        // and an earlier toast would otherwise hide a missing one.
        Drop f;
        const fs::path p = f.write_note("Notizen/N.md", std::string("---\ntags: ") + c.tags + "\n---\n# N\n");
        f.start();
        f.app->selection = c.shown;
        f.drop(c.target, f.note_item("N"));
        // Must be an ASSERT, since the following lines dereference the pointer. It leaves the
        // whole test, so the cases after a failing one do not run.
        ASSERT_NE(f.note("N"), nullptr);
        EXPECT_EQ(f.note("N")->tags(), c.expected_tags);
        // Memory and file are checked separately: together with the cleared dirty flag this shows
        // that the drop itself saved the note and left nothing for a later save.
        EXPECT_EQ(f.on_disk("N").tags(), c.expected_tags);
        EXPECT_FALSE(f.note("N")->dirty);
        EXPECT_EQ(f.toast(), c.toast);
        EXPECT_EQ(f.app->selection, c.shown);
        // In these cases a drop edits tags only; the file must stay where it was, also when the
        // target is the list of all notes.
        EXPECT_EQ(f.path("N"), p);
    }
}

TEST(DropNote, OnPinnedAndArchiveSetsTheFlag) {
    Drop f;
    f.write_note("Notizen/N.md", "# N\n");
    f.start();
    f.drop(ListSelection::of(K::Pinned), f.note_item("N"));
    EXPECT_TRUE(frontmatter_bool(f.on_disk("N").frontmatter, "pinned"));
    // This is the first drop in the fixture, so an empty toast here means that pinning shows none,
    // unlike archiving below.
    EXPECT_EQ(f.toast(), "");
    f.drop(ListSelection::of(K::Archive), f.note_item("N"));
    EXPECT_TRUE(frontmatter_bool(f.on_disk("N").frontmatter, "archived"));
    EXPECT_EQ(f.toast(), "Archiviert");
    // Dropping again leaves the flags set (no toggle).
    f.drop(ListSelection::of(K::Pinned), f.note_item("N"));
    EXPECT_TRUE(frontmatter_bool(f.on_disk("N").frontmatter, "pinned"));
}

// The target is a list on which a drop changes nothing, so the new file content can only come from
// saving the pending edit and not from a change made by the drop.
TEST(DropNote, UnsavedEditsAreWrittenFirst) {
    Drop f;
    const fs::path p = f.write_note("Notizen/N.md", "# N\n");
    f.start();
    Note* n = f.note("N");
    n->body = "# N\nneu getippt\n";
    n->dirty = true;
    // Dates the edit at the fixture's current time, so a save that waits for a pause after the
    // last edit would not be due yet.
    n->last_edit = f.ui.now();
    f.drop(ListSelection::of(K::OpenTasks), f.note_item("N"));
    EXPECT_EQ(*read_file(p), "# N\nneu getippt\n");
    EXPECT_FALSE(f.note("N")->dirty);
    EXPECT_EQ(f.toast(), "");
}

TEST(DropNote, OnAFolderMovesItAndTheEditorFollows) {
    Drop f;
    const fs::path old_path = f.write_note("Notizen/N.md", "# N\n");
    // Makes the target folder exist before the drop.
    f.write_note("Projekte/X.md", "# X\n");
    f.start();
    f.open("N");
    // Shows the folder the note is about to leave. The selection must stay there although the open
    // note no longer lies in it.
    f.app->selection = ListSelection::folder("Notizen");
    f.drop(ListSelection::folder("Projekte"), f.note_item("N"));
    const fs::path moved = f.vault_root() / "Projekte" / "N.md";
    EXPECT_FALSE(fs::exists(old_path));
    EXPECT_EQ(*read_file(moved), "# N\n");
    EXPECT_EQ(f.toast(), "Verschoben nach „Projekte“");
    ASSERT_TRUE(f.app->editor.open_note_path);
    EXPECT_EQ(*f.app->editor.open_note_path, moved);
    // The open note and the highlighted note are stored as separate paths, and both must follow
    // the move.
    EXPECT_EQ(*f.app->selected_note_path, moved);
    EXPECT_EQ(f.app->selection, ListSelection::folder("Notizen"));
    // The reload read the moved note: the editor's text is in step with it.
    EXPECT_EQ(f.app->editor.synced_body, "# N\n");
}

TEST(DropNote, OnNotizenInFolderModeMovesItToTheRootWithoutToast) {
    Drop f;
    f.write_note("Notizen/N.md", "# N\n");
    f.start();
    // The view mode changes what the same target means: in tag mode, a drop on all notes while all
    // notes are shown does nothing, here it moves the file to the vault root.
    f.app->vault->settings.view_mode = "folders";
    f.open("N");
    f.drop(ListSelection::all_notes(), f.note_item("N"));
    const fs::path moved = f.vault_root() / "N.md";
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_EQ(f.toast(), "");
    EXPECT_EQ(*f.app->editor.open_note_path, moved);
}

TEST(DropNote, AFailedMoveKeepsEverything) {
    Drop f;
    const fs::path p = f.write_note("Notizen/N.md", "# N\n");
    f.start();
    f.open("N");
    // A hidden folder is no place for a note: the scan would never show it.
    f.drop(ListSelection::folder(".versteckt"), f.note_item("N"));
    // The same message covers an invalid target and one that is already taken; the folder cases
    // further down reach it through the second reason.
    EXPECT_EQ(f.toast(), "Fehler: Zielordner ungültig oder vorhanden");
    EXPECT_TRUE(fs::exists(p));
    // A refused move must not leave the target folder behind.
    EXPECT_FALSE(fs::exists(f.vault_root() / ".versteckt"));
    EXPECT_EQ(*f.app->editor.open_note_path, p);
}

TEST(DropNote, OnTheTrashClosesTheOpenNoteAndOpensTheFirstVisible) {
    Drop f;
    f.write_note("Notizen/A.md", "# A\n");
    const fs::path p = f.write_note("Notizen/N.md", "# N\n");
    f.start();
    f.open("N");
    f.drop(ListSelection::of(K::Trash), f.note_item("N"));
    EXPECT_EQ(f.toast(), "In den Papierkorb verschoben");
    EXPECT_FALSE(fs::exists(p));
    EXPECT_TRUE(fs::exists(f.vault_root() / ".trash" / "N.md"));
    ASSERT_TRUE(f.app->editor.open_note_path);
    // With N gone, A is the first note left to show, so the editor switches to it instead of
    // staying empty.
    EXPECT_EQ(*f.app->editor.open_note_path, f.path("A"));

    // A note that is not open is trashed and the open one stays.
    f.drop(ListSelection::of(K::Trash), f.note_item("A"));
    // The drop above opened A, and A was the last note outside the trash, so nothing is left to
    // open and the path is empty.
    EXPECT_FALSE(f.app->editor.open_note_path);
}

TEST(DropNote, OnTheTrashFailingShowsTheErrorAndKeepsTheNoteOpen) {
    Drop f;
    const fs::path p = f.write_note("Notizen/N.md", "# N\n");
    f.start();
    f.open("N");
    // A file where the trash folder belongs: the move cannot happen.
    write_file_safe(f.vault_root() / ".trash", "kein Ordner");
    f.drop(ListSelection::of(K::Trash), f.note_item("N"));
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix. The rest of the message is left open and printed if the check fails.
    EXPECT_EQ(f.toast().rfind("Fehler: ", 0), 0u) << f.toast();
    EXPECT_TRUE(fs::exists(p));
    EXPECT_EQ(*f.app->editor.open_note_path, p);
    // The flag must agree with the file: after a failed move the note still counts as a normal
    // one.
    EXPECT_FALSE(f.note("N")->in_trash);
}

TEST(DropNote, WithoutSuchNoteOrVaultNothingHappens) {
    Drop f;
    f.write_note("Notizen/N.md", "---\ntags: [a]\n---\n# N\n");
    f.start();
    // The path lies inside the vault but no such file exists. The target would strip all tags from
    // a note, so N keeping its tag shows that no other note was hit.
    f.drop(ListSelection::of(K::Untagged), DragItem{DragItem::Kind::Note, f.vault_root() / "weg.md", {}});
    EXPECT_FALSE(f.app->status);
    EXPECT_EQ(f.note("N")->tags(), Tags{"a"});

    Drop g;
    g.start(false);
    // The item is built by hand because note_item would read the vault, which this app was started
    // without.
    g.drop(ListSelection::of(K::Untagged), DragItem{DragItem::Kind::Note, g.vault_root() / "N.md", {}});
    g.drop(ListSelection::all_notes(), Drop::tag_item("a/b"));
    EXPECT_FALSE(g.app->status);
}

struct TagCase {
    const char* name;
    const char* item;
    ListSelection shown;
    ListSelection target;
    // Since empty stands for unchanged, a case in this table cannot expect a note to lose all its
    // tags.
    Tags expected;  // of the note with tags [a/b, a/b/c, a]; empty: unchanged
    const char* toast;
    ListSelection shown_after;
};

// The dragged tag keeps its last part and goes below the target, with its sub-tags: a/b dropped on
// x turns a/b/c into x/b/c, while the parent a stays. On the list of all notes only the last part
// remains, so a/b becomes b. If the new name equals the old one, or the target is the tag itself
// or lies below it, nothing happens and no toast appears.
TEST(DropTag, RenamesItAcrossTheVault) {
    const Tags start = {"a/b", "a/b/c", "a"};
    const TagCase cases[] = {
        {"on Notizen: to the top level, sub-tags along", "a/b", ListSelection::all_notes(),
         ListSelection::all_notes(), {"b", "b/c", "a"}, "#a/b → #b (1 Notizen)", ListSelection::all_notes()},
        {"on another tag: below it, and the shown tag follows", "a/b", ListSelection::tag("a/b"),
         ListSelection::tag("x"), {"x/b", "x/b/c", "a"}, "#a/b → #x/b (1 Notizen)", ListSelection::tag("x/b")},
        {"a shown sub-tag follows too", "a/b", ListSelection::tag("a/b/c"), ListSelection::tag("x"),
         {"x/b", "x/b/c", "a"}, "#a/b → #x/b (1 Notizen)", ListSelection::tag("x/b/c")},
        {"another shown tag stays", "a/b", ListSelection::tag("a"), ListSelection::tag("x"), {"x/b", "x/b/c", "a"},
         "#a/b → #x/b (1 Notizen)", ListSelection::tag("a")},
        {"on its own sub-tag: nothing", "a/b", ListSelection::all_notes(), ListSelection::tag("a/b/c"), {}, "",
         ListSelection::all_notes()},
        {"on itself: nothing", "a/b", ListSelection::all_notes(), ListSelection::tag("a/b"), {}, "",
         ListSelection::all_notes()},
        {"a top-level tag on Notizen: the same name, nothing", "a", ListSelection::all_notes(),
         ListSelection::all_notes(), {}, "", ListSelection::all_notes()},
        {"on its own parent: the same name, nothing", "a/b", ListSelection::all_notes(), ListSelection::tag("a"), {},
         "", ListSelection::all_notes()},
        {"on a smart list other than Notizen: nothing", "a/b", ListSelection::all_notes(),
         ListSelection::of(K::Archive), {}, "", ListSelection::all_notes()},
        {"on a folder: nothing", "a/b", ListSelection::all_notes(), ListSelection::folder("Notizen"), {}, "",
         ListSelection::all_notes()},
        {"a tag dropped on a tag that starts alike but is not below it", "a", ListSelection::all_notes(),
         ListSelection::tag("ab"), {"ab/a/b", "ab/a/b/c", "ab/a"}, "#a → #ab/a (1 Notizen)",
         ListSelection::all_notes()},
    };
    for (const TagCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drop f;
        const fs::path p = f.write_note("Notizen/N.md", "---\ntags: [a/b, a/b/c, a]\n---\n# N\n");
        // The tag ab begins with the letter a but is not below the tag a. It must survive every
        // case, and O must not be counted, so the toasts name one note.
        f.write_note("Notizen/O.md", "---\ntags: [ab]\n---\n# O\n");
        const std::string before = *read_file(p);
        f.start();
        f.app->selection = c.shown;
        f.drop(c.target, Drop::tag_item(c.item));
        EXPECT_EQ(f.toast(), c.toast);
        EXPECT_EQ(f.app->selection, c.shown_after);
        if (c.expected.empty()) {
            // Compares the whole text of the file, so a do-nothing drop may not even reformat the
            // frontmatter.
            EXPECT_EQ(*read_file(p), before);
            EXPECT_EQ(f.note("N")->tags(), start);
        } else {
            EXPECT_EQ(f.on_disk("N").tags(), c.expected);
        }
        EXPECT_EQ(f.on_disk("O").tags(), Tags{"ab"});
    }
}

struct FolderCase {
    const char* name;
    const char* item;
    ListSelection shown;
    ListSelection target;
    // Relative to the vault root; for drops that are refused or do nothing it is the original
    // place.
    const char* moved_to;  // where Projekte/alt/N.md lies afterwards
    const char* toast;
    ListSelection shown_after;
};

// Follows the same rule as tags: the folder keeps its last part and goes below the target, so
// Projekte/alt on Archiv becomes Archiv/alt, and on the list of all notes it becomes alt in the
// root. A shown folder at or below the moved one has its prefix swapped too; one above it, such as
// Projekte, stays shown.
TEST(DropFolder, MovesItWithItsNotes) {
    const FolderCase cases[] = {
        {"on another folder: below it, the open note and the shown folder follow", "Projekte/alt",
         ListSelection::folder("Projekte/alt"), ListSelection::folder("Archiv"), "Archiv/alt/N.md",
         "Ordner verschoben: Archiv/alt", ListSelection::folder("Archiv/alt")},
        {"a shown sub-folder follows too", "Projekte/alt", ListSelection::folder("Projekte/alt/sub"),
         ListSelection::folder("Archiv"), "Archiv/alt/N.md", "Ordner verschoben: Archiv/alt",
         ListSelection::folder("Archiv/alt/sub")},
        {"another shown folder stays", "Projekte/alt", ListSelection::folder("Projekte"),
         ListSelection::folder("Archiv"), "Archiv/alt/N.md", "Ordner verschoben: Archiv/alt",
         ListSelection::folder("Projekte")},
        {"on Notizen: to the vault root", "Projekte/alt", ListSelection::all_notes(), ListSelection::all_notes(),
         "alt/N.md", "Ordner verschoben: alt", ListSelection::all_notes()},
        {"on its own sub-folder: nothing", "Projekte/alt", ListSelection::folder("Projekte/alt"),
         ListSelection::folder("Projekte/alt/sub"), "Projekte/alt/N.md", "", ListSelection::folder("Projekte/alt")},
        {"on itself: nothing", "Projekte/alt", ListSelection::all_notes(), ListSelection::folder("Projekte/alt"),
         "Projekte/alt/N.md", "", ListSelection::all_notes()},
        {"on Aufgaben: nothing", "Projekte/alt", ListSelection::all_notes(), ListSelection::of(K::OpenTasks),
         "Projekte/alt/N.md", "", ListSelection::all_notes()},
        {"on a tag: nothing", "Projekte/alt", ListSelection::all_notes(), ListSelection::tag("Archiv"),
         "Projekte/alt/N.md", "", ListSelection::all_notes()},
        {"on its own parent: the same place, nothing", "Projekte/alt", ListSelection::all_notes(),
         ListSelection::folder("Projekte"), "Projekte/alt/N.md", "", ListSelection::all_notes()},
        {"the place is taken: error, selection kept", "Projekte/alt", ListSelection::folder("Projekte/alt"),
         ListSelection::folder("Voll"), "Projekte/alt/N.md", "Fehler: Zielordner ungültig oder vorhanden",
         ListSelection::folder("Projekte/alt")},
    };
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        Drop f;
        f.write_note("Projekte/alt/N.md", "# N\n[x](../X.md)\n");
        f.write_note("Projekte/alt/sub/S.md", "# S\n");
        f.write_note("Projekte/X.md", "# X\n");
        f.write_note("Archiv/A.md", "# A\n");
        // Voll already has a folder named alt, so dropping Projekte/alt there collides.
        f.write_note("Voll/alt/V.md", "# V\n");
        f.start();
        // N is open in each case, so the checks below cover both the editor following a move and
        // the editor staying put when nothing moves.
        f.open("N");
        f.app->selection = c.shown;
        f.drop(c.target, Drop::folder_item(c.item));
        EXPECT_EQ(f.toast(), c.toast);
        EXPECT_EQ(f.app->selection, c.shown_after);
        const fs::path where = f.vault_root() / c.moved_to;
        EXPECT_TRUE(fs::exists(where));
        ASSERT_TRUE(f.app->editor.open_note_path);
        EXPECT_EQ(*f.app->editor.open_note_path, where);
        EXPECT_EQ(f.path("N"), where);
        // The folder that was in the way must keep its own note; a refused move may neither
        // replace it nor merge into it.
        EXPECT_TRUE(fs::exists(f.vault_root() / "Voll" / "alt" / "V.md"));
    }
}

TEST(DropFolder, TheHighlightedNoteInsideFollowsToo) {
    Drop f;
    f.write_note("Projekte/alt/N.md", "# N\n");
    f.write_note("Projekte/alt/M.md", "# M\n");
    f.write_note("Archiv/A.md", "# A\n");
    f.start();
    f.open("N");
    // Highlights a different note than the open one. With both on N, a fix-up of the open path
    // alone could pass unnoticed.
    f.app->selected_note_path = f.path("M");
    f.drop(ListSelection::folder("Archiv"), Drop::folder_item("Projekte/alt"));
    EXPECT_EQ(*f.app->editor.open_note_path, f.vault_root() / "Archiv/alt/N.md");
    EXPECT_EQ(*f.app->selected_note_path, f.vault_root() / "Archiv/alt/M.md");
}

TEST(DropHelpers, LeafAndTagLists) {
    EXPECT_EQ(leaf_of("a/b/c"), "c");
    EXPECT_EQ(leaf_of("a"), "a");
    const std::string t = "t";
    // The second argument is the shown tag to replace. Here t becomes u and t/x becomes u/x, while
    // tx stays because no slash follows the t.
    EXPECT_EQ(tags_after_drop({"t", "t/x", "tx"}, &t, "u"), (Tags{"u", "u/x", "tx"}));
    // No tag is t or lies below it, so there is nothing to replace and the target is appended as a
    // copy.
    EXPECT_EQ(tags_after_drop({"tx"}, &t, "u"), (Tags{"tx", "u"}));
    // A null pointer means that no tag is shown, which also makes it a copy; a target the note
    // already has is not added twice.
    EXPECT_EQ(tags_after_drop({"a"}, nullptr, "a"), (Tags{"a"}));
}
