// The app's own writes (autosave, rename to the title, moves, the trash) need
// no walk: the rescan checks just the files they touched and gives what a
// walk gives, order included. Anything done behind the app's back in the
// same interval is still found.
#include <functional>

#include "watch_fixture.hpp"

namespace qv {
namespace {

// A small vault with two note folders and a trash, all on disk before a test opens it. That
// matters for the expected results: own writes into these folders need no walk, while a folder
// made later does.
class OwnChanges : public Watch {
protected:
    // Also called by the tests themselves, which delete the vault and build it again for each of
    // their cases; it therefore has to work on an empty place.
    void SetUp() override {
        put("Notizen/a.md", "# a\n");
        put("Notizen/m.md", "m");
        put("Notizen/z.md", "z");
        put("Projekte/p.md", "p");
        put(".trash/t.md", "---\ntrashed_from: Notizen\n---\nt");
    }
    // An edit in the editor and the autosave one second later.
    void type_and_save(Vault& v, const std::string& relative, const std::string& body) {
        Note& n = v.notes[at(v, relative)];
        n.body = body;
        n.dirty = true;
        n.last_edit = std::chrono::steady_clock::now();
        // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
        ASSERT_TRUE(n.save().ok()) << relative;
    }
    void rename_to_title(Vault& v, const std::string& relative) {
        ASSERT_TRUE(v.rename_note_to_title(at(v, relative)).has_value()) << relative;
    }
    // A rescan that did no walk gave what a walk gives now.
    static void expect_as_walked(Vault& v) {
        // Has to be taken before the full rescan, which would put right the very differences this
        // looks for.
        const auto settled = summary(v);
        v.rescan_full();
        EXPECT_EQ(settled, summary(v));
    }
};

TEST_F(OwnChanges, TypingSavingAndRenamingNeverWalk) {
    Vault v = open();
    for (int round = 0; round < 4; ++round) {
        // The text is 2, 9, 16 and 23 bytes long in the four rounds, so each save changes the
        // file's size.
        type_and_save(v, "Notizen/m.md", "m\n" + std::string(static_cast<std::size_t>(round) * 7, 'x'));
        EXPECT_FALSE(rescan_walks(v)) << round;
        // Leaves the note ahead of its file. The rescan must neither walk because of that nor
        // replace the typed text with the saved one.
        v.notes[at(v, "Notizen/m.md")].body += "getippt";  // typed, not yet saved
        v.notes[at(v, "Notizen/m.md")].dirty = true;
        EXPECT_FALSE(rescan_walks(v)) << round;
        EXPECT_TRUE(v.notes[at(v, "Notizen/m.md")].dirty);
    }
    // A new note, typed into, renamed after its heading, typed into again.
    const fs::path created = *v.create_note(std::nullopt, {}, "# \n");
    EXPECT_FALSE(rescan_walks(v));
    type_and_save(v, v.display_path(created), "# Aaa Anfang\n");
    EXPECT_FALSE(rescan_walks(v));
    rename_to_title(v, v.display_path(created));
    EXPECT_FALSE(rescan_walks(v));
    ASSERT_TRUE(has_note(v, root / "Notizen/Aaa Anfang.md"));
    type_and_save(v, "Notizen/Aaa Anfang.md", "# Aaa Anfang\n\nmehr\n");
    EXPECT_FALSE(rescan_walks(v));
    // Since the last round "getippt" is only in memory; without this save the vault and the disk
    // would differ in the comparison at the end.
    ASSERT_TRUE(v.notes[at(v, "Notizen/m.md")].save().ok());  // the last edit of m
    EXPECT_FALSE(rescan_walks(v));
    // The one full scan is the walk done on opening, so none of the rescans above added another.
    EXPECT_EQ(v.full_scans, 1u);
    EXPECT_EQ(summary(v), fresh());
}

TEST_F(OwnChanges, OwnOperationsGiveWhatAWalkGives) {
    struct Case {
        const char* name;
        std::function<void(Vault&)> change;
        bool walks;  // true: a folder came or went, which only a walk lists
    };
    const std::vector<Case> cases = {
        {"rename to the title, to the front",
         [&](Vault& v) {
             // The new name belongs at another place in the order, so the note has to move within
             // the list and not just take a new path.
             type_and_save(v, "Notizen/m.md", "# Aaa\n");
             rename_to_title(v, "Notizen/m.md");
         },
         false},
        {"rename to the title, to the back",
         [&](Vault& v) {
             type_and_save(v, "Notizen/a.md", "# zz\n");
             rename_to_title(v, "Notizen/a.md");
         },
         false},
        {"new note named like a folder and more",
         // The walk lists the folder Notizen (and its notes) before the file
         // "Notizen b.md", though " " comes before "/" in bytes.
         [](Vault& v) { (void)v.create_note(std::string(), {}, "# Notizen b\n"); }, false},
        {"rename to the title, beside a folder of that name",
         [&](Vault& v) {
             // The note first goes to the root, so that "Projekte 2.md" ends up beside the folder
             // Projekte. This is the same trap in the order as "Notizen b.md" above, reached by a
             // rename.
             ASSERT_TRUE(v.move_note_to_folder(at(v, "Projekte/p.md"), "").ok());
             type_and_save(v, "p.md", "# Projekte 2\n");
             rename_to_title(v, "p.md");
         },
         false},
        {"new note", [](Vault& v) { (void)v.create_note(std::nullopt, {}, "# Neu\n"); }, false},
        {"new note in the root", [](Vault& v) { (void)v.create_note(std::string(), {}, "# 0 Wurzel\n"); }, false},
        {"new note in a new folder",
         [](Vault& v) { (void)v.create_note(std::string("Neu/Tief"), {}, "# n\n"); }, true},
        {"to the trash", [](Vault& v) { ASSERT_TRUE(v.move_to_trash(0).ok()); }, false},
        {"back from the trash",
         [&](Vault& v) { ASSERT_TRUE(v.restore_from_trash(at(v, ".trash/t.md")).ok()); }, false},
        {"to another folder",
         [&](Vault& v) { ASSERT_TRUE(v.move_note_to_folder(at(v, "Notizen/z.md"), "Projekte").ok()); }, false},
        {"to the root", [&](Vault& v) { ASSERT_TRUE(v.move_note_to_folder(at(v, "Projekte/p.md"), "").ok()); },
         false},
        {"to a new folder",
         [&](Vault& v) { ASSERT_TRUE(v.move_note_to_folder(at(v, "Notizen/z.md"), "Neu").ok()); }, true},
        {"deleted", [&](Vault& v) { v.delete_note(at(v, "Notizen/m.md")); }, false},
        {"tags set", [&](Vault& v) { v.set_note_tags(at(v, "Notizen/z.md"), {"x/y"}); }, false},
        {"several at once",
         [&](Vault& v) {
             // All of this falls into one interval, so a single rescan has to settle a save, a
             // rename, a trashing and a new note together. Notes are looked up by path each time
             // because their indices shift.
             type_and_save(v, "Notizen/z.md", "# 1 eins\n");
             rename_to_title(v, "Notizen/z.md");
             ASSERT_TRUE(v.move_to_trash(at(v, "Notizen/m.md")).ok());
             (void)v.create_note(std::string("Projekte"), {}, "# a\n");
             type_and_save(v, "Projekte/p.md", "p2");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Each case starts from an untouched vault, so no case sees the files of the one before.
        // The error code keeps a failed removal from throwing.
        fs::remove_all(root, ec);
        SetUp();
        Vault v = open();
        c.change(v);
        // This has to come first: it does the rescan whose result the next lines compare.
        EXPECT_EQ(rescan_walks(v), c.walks);
        EXPECT_EQ(summary(v), fresh());
        // Compares the order and content once more with a forced walk on the same vault, not with
        // a newly opened one.
        expect_as_walked(v);
        // Once settled, the own change must not make later rescans walk again.
        EXPECT_FALSE(rescan_walks(v));
    }
}

TEST_F(OwnChanges, FirstTrashIsAFolderThatOnlyAWalkLists) {
    // Done before open(), so the vault has not seen a trash folder when the first note goes there.
    fs::remove_all(root / ".trash");
    Vault v = open();
    ASSERT_TRUE(v.move_to_trash(at(v, "Notizen/a.md")).ok());
    // The first trashing makes the folder, and a new folder needs a walk; the second one finds it
    // already known.
    EXPECT_TRUE(rescan_walks(v));
    ASSERT_TRUE(v.move_to_trash(at(v, "Notizen/m.md")).ok());
    EXPECT_FALSE(rescan_walks(v));  // now the trash is watched
    EXPECT_EQ(summary(v), fresh());
}

TEST_F(OwnChanges, ChangesBehindTheAppsBackAreFoundAmongItsOwn) {
    struct Case {
        const char* name;
        std::function<void(Vault&)> change;
    };
    const std::vector<Case> cases = {
        {"own save, then the same file edited outside",
         [&](Vault& v) {
             // "eigen" and "fremd" are both 5 bytes long, so the file's size does not give the
             // outside edit away.
             type_and_save(v, "Notizen/m.md", "eigen");
             edit_in_place("Notizen/m.md", "fremd");
         }},
        {"own save, then the same file rewritten outside with its time set back",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "eigen");
             const TimePoint saved = v.notes[at(v, "Notizen/m.md")].modified;
             edit_in_place("Notizen/m.md", "fremd");
             // The file is now older than the save. A check that looked only for newer times would
             // miss it; any difference in time has to count.
             ASSERT_TRUE(set_modified_time(root / "Notizen/m.md", saved - std::chrono::seconds(1)).ok());
         }},
        {"own save, then another file edited outside",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "eigen");
             edit_in_place("Notizen/z.md", "fremd");
         }},
        {"own save, then only the time moved outside",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "eigen");
             // The content is still the vault's own; a moved time alone has to be noticed.
             ASSERT_TRUE(set_modified_time(root / "Notizen/m.md", Clock::now() + std::chrono::hours(3)).ok());
         }},
        {"own save, then deleted outside",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "eigen");
             fs::remove(root / "Notizen/m.md");
         }},
        {"own save, then renamed outside",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "eigen");
             move("Notizen/m.md", "Notizen/m2.md");
         }},
        {"own save, then a new file outside",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "eigen");
             // The vault never wrote this file, so checking just the files it touched would not
             // find it.
             put("Notizen/neu.md", "neu");
         }},
        {"own save, then a new folder outside",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "eigen");
             // No note comes or goes with an empty folder, yet the rescan must notice it, or notes
             // put there later could be missed.
             fs::create_directories(root / "Neu");
         }},
        {"new note, then deleted outside",
         [&](Vault& v) {
             const fs::path created = *v.create_note(std::nullopt, {}, "# Neu\n");
             fs::remove(created);
         }},
        {"own rename, then a file put at the old name",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "# Aaa\n");
             rename_to_title(v, "Notizen/m.md");
             // The vault itself emptied this path with its rename. It must not go on treating it
             // as gone when a foreign file turns up there.
             put("Notizen/m.md", "fremd");
         }},
        {"own rename, then the new file edited outside",
         [&](Vault& v) {
             type_and_save(v, "Notizen/m.md", "# Aaa\n");
             rename_to_title(v, "Notizen/m.md");
             edit_in_place("Notizen/Aaa.md", "fremd");
         }},
        {"own move to the trash, then the trashed file deleted outside",
         [&](Vault& v) {
             ASSERT_TRUE(v.move_to_trash(at(v, "Notizen/z.md")).ok());
             // The touched file is missing at both its old and its new place, so the note has to
             // leave the list altogether.
             fs::remove(root / ".trash/z.md");
         }},
        {"own move to the trash, then the file put back outside",
         [&](Vault& v) {
             ASSERT_TRUE(v.move_to_trash(at(v, "Notizen/z.md")).ok());
             // Both files exist now: the one in the trash and a new one at the old path, each with
             // a note of its own.
             put("Notizen/z.md", "wieder da");
         }},
        {"own delete, then a file put there outside",
         [&](Vault& v) {
             v.delete_note(at(v, "Notizen/z.md"));
             put("Notizen/z.md", "wieder da");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(root, ec);
        SetUp();
        Vault v = open();
        c.change(v);
        // Only says that the change was found; whether by a walk or by checking single files is
        // left open here.
        EXPECT_TRUE(rescan_finds(v));
        EXPECT_EQ(summary(v), fresh());
        // Finding the change also has to settle it, so the next rescan is quiet.
        EXPECT_FALSE(rescan_walks(v));
    }
}

TEST_F(OwnChanges, UnsavedNoteChangedOutsideKeepsItsEditsAsAWalkWould) {
    Vault v = open();
    Note& n = v.notes[at(v, "Notizen/m.md")];
    n.body = "ungespeichert";
    n.dirty = true;
    edit_in_place("Notizen/m.md", "fremd");
    // No file came or went, so checking this one file is enough. The note is unsaved and therefore
    // keeps its own text over the foreign one.
    EXPECT_FALSE(rescan_walks(v));
    EXPECT_EQ(v.notes[at(v, "Notizen/m.md")].body, "ungespeichert");
    // A full walk has to make the same choice, or the result would depend on which kind of rescan
    // happened to run.
    expect_as_walked(v);
}

TEST_F(OwnChanges, ManyFilesAtOnceAreLeftToAWalk) {
    // One tag rename rewrites all 80 files within a single interval, which is more than the rescan
    // checks one by one.
    for (int i = 0; i < 80; ++i) put("Viele/n" + std::to_string(i) + ".md", "---\ntags: [alt]\n---\nx");
    Vault v = open();
    EXPECT_EQ(v.rename_tag("alt", "neu").total, 80u);
    EXPECT_TRUE(rescan_walks(v));
    EXPECT_EQ(summary(v), fresh());
    // The walk also settles the 80 own writes; if they stayed pending, this rescan would walk
    // again.
    EXPECT_FALSE(rescan_walks(v));
}

TEST_F(OwnChanges, TrashWhoseOldFileCannotGoChangesNothing) {
    Vault v = open();
    const fs::path folder = root / "Notizen", file = folder / "m.md";
    // Makes the file removable again however the test ends, also when the skip or an ASSERT below
    // returns early. It holds references, so folder and file have to be declared before it; being
    // destroyed in reverse order, they outlive it.
    struct Writable {
        const fs::path &folder, &file;
        ~Writable() { set_unwritable(folder, file, false); }
    } writable_again{folder, file};
    if (!set_unwritable(folder, file, true)) GTEST_SKIP() << "cannot make a file unremovable here";
    v.rescan();
    const Status trashed = v.move_to_trash(at(v, "Notizen/m.md"));
    ASSERT_FALSE(trashed.ok());
    // Pins the failure to the removal of the old file. A failed write into the trash would be
    // another case and would not test the way back.
    EXPECT_NE(trashed.error().find("Alte Datei nicht entfernt"), std::string::npos) << trashed.error();
    EXPECT_TRUE(exists("Notizen/m.md"));
    // The copy in the trash must be gone again, or the note would exist twice and the next scan
    // would list both.
    EXPECT_FALSE(exists(".trash/m.md"));
    EXPECT_TRUE(has_note(v, file));
    EXPECT_FALSE(has_note(v, root / ".trash/m.md"));
    v.rescan();
    EXPECT_EQ(summary(v), fresh());
}

}  // namespace
}  // namespace qv
