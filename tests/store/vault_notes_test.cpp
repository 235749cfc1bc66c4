// Note file operations: create, trash, restore, move, delete, rename to the
// title; their failures leave every file and the note in memory as they were.
#include "store/timefmt.hpp"
#include "vault_fixture.hpp"

namespace qv {
namespace {

using NoteOps = VaultTest;

std::string trashed_from(const Note& n) { return frontmatter_get(n.frontmatter, "trashed_from").value_or("<none>"); }

TEST_F(NoteOps, CreateNoteNamesFilesAndWritesTagsThenCreated) {
    Vault v = open();
    // The heading has no text, so the name falls back to "Unbenannt"; nullopt as the folder means
    // the default folder "Notizen". The second call meets the first file and takes " 1".
    const fs::path a = *v.create_note(std::nullopt, {}, "# \n");
    const fs::path b = *v.create_note(std::nullopt, {}, "# \n");
    EXPECT_EQ(a, root / "Notizen" / "Unbenannt.md");
    EXPECT_EQ(b, root / "Notizen" / "Unbenannt 1.md");
    const std::string text = get("Notizen/Unbenannt.md");
    EXPECT_TRUE(text.starts_with("---\ntags: []\ncreated: ")) << text;
    EXPECT_TRUE(text.ends_with("\n---\n# \n")) << text;
    // New notes are appended, so the first one created is at index 0 and the latest at back().
    const std::string created = *frontmatter_get(v.notes[0].frontmatter, "created");
    EXPECT_EQ(created.size(), 16u) << created;  // "%Y-%m-%d %H:%M"
    ASSERT_EQ(v.notes.size(), 2u);
    EXPECT_FALSE(v.notes[0].dirty);
    EXPECT_FALSE(v.notes[0].in_trash);

    // The tag arrives with "#" and a trailing space and is stored bare. The folder does not exist
    // yet and is made along the way.
    const fs::path c = *v.create_note(std::string("Projekte/Haus"), {"#projekt/haus "}, "# Einkauf\nMilch\n");
    EXPECT_EQ(c, root / "Projekte" / "Haus" / "Einkauf.md");
    const Note& n = v.notes.back();
    ASSERT_GE(n.frontmatter.size(), 2u);
    EXPECT_EQ(n.frontmatter[0].key, "tags");
    EXPECT_EQ(n.tags(), std::vector<std::string>{"projekt/haus"});
    EXPECT_EQ(n.frontmatter[1].key, "created");

    // Without the date the frontmatter is just the tags line, and the body follows with its
    // indentation kept.
    v.settings.add_created_date = false;
    v.create_note(std::string(""), {}, "  # Eingerückt\n");
    EXPECT_TRUE(exists("Unbenannt.md"));  // "" is the root; an indented heading is no title
    EXPECT_EQ(get("Unbenannt.md"), "---\ntags: []\n---\n  # Eingerückt\n");
    // A heading names the file only from the first line, so this note is untitled too and takes
    // the next free number.
    v.create_note(std::string(""), {}, "Text\n# Zweite Zeile\n");
    EXPECT_TRUE(exists("Unbenannt 1.md"));
}

TEST_F(NoteOps, CreateNoteNeverLandsWhereTheScanDoesNotLook) {
    Vault v = open();
    // A folder the scan skips is replaced by the default folder instead of being refused. The five
    // notes share one title and so get different numbers, which is why only the parent folder is
    // compared.
    for (const char* folder : {".trash/x", ".quorvel", "Bilder/Urlaub", "node_modules", "a/target"}) {
        const fs::path p = *v.create_note(std::string(folder), {}, "# Versteckt\n");
        EXPECT_EQ(p.parent_path(), root / "Notizen") << folder;
    }
    v.rescan();
    // All five must still be there after the rescan; a note written to a skipped folder would be
    // missing.
    EXPECT_EQ(v.notes.size(), 5u);
    for (const Note& n : v.notes) EXPECT_FALSE(n.in_trash);
}

TEST_F(NoteOps, CreateNoteWhoseWriteFailsStaysUnsavedAndSurvivesRescan) {
    Vault v = open();
    {
        // The text is longer than 4 bytes, so its write fails. The limit ends with this block,
        // which lets the save further down succeed.
        ScopedFileSizeLimit limit(4);
        v.create_note(std::nullopt, {}, "# Wichtig\nNicht verlieren\n");
    }
    EXPECT_FALSE(exists("Notizen/Wichtig.md"));
    ASSERT_EQ(v.notes.size(), 1u);
    EXPECT_TRUE(v.notes[0].dirty);
    // There is no file for this note. A rescan that took every note without a file as deleted
    // would lose the only copy of the text, so the unsaved state has to protect it.
    v.rescan();
    ASSERT_EQ(v.notes.size(), 1u);
    EXPECT_EQ(v.notes[0].body, "# Wichtig\nNicht verlieren\n");
    ASSERT_TRUE(v.notes[0].save().ok());  // what the autosave does next
    EXPECT_TRUE(get("Notizen/Wichtig.md").ends_with("Nicht verlieren\n"));
}

TEST_F(NoteOps, TrashAndRestoreRewriteLinks) {
    put("Projekte/2024/Plan.md", "# Plan\n![](../../Bilder/a.png)\n![](Skizze.png)\n[w](https://x.de/a)\n");
    Vault v = open();
    ASSERT_TRUE(v.move_to_trash(at(v, "Projekte/2024/Plan.md")).ok());
    EXPECT_FALSE(exists("Projekte/2024/Plan.md"));
    // This reference ends with the v = open() below, which replaces the notes; from there on the
    // note is looked up again.
    const Note& t = v.notes[at(v, ".trash/Plan.md")];
    EXPECT_TRUE(t.in_trash);
    EXPECT_EQ(trashed_from(t), "Projekte/2024");
    // Links keep their target while the note's folder changes. From Projekte/2024,
    // "../../Bilder/a.png" is Bilder/a.png in the vault, which from .trash is "../Bilder/a.png";
    // "Skizze.png" lay beside the note and now needs its whole folder path. The web address stays
    // as it is.
    EXPECT_EQ(t.body, "# Plan\n![](../Bilder/a.png)\n![](../Projekte/2024/Skizze.png)\n[w](https://x.de/a)\n");
    EXPECT_NE(get(".trash/Plan.md").find("trashed_from:"), std::string::npos);
    v = open();  // read again from the file: the origin survives it
    EXPECT_EQ(trashed_from(v.notes[at(v, ".trash/Plan.md")]), "Projekte/2024");

    auto back = v.restore_from_trash(at(v, ".trash/Plan.md"));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, root / "Projekte" / "2024" / "Plan.md");
    EXPECT_FALSE(exists(".trash/Plan.md"));
    const Note& r = v.notes[at(v, "Projekte/2024/Plan.md")];
    EXPECT_FALSE(r.in_trash);
    EXPECT_EQ(trashed_from(r), "<none>");
    EXPECT_EQ(r.body, "# Plan\n![](../../Bilder/a.png)\n![](Skizze.png)\n[w](https://x.de/a)\n");
    // The origin was the only frontmatter key, so the whole block goes with it and the file again
    // has its first content, byte for byte.
    EXPECT_EQ(get("Projekte/2024/Plan.md"), "# Plan\n![](../../Bilder/a.png)\n![](Skizze.png)\n[w](https://x.de/a)\n");
}

TEST_F(NoteOps, TrashFromRootAndNameClashesInTheFlatTrash) {
    put("Idee.md", "Wurzel");
    put("A/Idee.md", "aus A");
    // In the trash this one becomes "Idee 2.md": the number avoids the two before it and the
    // extension changes to ".md".
    put("B/Idee.markdown", "aus B");
    Vault v = open();
    ASSERT_TRUE(v.move_to_trash(at(v, "Idee.md")).ok());
    ASSERT_TRUE(v.move_to_trash(at(v, "A/Idee.md")).ok());
    ASSERT_TRUE(v.move_to_trash(at(v, "B/Idee.markdown")).ok());
    v = open();  // read again from the files: the origins survive them
    // Trashed from the root: the key is there and empty, and it has to read back from the file as
    // "", not as a missing key.
    EXPECT_EQ(trashed_from(v.notes[at(v, ".trash/Idee.md")]), "");
    EXPECT_EQ(trashed_from(v.notes[at(v, ".trash/Idee 1.md")]), "A");
    EXPECT_EQ(trashed_from(v.notes[at(v, ".trash/Idee 2.md")]), "B");

    auto r = v.restore_from_trash(at(v, ".trash/Idee.md"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, root / "Idee.md");
    auto b = v.restore_from_trash(at(v, ".trash/Idee 2.md"));
    ASSERT_TRUE(b.ok());
    EXPECT_EQ(*b, root / "B" / "Idee 2.md");  // its stem as it was in the trash, and ".md"
    // A restore gives back the folder, not the old file name.
    EXPECT_FALSE(exists("B/Idee.markdown"));
}

TEST_F(NoteOps, RestoreWithoutUsableOriginGoesToTheDefaultFolder) {
    put(".trash/ohne.md", "ohne");
    put(".trash/roh.md", "roh");
    put(".trash/leer.md", "---\ntrashed_from: []\n---\nleer");
    put(".trash/weg.md", "---\ntrashed_from: Gibt/Es/Nicht\n---\nweg");
    put(".trash/innen.md", "---\ntrashed_from: .trash/Unter\n---\ninnen");
    put(".trash/bilder.md", "---\ntrashed_from: Bilder\n---\nbilder");
    put(".trash/raus.md", "---\ntrashed_from: ../../raus\n---\nraus");
    Vault v = open();
    // Puts a raw value, which is no readable folder name, straight into the note in memory; the
    // file on disk has no frontmatter.
    v.notes[at(v, ".trash/roh.md")].frontmatter = {{"trashed_from", FrontmatterValue::raw("[ unklar")}};
    // A missing key, a raw value and an empty list give no folder, and origins inside the trash or
    // the image folder are not accepted; all of these end in Notizen. A folder that no longer
    // exists is made again, as for "weg". In "../../raus" the upward steps are dropped, so the
    // note lands in raus inside the vault.
    const std::pair<const char*, fs::path> cases[] = {
        {".trash/roh.md", root / "Notizen" / "roh.md"},
        {".trash/ohne.md", root / "Notizen" / "ohne.md"},
        {".trash/leer.md", root / "Notizen" / "leer.md"},
        {".trash/weg.md", root / "Gibt" / "Es" / "Nicht" / "weg.md"},
        {".trash/innen.md", root / "Notizen" / "innen.md"},
        {".trash/bilder.md", root / "Notizen" / "bilder.md"},
        {".trash/raus.md", root / "raus" / "raus.md"},
    };
    for (const auto& [from, to] : cases) {
        auto r = v.restore_from_trash(at(v, from));
        ASSERT_TRUE(r.ok()) << from << ": " << r.error();
        EXPECT_EQ(*r, to) << from;
        EXPECT_TRUE(path_taken(to)) << from;
    }
}

TEST_F(NoteOps, TrashingANoteInTheTrashDoesNothing) {
    put("Projekte/Plan.md", "Plan");
    Vault v = open();
    ASSERT_TRUE(v.move_to_trash(at(v, "Projekte/Plan.md")).ok());
    const std::string before = snapshot();
    // Succeeds without doing anything. If it recorded the origin again, it would put the trash in
    // place of "Projekte", and the restore below could not find the way back.
    ASSERT_TRUE(v.move_to_trash(at(v, ".trash/Plan.md")).ok());
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(trashed_from(v.notes[at(v, ".trash/Plan.md")]), "Projekte");
    auto r = v.restore_from_trash(at(v, ".trash/Plan.md"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(*r, root / "Projekte" / "Plan.md");
    EXPECT_EQ(get("Projekte/Plan.md"), "Plan");
}

TEST_F(NoteOps, FailedTrashLeavesFileAndRecord) {
    put("Projekte/Plan.md", "# Plan\n![](../Bilder/a.png)\n");
    Vault v = open();
    const std::size_t i = at(v, "Projekte/Plan.md");
    v.notes[i].body += "ungespeicherte Zeile\n";
    v.notes[i].dirty = true;
    // A copy, not a reference, so the checks below compare with the state before the failed call.
    const Note before_note = v.notes[i];
    // The trash folder is made beforehand, so the snapshots differ only if the failed move itself
    // leaves something behind.
    fs::create_directories(root / ".trash");
    const std::string before = snapshot();
    {
        // The note is longer than 8 bytes, so its copy in the trash cannot be written. The old
        // file, the links in the body, the frontmatter and the unsaved state must all stay as they
        // were.
        ScopedFileSizeLimit limit(8);
        EXPECT_FALSE(v.move_to_trash(i).ok());
    }
    EXPECT_EQ(snapshot(), before);
    const Note& n = v.notes[i];
    EXPECT_EQ(n.path, before_note.path);
    EXPECT_EQ(n.body, before_note.body);
    EXPECT_EQ(n.frontmatter, before_note.frontmatter);
    EXPECT_TRUE(n.dirty);
    EXPECT_FALSE(n.in_trash);
    // The trash's place taken by a file: refused before anything is written.
    fs::remove(root / ".trash");
    // The remove above throws for a folder with something in it, so a half-written note left in
    // the trash would already end the test there.
    put(".trash", "keine Mappe");
    EXPECT_FALSE(v.move_to_trash(i).ok());
    EXPECT_EQ(v.notes[i].path, before_note.path);
    EXPECT_EQ(get(".trash"), "keine Mappe");
}

TEST_F(NoteOps, FailedRestoreKeepsTheOrigin) {
    put("Projekte/Plan.md", "Plan");
    Vault v = open();
    ASSERT_TRUE(v.move_to_trash(at(v, "Projekte/Plan.md")).ok());
    const std::string trashed = get(".trash/Plan.md");
    // Works because the folder is empty once its only note is in the trash.
    fs::remove(root / "Projekte");
    put("Projekte", "jetzt eine Datei");
    auto r = v.restore_from_trash(at(v, ".trash/Plan.md"));
    // With a file in its place the folder cannot be made. The origin has to survive this in memory
    // and in the trashed file, or a later try would restore to the default folder.
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(trashed_from(v.notes[at(v, ".trash/Plan.md")]), "Projekte");
    EXPECT_EQ(get(".trash/Plan.md"), trashed);

    fs::remove(root / "Projekte");
    {
        // Now the folder can be made, but the note is longer than 2 bytes and cannot be written.
        // This failure comes later than the first one and must leave just as little behind.
        ScopedFileSizeLimit limit(2);
        EXPECT_FALSE(v.restore_from_trash(at(v, ".trash/Plan.md")).ok());
    }
    EXPECT_EQ(trashed_from(v.notes[at(v, ".trash/Plan.md")]), "Projekte");
    EXPECT_TRUE(v.notes[at(v, ".trash/Plan.md")].in_trash);
    EXPECT_EQ(get(".trash/Plan.md"), trashed);
    EXPECT_FALSE(exists("Projekte/Plan.md"));
    // The same call succeeds once the obstacle is gone, so neither failure used up the origin.
    auto ok = v.restore_from_trash(at(v, ".trash/Plan.md"));
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(*ok, root / "Projekte" / "Plan.md");
}

TEST_F(NoteOps, MoveNoteToFolder) {
    put("A/Idee.markdown", "![](../Bilder/x.png)");
    put("B/Idee.md", "schon da");
    Vault v = open();
    // The index stays valid through all moves below, since a move changes the note's path but not
    // its place in the list.
    const std::size_t i = at(v, "A/Idee.markdown");
    // Spaces and the final slash are stripped, which leaves the note's own folder "A". That is a
    // success without a move, so the file even keeps its ".markdown" extension.
    auto same = v.move_note_to_folder(i, " A/ ");
    ASSERT_TRUE(same.ok());
    EXPECT_EQ(*same, root / "A" / "Idee.markdown");
    EXPECT_EQ(get("A/Idee.markdown"), "![](../Bilder/x.png)");

    // A real move makes the missing folder and changes the extension to ".md". The note is now two
    // folders deep instead of one, so its link gains a "../".
    auto moved = v.move_note_to_folder(i, "B/Unter");
    ASSERT_TRUE(moved.ok());
    EXPECT_EQ(*moved, root / "B" / "Unter" / "Idee.md");
    EXPECT_EQ(get("B/Unter/Idee.md"), "![](../../Bilder/x.png)");
    EXPECT_FALSE(exists("A/Idee.markdown"));
    // "Idee.md" is taken in B, so the moved note gets a number and the other file is left alone.
    auto beside = v.move_note_to_folder(i, "B");
    ASSERT_TRUE(beside.ok());
    EXPECT_EQ(*beside, root / "B" / "Idee 1.md");
    EXPECT_EQ(get("B/Idee.md"), "schon da");
    // "" is the root. The name stays "Idee 1.md" although "Idee.md" is free there, because the
    // current stem is kept; the link needs no "../" any more.
    auto to_root = v.move_note_to_folder(i, "");
    ASSERT_TRUE(to_root.ok());
    EXPECT_EQ(*to_root, root / "Idee 1.md");
    EXPECT_EQ(v.notes[i].body, "![](Bilder/x.png)");
}

TEST_F(NoteOps, MoveNoteRefusalsAndFailuresChangeNothing) {
    put("A/Idee.md", "Idee");
    put("Datei.md", "Datei");
    Vault v = open();
    const std::size_t i = at(v, "A/Idee.md");
    v.notes[i].body = "Idee mit Änderung";
    v.notes[i].dirty = true;
    const std::string before = snapshot();
    // The image folder is matched without regard to case, as "bilder/Unter" shows, and skipped
    // names count at any depth, as "x/node_modules" shows. "Datei.md" is a file, so nothing can
    // lie below it.
    for (const char* target : {".trash", ".trash/x", ".quorvel", ".git", "Bilder", "bilder/Unter", "target",
                               "x/node_modules", "Datei.md/Unter"}) {
        auto r = v.move_note_to_folder(i, target);
        EXPECT_FALSE(r.ok()) << target;
        EXPECT_EQ(v.notes[i].path, root / "A" / "Idee.md") << target;
    }
    EXPECT_EQ(v.move_note_to_folder(i, ".trash/x").error(), kInvalidFolderTarget);
    EXPECT_EQ(snapshot(), before);
    {
        // "Idee" is exactly 4 bytes and would fit; it is the longer unsaved text that makes this
        // write fail.
        ScopedFileSizeLimit limit(4);
        EXPECT_FALSE(v.move_note_to_folder(i, "B").ok());
    }
    EXPECT_FALSE(exists("B/Idee.md"));
    // The old file still has the text from before the edit: a failed move does not save the note
    // on the side.
    EXPECT_EQ(get("A/Idee.md"), "Idee");
    EXPECT_EQ(v.notes[i].path, root / "A" / "Idee.md");
    EXPECT_TRUE(v.notes[i].dirty);
    v.rescan();  // the unsaved edit is still in memory, at the old path
    EXPECT_EQ(v.notes[at(v, "A/Idee.md")].body, "Idee mit Änderung");
}

TEST_F(NoteOps, MoveNeverFollowsALinkOutOfTheVault) {
    fs::create_directories(dir.path() / "aussen");
    put("A/Idee.md", "Idee");
    fs::create_directories(root);
    fs::create_directory_symlink(dir.path() / "aussen", root / "Link");
    Vault v = open();
    // By its text the target lies inside the vault; only following the link shows that it leads
    // outside.
    auto r = v.move_note_to_folder(at(v, "A/Idee.md"), "Link/x");
    EXPECT_FALSE(r.ok());
    // Not even the folder "x" may appear there, so the check has to come before any folder is
    // made.
    EXPECT_TRUE(fs::is_empty(dir.path() / "aussen"));
    EXPECT_EQ(get("A/Idee.md"), "Idee");
}

TEST_F(NoteOps, OperationsOnAFileRemovedBehindTheAppsBack) {
    put("A/Weg.md", "# Weg\n");
    put("A/Auch.md", "# Anders\n");
    Vault v = open();
    v.notes[at(v, "A/Weg.md")].body = "# Weg\nnur im Speicher\n";
    v.notes[at(v, "A/Weg.md")].dirty = true;
    fs::remove(root / "A/Weg.md");
    // The note in the trash is written from memory, so a missing old file is no failure here. This
    // saves the text as well, which is why the note is no longer dirty afterwards.
    ASSERT_TRUE(v.move_to_trash(at(v, "A/Weg.md")).ok());
    EXPECT_EQ(v.notes[at(v, ".trash/Weg.md")].body, "# Weg\nnur im Speicher\n");
    EXPECT_FALSE(v.notes[at(v, ".trash/Weg.md")].dirty);

    fs::remove(root / "A/Auch.md");
    // The title "Anders" differs from the stem "Auch", so a rename would be due, but there is no
    // file to rename. The note stays in the list under its old path.
    EXPECT_EQ(v.rename_note_to_title(at(v, "A/Auch.md")), std::nullopt);
    EXPECT_TRUE(has_note(v, root / "A" / "Auch.md"));
    const std::size_t before = v.notes.size();
    // Deleting drops the note from the list even when its file is already gone.
    v.delete_note(at(v, "A/Auch.md"));
    EXPECT_EQ(v.notes.size(), before - 1);
}

TEST_F(NoteOps, DeleteNoteKeepsTheOrderOfTheOthers) {
    put("a.md", "a");
    put("b.md", "b");
    put("c.md", "c");
    Vault v = open();
    v.delete_note(at(v, "a.md"));
    EXPECT_FALSE(exists("a.md"));
    ASSERT_EQ(v.notes.size(), 2u);
    // Filling the gap with the last note would give c, b; the others have to move up instead.
    EXPECT_EQ(v.notes[0].body, "b");
    EXPECT_EQ(v.notes[1].body, "c");
}

TEST_F(NoteOps, RenameToTitle) {
    // A stem fits when it is the title, alone or followed by a number: "Idee 2", "Idee2" and "Idee
    // +3" all fit "Idee". The number 99999999999 is too large to count as one, so that note is
    // renamed.
    struct Case {
        const char* file;
        // The heading comes first, as "Einkauf" wins over "title: Plan". An empty heading leaves
        // it to the title key, and with neither of them the file keeps its name.
        const char* text;
        const char* result;  // "" when not renamed
    } cases[] = {
        {"Idee 2.md", "# Idee\n", ""},
        {"Idee2.md", "# Idee\n", ""},
        {"Idee +3.md", "# Idee\n", ""},
        {"Idee.md", "# Idee\n", ""},
        {"Ideen.md", "# Idee\n", "Idee 1.md"},  // Idee.md is taken by the case above
        {"Idee 99999999999.md", "# Idee\n", "Idee 3.md"},
        {"Leer.md", "#\n---\n", ""},
        {"Alt.md", "---\ntitle: Plan\n---\n#\n", "Plan.md"},
        {"Zwei.md", "---\ntitle: Plan\n---\n# Einkauf\n", "Einkauf.md"},
        {"Keiner.md", "Nur Text\n", ""},
        {"Form.markdown", "# Form\n", ""},  // the stem already fits
    };
    // All files are there before the first rename, so the names of later cases already count as
    // taken.
    for (const auto& c : cases) put(std::string("N/") + c.file, c.text);
    Vault v = open();
    // The order of the cases matters. "Ideen.md" finds Idee.md taken and gets "Idee 1.md"; the
    // note with the huge number then finds Idee.md, "Idee 1.md" and "Idee 2.md" taken and gets
    // "Idee 3.md".
    for (const auto& c : cases) {
        auto r = v.rename_note_to_title(at(v, std::string("N/") + c.file));
        if (std::string(c.result).empty()) {
            EXPECT_EQ(r, std::nullopt) << c.file;
            EXPECT_TRUE(exists(std::string("N/") + c.file)) << c.file;
        } else {
            ASSERT_TRUE(r.has_value()) << c.file;
            EXPECT_EQ(*r, root / "N" / c.result) << c.file;
            EXPECT_EQ(get(std::string("N/") + c.result), c.text) << c.file;
            EXPECT_FALSE(exists(std::string("N/") + c.file)) << c.file;
            EXPECT_TRUE(has_note(v, *r));
        }
    }
}

TEST_F(NoteOps, RenameToTitleIsOffInTheTrashAndWhenDisabled) {
    put("Alt.md", "# Neu\n");
    put(".trash/Alt.md", "# Neu\n");
    Vault v = open();
    // Comes first, while renaming is still switched on, so it is the trash alone that prevents it.
    EXPECT_EQ(v.rename_note_to_title(at(v, ".trash/Alt.md")), std::nullopt);
    v.settings.auto_rename_files = false;
    EXPECT_EQ(v.rename_note_to_title(at(v, "Alt.md")), std::nullopt);
    EXPECT_TRUE(exists("Alt.md"));
    v.settings.auto_rename_files = true;
    // The same note is renamed once the setting is back, which shows that the setting was what
    // held it before.
    EXPECT_EQ(v.rename_note_to_title(at(v, "Alt.md")), root / "Neu.md");
}

}  // namespace
}  // namespace qv
