// Opening a vault, its settings file, what a scan finds and skips, the
// rescan's merge with the notes in memory, and the path helpers.
#include <sys/stat.h>
#include <unistd.h>

#include "journal_fixture.hpp"
#include "vault_fixture.hpp"

namespace qv {
namespace {

using Scan = VaultTest;

std::vector<std::string> relative_note_paths(const Vault& v) {
    std::vector<std::string> out;
    for (const Note& n : v.notes) out.push_back(v.display_path(n.path) + (n.in_trash ? " (trash)" : ""));
    return out;
}

TEST_F(Scan, OpeningAnAbsentFolderCreatesTheLayout) {
    root = dir.path() / "neu" / "Mein Tresor";
    Vault v = open();
    EXPECT_TRUE(fs::is_directory(root / "Notizen"));
    EXPECT_EQ(v.folders, std::vector<std::string>{"Notizen"});
    EXPECT_TRUE(v.notes.empty());
    EXPECT_EQ(v.settings.name, "Mein Tresor");
    auto stored = parse_vault_settings(get(".quorvel/settings.json"));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->name, "Mein Tresor");
    EXPECT_EQ(stored->default_folder, "Notizen");
    EXPECT_FALSE(fs::exists(root / "Bilder"));  // made on demand only
    EXPECT_FALSE(fs::exists(root / ".trash"));
}

TEST_F(Scan, ExistingSettingsAreNeverRewrittenByOpen) {
    put(".quorvel/settings.json", "{ kaputt");
    Vault v = open();
    EXPECT_EQ(get(".quorvel/settings.json"), "{ kaputt");
    EXPECT_EQ(v.settings.default_folder, "Notizen");
    EXPECT_EQ(v.settings.name, "Tresor");  // the empty name is filled in memory

    VaultSettings s;
    s.name = "Eigen";
    s.default_folder = "Eingang";
    put(".quorvel/settings.json", vault_settings_json(s));
    const std::string before = get(".quorvel/settings.json");
    Vault w = open();
    EXPECT_EQ(w.settings.name, "Eigen");
    EXPECT_TRUE(fs::is_directory(root / "Eingang"));
    EXPECT_EQ(get(".quorvel/settings.json"), before);
}

// The writes that a kill cut short are finished by the open in every folder
// the scan lists, before a note is read: the notes read the finished texts,
// a note the cut write was creating is listed, and no journal is left or
// listed. Folders the scan never lists keep theirs.
TEST_F(Scan, OpenFinishesCutWritesBeforeReadingNotes) {
    put("A/B/tief.md", "alt");
    put("A/B/.quorvel-00000000000000b1.jnl", journal_bytes("tief.md", "neu tief"));
    put(".quorvel-00000000000000b2.jnl", journal_bytes("angelegt.md", "ganz neu"));
    put(".trash/Unter/t.md", "alt");
    put(".trash/Unter/.quorvel-00000000000000b3.jnl", journal_bytes("t.md", "neu im Papierkorb"));
    put("Notizen/kaputt.md", "bleibt");
    put("Notizen/.quorvel-00000000000000b4.jnl", journal_bytes("kaputt.md", "halb", false));
    put("Bilder/.quorvel-00000000000000b5.jnl", journal_bytes("x.png", "bild"));
    put("node_modules/.quorvel-00000000000000b6.jnl", journal_bytes("n.md", "nie"));
    Vault v = open();
    std::vector<std::string> found;
    for (const Note& n : v.notes) found.push_back(v.display_path(n.path) + " = " + n.body);
    EXPECT_EQ(found, (std::vector<std::string>{"A/B/tief.md = neu tief", "Notizen/kaputt.md = bleibt",
                                               "angelegt.md = ganz neu", ".trash/Unter/t.md = neu im Papierkorb"}));
    EXPECT_EQ(get("Bilder/x.png"), "bild");
    for (const char* gone : {"A/B/.quorvel-00000000000000b1.jnl", ".quorvel-00000000000000b2.jnl",
                             ".trash/Unter/.quorvel-00000000000000b3.jnl", "Notizen/.quorvel-00000000000000b4.jnl",
                             "Bilder/.quorvel-00000000000000b5.jnl"})
        EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_TRUE(exists("node_modules/.quorvel-00000000000000b6.jnl"));
}

TEST_F(Scan, OpenFailsWhenTheRootOrItsLayoutCannotBeMade) {
    put("datei", "x");
    EXPECT_FALSE(Vault::open(root / "datei").ok());
    EXPECT_FALSE(Vault::open(root / "datei" / "unter").ok());
    // The default folder's place is taken by a file.
    VaultSettings s;
    s.default_folder = "belegt.md";
    put(".quorvel/settings.json", vault_settings_json(s));
    put("belegt.md", "Text");
    auto v = Vault::open(root);
    EXPECT_FALSE(v.ok());
    EXPECT_EQ(get("belegt.md"), "Text");
}

TEST_F(Scan, SaveSettingsWritesStoredValuesOfSessionOverrides) {
    Vault v = open();
    override_for_session(v.settings, v.session_overrides, &VaultSettings::hide_markdown, true);
    v.settings.theme = "dark";
    ASSERT_TRUE(v.save_settings().ok());
    auto stored = parse_vault_settings(get(".quorvel/settings.json"));
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored->theme, "dark");
    EXPECT_FALSE(stored->hide_markdown);
    EXPECT_TRUE(v.settings.hide_markdown);

    // ".quorvel" taken by a file: the error is returned.
    fs::remove_all(root / ".quorvel");
    put(".quorvel", "x");
    EXPECT_FALSE(v.save_settings().ok());
    EXPECT_EQ(get(".quorvel"), "x");
}

TEST_F(Scan, FindsNotesAndSkipsWhatIsNotOne) {
    put("README.MD", "# Lies mich");
    put("notiz.Markdown", "x");
    put("x.Markdown", "x");
    put(".entwurf.md", "x");
    put("bild.png", "x");
    put(".git/HEAD.md", "x");
    put("target/a.md", "x");
    put("node_modules/b.md", "x");
    put("Target/c.md", "x");
    put("bilder/d.md", "x");           // the image folder, compared ignoring case
    put("Tief/Bilder/e.md", "x");      // only the image folder itself, not its name elsewhere
    put("kaputt.md", "gut \xC3\x28 schlecht");
    put("Notizen/ok.md", "ok");
    mkfifo((root / "rohr.md").c_str(), 0644);  // would block a read
    put("ziel.md", "Ziel");
    fs::create_symlink(root / "ziel.md", root / "verweis.md");
    fs::create_directories(dir.path() / "aussen");
    write_file_safe(dir.path() / "aussen" / "fremd.md", "fremd");
    fs::create_directory_symlink(dir.path() / "aussen", root / "Aussen");

    Vault v = open();
    EXPECT_EQ(relative_note_paths(v),
              (std::vector<std::string>{"Notizen/ok.md", "README.MD", "Target/c.md", "Tief/Bilder/e.md",
                                        "notiz.Markdown", "x.Markdown", "ziel.md"}));
    EXPECT_EQ(v.folders, (std::vector<std::string>{"Notizen", "Target", "Tief", "Tief/Bilder"}));
}

TEST_F(Scan, ImageFolderSettingIsSanitisedAndEmptyExcludesNothing) {
    put("Bilder/a.md", "x");
    put(".quorvel/settings.json", [] {
        VaultSettings s;
        s.image_folder = "  bilder / ";
        return vault_settings_json(s);
    }());
    Vault v = open();
    EXPECT_TRUE(v.notes.empty());
    v.settings.image_folder = "";
    v.rescan();
    EXPECT_EQ(v.notes.size(), 1u);
    EXPECT_EQ(v.folders, (std::vector<std::string>{"Bilder", "Notizen"}));
}

TEST_F(Scan, FolderOrderAndTrashContents) {
    put("b/x.md", "x");
    put("A/c/y.md", "y");
    put("A/z.md", "z");
    put(".trash/alt.md", "alt");
    put(".trash/Unter/tief.md", "tief");
    Vault v = open();
    EXPECT_EQ(v.folders, (std::vector<std::string>{"A", "A/c", "b", "Notizen"}));
    EXPECT_EQ(relative_note_paths(v),
              (std::vector<std::string>{"A/c/y.md", "A/z.md", "b/x.md", ".trash/Unter/tief.md (trash)",
                                        ".trash/alt.md (trash)"}));
}

TEST_F(Scan, RescanMergesMemoryWithTheDisk) {
    put("Notizen/a.md", "A alt");
    put("Notizen/b.md", "B alt");
    put("Notizen/c.md", "C");
    put("Notizen/d.md", "D");
    Vault v = open();
    ASSERT_EQ(v.notes.size(), 4u);

    // a: unsaved edit, file changed elsewhere: memory wins.
    v.notes[at(v, "Notizen/a.md")].body = "A neu im Speicher";
    v.notes[at(v, "Notizen/a.md")].dirty = true;
    put("Notizen/a.md", "A von aussen");
    set_modified_time(root / "Notizen/a.md", Clock::now() + std::chrono::hours(1));
    // b: clean, file changed: reloaded.
    put("Notizen/b.md", "B von aussen");
    set_modified_time(root / "Notizen/b.md", Clock::now() + std::chrono::hours(1));
    // c: clean, file gone: dropped. d: unsaved, file gone: kept at the end.
    fs::remove(root / "Notizen/c.md");
    v.notes[at(v, "Notizen/d.md")].dirty = true;
    fs::remove(root / "Notizen/d.md");
    put("Notizen/e.md", "E");

    v.rescan();
    EXPECT_EQ(relative_note_paths(v),
              (std::vector<std::string>{"Notizen/a.md", "Notizen/b.md", "Notizen/e.md", "Notizen/d.md"}));
    EXPECT_EQ(v.notes[0].body, "A neu im Speicher");
    EXPECT_TRUE(v.notes[0].dirty);
    EXPECT_EQ(v.notes[1].body, "B von aussen");
    EXPECT_EQ(v.notes[2].body, "E");
    EXPECT_TRUE(v.notes[3].dirty);

    // Clean and unchanged: the record is kept from memory, its file not read again.
    v.notes[2].body = "nur im Speicher, nicht dirty";
    v.rescan();
    EXPECT_EQ(v.notes[2].body, "nur im Speicher, nicht dirty");
}

TEST_F(Scan, RescanKeepsSeveralUnsavedNotesWithoutFiles) {
    put("Notizen/a.md", "a");
    put("Notizen/b.md", "b");
    put("Notizen/c.md", "c");
    Vault v = open();
    for (Note& n : v.notes) n.dirty = true;
    fs::remove_all(root / "Notizen");
    v.rescan();
    ASSERT_EQ(v.notes.size(), 3u);
    std::vector<std::string> bodies;
    for (const Note& n : v.notes) bodies.push_back(n.body);
    std::sort(bodies.begin(), bodies.end());
    EXPECT_EQ(bodies, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(Scan, UnsavedNotesWithoutFilesKeepTheOrderOfTheMerge) {
    // A matched note leaves the old list by moving the last one into its
    // place: with a, b, c, d in memory, b on disk and the rest gone but
    // unsaved, the leftovers stand as a, d, c.
    put("Notizen/b.md", "b");
    Vault v = open();
    auto unsaved = [&](const char* name) {
        Note n;
        n.path = root / "Notizen" / name;
        n.body = name;
        n.dirty = true;
        return n;
    };
    Note b = v.notes[0];
    v.notes = {unsaved("a.md"), b, unsaved("c.md"), unsaved("d.md")};
    v.rescan_full();  // nothing changed on disk: only a forced walk merges
    std::vector<std::string> bodies;
    for (const Note& n : v.notes) bodies.push_back(n.body);
    EXPECT_EQ(bodies, (std::vector<std::string>{"b", "a.md", "d.md", "c.md"}));
}

TEST(VaultPaths, SanitizeRelativePath) {
    struct Case {
        const char* text;
        const char* slash;
    } cases[] = {
        {" Projekte /..\\Archiv/ . /2024", "Projekte/Archiv/2024"},
        {"..", ""},
        {" / \\ ", ""},
        {"", ""},
        {"Besprechung 10:30", "Besprechung 10:30"},  // ":" is an ordinary character here
        {"C: alt/x", "C: alt/x"},
        {"../../etc", "etc"},
        {"a/./b/../c", "a/b/c"},
        {"\xC2\xA0Reisen\xC2\xA0/", "Reisen"},
    };
    for (const auto& c : cases) {
        const fs::path p = sanitize_relative_path(c.text);
        EXPECT_EQ(path_to_slash_string(p), c.slash) << c.text;
        EXPECT_FALSE(p.is_absolute()) << c.text;
        for (const auto& part : p) EXPECT_NE(part.native(), "..") << c.text;
    }
}

TEST(VaultPaths, SlashStringAndDisplayPath) {
    EXPECT_EQ(path_to_slash_string("/a/./b/../c.md"), "a/b/c.md");
    EXPECT_EQ(path_to_slash_string(fs::path("x") / "y\xFF"), "x/y\xEF\xBF\xBD");
    Vault v;
    v.root = "/home/u/Tresor/";
    EXPECT_EQ(v.display_path("/home/u/Tresor/Projekte/2024/a.md"), "Projekte/2024/a.md");
    EXPECT_EQ(v.display_path("/home/u/Tresor2/a.md"), "/home/u/Tresor2/a.md");
    EXPECT_EQ(v.display_path("/tmp/fremd.md"), "/tmp/fremd.md");
}

TEST(VaultPaths, UniqueNotePath) {
    TempDir d;
    const fs::path f = d.path();
    EXPECT_EQ(*unique_note_path(f, "Idee", "md"), f / "Idee.md");
    write_file_safe(f / "Idee.md", "x");
    write_file_safe(f / "Idee 1.md", "x");
    EXPECT_EQ(*unique_note_path(f, "Idee", "md"), f / "Idee 2.md");
    EXPECT_EQ(*unique_note_path(f, "Idee", "md", f / "Idee.md"), f / "Idee.md");
    // A dangling link takes its name: a save must never write through it.
    fs::create_symlink(f / "nirgends" / "x.md", f / "Plan.md");
    EXPECT_EQ(*unique_note_path(f, "Plan", "md"), f / "Plan 1.md");
    fs::create_directory(f / "Ordner.md");
    EXPECT_EQ(*unique_note_path(f, "Ordner", "md"), f / "Ordner 1.md");
    // A name too long to look up is free: the search ends (the write reports the error).
    const std::string longer(300, 'x');
    EXPECT_EQ(*unique_note_path(f, longer, "md"), f / (longer + ".md"));
}

}  // namespace
}  // namespace qv
