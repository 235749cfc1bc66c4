// Folder operations: create, delete and move, with their refusals and the
// notes, links and default folder that follow a move.
#include "vault_fixture.hpp"

namespace qv {
namespace {

using Folders = VaultTest;

TEST_F(Folders, CreateFolder) {
    Vault v = open();
    // Surrounding spaces and the trailing slash are trimmed, so the folder is named Reisen.
    ASSERT_TRUE(v.create_folder("  Reisen /").ok());
    EXPECT_TRUE(fs::is_directory(root / "Reisen"));
    // Notizen is listed although the test never made it: an opened vault shows its default folder.
    EXPECT_EQ(v.folders, (std::vector<std::string>{"Notizen", "Reisen"}));
    ASSERT_TRUE(v.create_folder(" / .. ").ok());  // the root: nothing to do
    EXPECT_EQ(v.folders, (std::vector<std::string>{"Notizen", "Reisen"}));
    // Missing parents are created as well, and the sorted list gains an entry for each level.
    ASSERT_TRUE(v.create_folder("Besprechung 10:30/Protokolle").ok());
    EXPECT_TRUE(fs::is_directory(root / "Besprechung 10:30" / "Protokolle"));
    EXPECT_EQ(v.folders, (std::vector<std::string>{"Besprechung 10:30", "Besprechung 10:30/Protokolle",
                                                   "Notizen", "Reisen"}));

    put("Datei.md", "Datei");
    // A file stands where the parent folder would have to be; it must not be replaced.
    EXPECT_FALSE(v.create_folder("Datei.md/Unter").ok());
    EXPECT_EQ(get("Datei.md"), "Datei");
    // Refusal goes by name, whether or not the folder exists: names with a leading dot, the image
    // folder, and target and node_modules, also below another folder.
    for (const char* hidden : {".trash/x", ".quorvel/y", ".versteckt", "Bilder", "a/target", "node_modules"}) {
        auto r = v.create_folder(hidden);
        ASSERT_FALSE(r.ok()) << hidden;
        EXPECT_EQ(r.error(), kInvalidFolderTarget);
    }
    EXPECT_FALSE(exists(".versteckt"));
    EXPECT_FALSE(exists("Bilder"));
}

TEST_F(Folders, DeleteFolderRemovesOnlyEmptyFolders) {
    put("Voll/a.md", "a");
    // Putting a file and removing it again leaves an empty folder behind.
    put("Leer/.keep-nicht", "");
    fs::remove(root / "Leer/.keep-nicht");
    put("Datei.md", "x");
    Vault v = open();
    EXPECT_FALSE(v.delete_folder("Voll"));
    EXPECT_EQ(get("Voll/a.md"), "a");
    EXPECT_TRUE(v.delete_folder(" Leer "));
    EXPECT_FALSE(exists("Leer"));
    EXPECT_EQ(v.folders, (std::vector<std::string>{"Notizen", "Voll"}));
    EXPECT_FALSE(v.delete_folder("Datei.md"));
    EXPECT_FALSE(v.delete_folder("gibt-es-nicht"));
    // An empty name stands for the vault's root, which must not be deleted.
    EXPECT_FALSE(v.delete_folder(""));
    EXPECT_TRUE(exists("Datei.md"));
    // The folder behind the link is empty, so it is the link itself that leads to the refusal.
    fs::create_directories(dir.path() / "aussen");
    fs::create_directory_symlink(dir.path() / "aussen", root / "Link");
    EXPECT_FALSE(v.delete_folder("Link"));
    EXPECT_TRUE(fs::is_directory(dir.path() / "aussen"));
}

TEST_F(Folders, MoveFolderCarriesNotesAndRewritesOutsideLinksOnly) {
    // Seen from Projekte/2024, ../../Bilder is the folder in the root. One level deeper, in
    // Archiv/Projekte/2024, the same target needs ../../../Bilder. Skizze.png and ../Liste.md move
    // along and keep their distance, and the web address is not a path.
    put("Projekte/2024/Plan.md", "![](../../Bilder/a.png) [b](Skizze.png) [n](../Liste.md) [w](https://x.de)\n");
    put("Projekte/2024/Skizze.png", "png");
    put("Projekte/Liste.md", "ohne Links\n");
    put("Projekte/Verweis.md", "[p](2024/Plan.md) [a](../Andere.md)\n");
    put("Andere.md", "[p](Projekte/2024/Plan.md)\n");
    Vault v = open();
    const std::string liste_before = get("Projekte/Liste.md");
    // Renaming a folder leaves the times of the files in it alone, so a later time would show that
    // the note was written again.
    const TimePoint liste_time = v.notes[at(v, "Projekte/Liste.md")].modified;

    ASSERT_TRUE(v.move_folder("Projekte", "Archiv/Projekte").ok());
    EXPECT_FALSE(exists("Projekte"));
    EXPECT_TRUE(fs::is_directory(root / "Archiv"));
    // Outside targets re-based, targets that moved along left as they were.
    EXPECT_EQ(get("Archiv/Projekte/2024/Plan.md"),
              "![](../../../Bilder/a.png) [b](Skizze.png) [n](../Liste.md) [w](https://x.de)\n");
    EXPECT_EQ(get("Archiv/Projekte/Verweis.md"), "[p](2024/Plan.md) [a](../../Andere.md)\n");
    EXPECT_EQ(get("Archiv/Projekte/2024/Skizze.png"), "png");
    // A note without relative links is not written; notes outside are untouched.
    EXPECT_EQ(get("Archiv/Projekte/Liste.md"), liste_before);
    EXPECT_EQ(file_times(root / "Archiv/Projekte/Liste.md")->modified, liste_time);
    // The link still names the old place: a move adjusts only the links of the notes it carries.
    EXPECT_EQ(get("Andere.md"), "[p](Projekte/2024/Plan.md)\n");
    for (const char* p : {"Archiv/Projekte/2024/Plan.md", "Archiv/Projekte/Liste.md", "Archiv/Projekte/Verweis.md"})
        EXPECT_TRUE(has_note(v, root / p)) << p;
    // Rewritten notes were saved during the move, so no change is left waiting in memory.
    for (const Note& n : v.notes) EXPECT_FALSE(n.dirty) << n.path;
    EXPECT_EQ(v.folders, (std::vector<std::string>{"Archiv", "Archiv/Projekte", "Archiv/Projekte/2024", "Notizen"}));
}

TEST_F(Folders, MoveFolderSavesUnsavedNotesFirst) {
    put("Projekte/a.md", "alt");
    Vault v = open();
    // The edit exists only in memory. After the move both the file at its new path and the note
    // must hold it, not the old text from disk.
    v.notes[0].body = "neu";
    v.notes[0].dirty = true;
    ASSERT_TRUE(v.move_folder("Projekte", "Erledigt").ok());
    EXPECT_EQ(get("Erledigt/a.md"), "neu");
    EXPECT_EQ(v.notes[at(v, "Erledigt/a.md")].body, "neu");
}

TEST_F(Folders, MoveFolderRefusals) {
    put("Projekte/2024/a.md", "a");
    put("Archiv/b.md", "b");
    put("Datei.md", "Datei");
    Vault v = open();
    const std::string before = snapshot();
    // The pairs cover a move into itself, onto itself once trimmed, onto an existing folder or
    // file, the root as source, and reserved names as target or source. BILDER shows that letter
    // case does not get around the image folder.
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{
             {"Projekte", "Projekte/2024/neu"},
             {"Projekte", " Projekte/ "},
             {"Projekte", "Archiv"},
             {"Projekte", "Datei.md"},
             {"", "Neu"},
             {" .. ", "Neu"},
             {"Projekte", ".trash/x"},
             {"Projekte", ".quorvel"},
             {"Projekte", ".versteckt"},
             {"Projekte", "Bilder"},
             {"Projekte", "BILDER/Unter"},
             {"Projekte", "target"},
             {"Projekte", "a/node_modules"},
             {".trash", "Papierkorb"},
             {".quorvel", "Einstellungen"},
         }) {
        auto r = v.move_folder(from, to);
        ASSERT_FALSE(r.ok()) << from << " -> " << to;
        EXPECT_EQ(r.error(), kInvalidFolderTarget) << from << " -> " << to;
    }
    // The snapshot lists folders too, so a parent such as a, made before a/node_modules was
    // refused, would show up.
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Folders, MoveFolderFailuresLeaveEverythingInPlace) {
    put("Projekte/a.md", "a");
    put("Datei.md", "Datei");
    Vault v = open();
    const std::string before = snapshot();
    // The new parent's place is a file.
    EXPECT_FALSE(v.move_folder("Projekte", "Datei.md/Projekte").ok());
    EXPECT_EQ(snapshot(), before);
    EXPECT_TRUE(has_note(v, root / "Projekte" / "a.md"));
    // The old folder was removed behind the app's back.
    fs::rename(root / "Projekte", dir.path() / "weg");
    // Both names are acceptable here and the failure comes from the disk, so the error has to
    // differ from the one for a bad target.
    auto r = v.move_folder("Projekte", "Neu");
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.error(), kInvalidFolderTarget);
    EXPECT_FALSE(exists("Neu"));
    // The note stays in the list under its old path although its file is gone; a failed move does
    // not drop it.
    EXPECT_TRUE(has_note(v, root / "Projekte" / "a.md"));
}

TEST_F(Folders, MoveFolderLinkRewriteThatFailsToSaveIsRetried) {
    put("Projekte/2024/Plan.md", "![](../../Bilder/a.png)\n");
    Vault v = open();
    {
        // The rewritten note has 27 bytes and cannot be written under a limit of 4, while renaming
        // the folder writes no file contents. So the move succeeds and only saving the link fails.
        ScopedFileSizeLimit limit(4);
        ASSERT_TRUE(v.move_folder("Projekte", "Archiv/Projekte").ok());
    }
    const std::size_t i = at(v, "Archiv/Projekte/2024/Plan.md");
    // The dirty flag keeps the new link from being lost: it marks the note for a later save.
    EXPECT_TRUE(v.notes[i].dirty);
    EXPECT_EQ(v.notes[i].body, "![](../../../Bilder/a.png)\n");
    EXPECT_EQ(get("Archiv/Projekte/2024/Plan.md"), "![](../../Bilder/a.png)\n");  // old text, still whole
    // The rescan meets the older text on disk and must keep the unsaved one. The index is looked
    // up again afterwards, as the list may have changed.
    v.rescan();
    ASSERT_TRUE(v.notes[at(v, "Archiv/Projekte/2024/Plan.md")].save().ok());
    EXPECT_EQ(get("Archiv/Projekte/2024/Plan.md"), "![](../../../Bilder/a.png)\n");
}

TEST_F(Folders, DefaultFolderFollowsAnExactMove) {
    put("Notizen/Sub/a.md", "a");
    Vault v = open();
    ASSERT_TRUE(v.move_folder("Notizen", "Eingang").ok());
    EXPECT_EQ(v.settings.default_folder, "Eingang");
    // Reading the file shows that the move stored the new default folder itself, without a
    // separate save.
    EXPECT_EQ(parse_vault_settings(get(".quorvel/settings.json"))->default_folder, "Eingang");

    // Now the default lies below the moved folder. Only an exact match is followed, so it stays
    // Eingang/Sub although that folder becomes Post/Sub.
    v.settings.default_folder = "Eingang/Sub";
    ASSERT_TRUE(v.save_settings().ok());
    ASSERT_TRUE(v.move_folder("Eingang", "Post").ok());
    EXPECT_EQ(v.settings.default_folder, "Eingang/Sub");
}

TEST_F(Folders, ColonNamesAreTheirOwnFolders) {
    put("Besprechung 10:30/a.md", "a");
    Vault v = open();
    EXPECT_EQ(v.folders, (std::vector<std::string>{"Besprechung 10:30", "Notizen"}));
    // The note is looked up by its path before each move, since its path changes with every one.
    ASSERT_TRUE(v.move_note_to_folder(at(v, "Besprechung 10:30/a.md"), "Notizen").ok());
    ASSERT_TRUE(v.move_note_to_folder(at(v, "Notizen/a.md"), "Besprechung 10:30").ok());
    EXPECT_TRUE(exists("Besprechung 10:30/a.md"));
    ASSERT_TRUE(v.move_folder("Besprechung 10:30", "Besprechung 11:00").ok());
    EXPECT_TRUE(exists("Besprechung 11:00/a.md"));
    // The name with the colon must not be dropped on the way, which would put the note into the
    // root.
    EXPECT_FALSE(exists("a.md"));
}

}  // namespace
}  // namespace qv
