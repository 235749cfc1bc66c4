/*
 * Runs a whole App headless over a vault in a temporary folder and checks what it leaves on disk
 * and in its own state: start-up, the save, rename and rescan timers, note lookup, dropped files,
 * switching and exit. Note files are written before start, because the App reads the vault there;
 * after that a simulated clock is moved on with after or ui.advance and a frame is run, so no test
 * waits in real time. Typing is imitated by setting body and dirty on a Note, and last_edit where
 * a timer is to run. Notes are held by reference into vault->notes, so a test looks them up again
 * by path once frames may have changed that list.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app_fixture.hpp"
#include "panels/list_index.hpp"
#include "store/timefmt.hpp"

using namespace qv;

// start(false) neither creates the vault folder nor records it as recent, so there is nothing to
// reopen. The palette is already chosen when the App is built, while applied_theme is checked
// after a frame has run.
TEST(AppStart, WithoutVaultUsesLightPaletteAndWelcome) {
    AppFixture f;
    App& app = f.start(false);
    EXPECT_FALSE(app.vault);
    EXPECT_EQ(app.palette.id, "light");
    f.frame();
    EXPECT_EQ(app.applied_theme, "light");
    EXPECT_FALSE(f.ui.last().title);  // without a vault no title is sent
}

TEST(AppStart, OpensLastVaultAndFirstNote) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# Alpha\n");
    App& app = f.start();
    ASSERT_TRUE(app.vault);
    ASSERT_TRUE(app.editor.open_note_path);
    // Opening the first note counts as one build of the editor, so the count starts at 1 rather
    // than 0.
    EXPECT_EQ(app.editor.editor_generation, 1u);
    f.frame();
    ASSERT_TRUE(f.ui.last().title);
    EXPECT_EQ(*f.ui.last().title, "Quorvel:Zovezu — " + app.vault->settings.name);
    f.frame();
    EXPECT_FALSE(f.ui.last().title);  // sent only when it changes
}

// The two variables are set before start, and each turns a setting away from what the file holds:
// hide_markdown becomes true and frontmatter_collapsed false in memory.
TEST(AppStart, EnvironmentOverridesStayInMemory) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# Alpha\n");
    setenv("QUORVEL_CLEAN_VIEW", "", 1);
    setenv("QUORVEL_SHOW_PROPERTIES", "1", 1);
    App& app = f.start();
    ASSERT_TRUE(app.vault);
    EXPECT_TRUE(app.vault->settings.hide_markdown);
    EXPECT_FALSE(app.vault->settings.frontmatter_collapsed);
    // A later save of another setting does not write the overrides.
    app.vault->settings.sort_by = "title";
    ASSERT_TRUE(app.vault->save_settings());
    // Parsed from the file, since memory still holds the overrides: hide_markdown is true there
    // but must be false here, while the sort order set just before the save has to arrive.
    const auto stored = parse_vault_settings(*read_file(f.vault_root() / ".quorvel" / "settings.json"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sort_by, "title");
    EXPECT_FALSE(stored->hide_markdown);
    EXPECT_TRUE(stored->frontmatter_collapsed);
}

// The text asked for is the beginning of the trashed note's heading, with blanks around it. Some
// note must still open, and it must not be the one in the trash.
TEST(AppStart, OpenNoteByTitleSkipsTrash) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# Alpha\n");
    f.write_note("Notizen/b.md", "# Beta\n");
    f.write_note(".trash/c.md", "# Gamma\n");
    setenv("QUORVEL_OPEN_NOTE", "  Gam ", 1);
    App& app = f.start();
    ASSERT_TRUE(app.editor.open_note_path);
    EXPECT_NE(app.editor.open_note_path->filename(), "c.md");
    setenv("QUORVEL_OPEN_NOTE", "Beta", 1);
    AppFixture g;
    g.write_note("Notizen/a.md", "# Alpha\n");
    g.write_note("Notizen/b.md", "# Beta\n");
    App& app2 = g.start();
    ASSERT_TRUE(app2.editor.open_note_path);
    EXPECT_EQ(app2.editor.open_note_path->filename(), "b.md");
}

// Times count from last_edit. At 0.5 s nothing is written, at 0.5 + 0.6 = 1.1 s the save is past
// due, and at 1.1 + 4.0 = 5.1 s the rename is.
TEST(AppTimers, SavesAfterOneSecondAndRenamesAfterFive) {
    AppFixture f;
    const auto p = f.write_note("Notizen/alt.md", "# Alt\n");
    App& app = f.start();
    f.frames(3);  // the first layout settles (its frames follow at once)
    ASSERT_TRUE(app.editor.open_note_path);
    auto i = app.note_index(*app.editor.open_note_path);
    ASSERT_TRUE(i);
    // Stands in for typing: dirty marks the note as unsaved and last_edit is the moment both
    // timers count from.
    Note& n = app.vault->notes[*i];
    n.body = "# Neuer Titel\n";
    n.dirty = true;
    n.last_edit = f.ui.now();
    f.after(0.5f);
    EXPECT_EQ(*read_file(p), "# Alt\n");
    // Half of the second before the save is used up, so the frame has to ask for another one
    // within the remaining 0.5 s; otherwise an idle app could sleep past the save.
    EXPECT_EQ(f.ui.last().repaint_within.value_or(99), 0.5f);
    f.after(0.6f);
    EXPECT_EQ(*read_file(p), "# Neuer Titel\n");
    EXPECT_TRUE(app.vault->notes[*app.note_index(p)].last_edit);  // the rename timer keeps running
    f.after(4.0f);
    const auto renamed = f.vault_root() / "Notizen" / "Neuer Titel.md";
    EXPECT_TRUE(std::filesystem::exists(renamed));
    EXPECT_FALSE(std::filesystem::exists(p));
    // The rename changes the note's path, so the open path and the selected path must both move
    // along, or they would name a file that is gone.
    ASSERT_TRUE(app.editor.open_note_path);
    EXPECT_TRUE(same_path(*app.editor.open_note_path, renamed));
    EXPECT_TRUE(same_path(*app.selected_note_path, renamed));
}

// A note saved as it is left (another note opened) shows what it now holds in
// the list, though it is no longer the open note the list looks at each frame.
TEST(AppTimers, ANoteSavedOnLeavingShowsItsNewFactsInTheList) {
    AppFixture f;
    const auto a = f.write_note("Notizen/Alt.md", "# Alt\n");
    const auto b = f.write_note("Notizen/Zweite.md", "# Zweite\n");
    App& app = f.start();
    app.open_note(a);
    f.frames(3);
    const std::size_t i = *app.note_index(a);
    Note& n = app.vault->notes[i];
    // The heading stays Alt, as the file is called, so leaving the note saves it without a rename
    // and the path a is still good for the read below.
    n.body = "# Alt\n\nmehr\n";
    n.dirty = true;
    n.last_edit = f.ui.now();
    app.open_note(b);
    f.frame();
    EXPECT_EQ(*read_file(a), "# Alt\n\nmehr\n");
    // The facts are indexed like vault->notes, so the same i reads both. What the list has stored
    // must show the time of the save and no longer the unsaved mark.
    const NoteFacts& facts = refresh_list_index(app).facts.at(i);
    EXPECT_FALSE(facts.dirty);
    EXPECT_EQ(facts.modified, app.vault->notes[i].modified);
}

// Looking a note up by its path gives the first note with that path, compared
// component by component, through renames, spellings of the same path, notes
// added and removed, and two notes that name one file.
TEST(AppLookup, NoteIndexIsTheFirstNoteWithThePath) {
    AppFixture f;
    for (const char* name : {"a", "b", "c", "d"}) f.write_note(std::string("Notizen/") + name + ".md", "# T " + std::string(name) + "\n");
    App& app = f.start();
    // The yardstick: a plain walk from the front that returns the first match, or nothing.
    // note_index must give the same answer however it finds it.
    const auto plain = [&](const std::filesystem::path& p) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < app.vault->notes.size(); ++i)
            if (same_path(app.vault->notes[i].path, p)) return i;
        return std::nullopt;
    };
    // Asks for each note as stored, with a "." component put in and with a slash at the end, then
    // for a path that may have been renamed away and for one that was never written. Which
    // spellings count as equal is left to same_path; note_index has to agree with it on hits and
    // misses alike.
    const auto check = [&] {
        std::vector<std::filesystem::path> asked;
        for (const Note& n : app.vault->notes) {
            asked.push_back(n.path);
            asked.push_back(n.path.parent_path() / "." / n.path.filename());
            asked.push_back(n.path.native() + "/");
        }
        asked.push_back(f.vault_root() / "Notizen" / "a.md");
        asked.push_back(f.vault_root() / "Notizen" / "fehlt.md");
        for (const auto& p : asked) EXPECT_EQ(app.note_index(p), plain(p)) << p;
    };
    check();
    // Renamed after its title when left.
    const std::size_t i = *app.note_index(app.vault->notes[1].path);
    // The new heading no longer fits the file name, so save_note renames the file as well. The
    // index stays the same, but the lookup must now answer for the new path.
    app.vault->notes[i].body = "# Ganz neu\n";
    app.vault->notes[i].dirty = true;
    app.save_note(i);
    EXPECT_EQ(app.vault->notes[i].path.filename(), "Ganz neu.md");
    check();
    // The same file twice: the first one is found, also once the first is gone.
    app.vault->notes.push_back(app.vault->notes[2]);
    check();
    // With the four notes written above, the copy sits at index 4 and the original at 2; the lower
    // index must win.
    EXPECT_EQ(app.note_index(app.vault->notes[2].path), std::optional<std::size_t>(2));
    // Erasing the original moves its copy from index 4 to 3, the last of the four that remain, and
    // puts another note at 2. An index remembered from before would be wrong in both places.
    app.vault->notes.erase(app.vault->notes.begin() + 2);
    check();
    EXPECT_EQ(app.note_index(app.vault->notes.back().path), std::optional<std::size_t>(app.vault->notes.size() - 1));
    // A path changed behind every sign.
    app.vault->notes[0].path = app.vault->notes[0].path.parent_path() / "x.md";
    // The path was assigned straight into the list, with no call that could tell the App, so a
    // remembered answer has to be compared with the notes before it is given.
    check();
}

// The first key press has Shift added and must leave the setting alone; plain Ctrl+E then switches
// it. While the toast shows, the app asks for a frame within 0.3 s, so that the toast can go away
// without any input, and 3.6 s later it is gone.
TEST(AppTimers, CleanViewKeyAndToast) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# Alpha\n");
    App& app = f.start();
    f.ui.tap(ImGuiKey_E, ImGuiMod_Ctrl | ImGuiMod_Shift);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.vault->settings.hide_markdown);
    f.ui.tap(ImGuiKey_E, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(app.vault->settings.hide_markdown);
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->first, "Klare Ansicht: Markdown-Zeichen ausgeblendet (Strg+E)");
    EXPECT_EQ(f.ui.last().repaint_within.value_or(99), 0.3f);
    f.after(3.6f);
    EXPECT_FALSE(app.status);
}

// Runs without a vault, so the keys have to work on the welcome view too. F11 and Ctrl+Shift+F
// both enter fullscreen, and Escape leaves it unless a dialog is open.
TEST(AppTimers, FullscreenKeys) {
    AppFixture f;
    App& app = f.start(false);
    f.ui.tap(ImGuiKey_F11);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(app.fullscreen);
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->first, "Vollbild – Esc oder F11 beendet es");
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.fullscreen);
    f.ui.tap(ImGuiKey_F, ImGuiMod_Ctrl | ImGuiMod_Shift);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(app.fullscreen);
    app.settings_open = true;  // a dialog keeps Escape for itself
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(app.fullscreen);
}

TEST(AppTimers, RescanClosesNoteWhoseFileWent) {
    AppFixture f;
    const auto a = f.write_note("Notizen/a.md", "# Alpha\n");
    f.write_note("Notizen/b.md", "# Beta\n");
    App& app = f.start();
    ASSERT_TRUE(app.editor.open_note_path);
    const auto opened = *app.editor.open_note_path;
    std::filesystem::remove(opened);
    // 3.0 s after the file went the rescan is not yet due and the note stays open; at 3.0 + 1.1 =
    // 4.1 s it has run, and the remaining note is opened instead.
    f.after(3.0f);
    EXPECT_TRUE(same_path(*app.editor.open_note_path, opened));
    f.after(1.1f);
    ASSERT_TRUE(app.editor.open_note_path);
    EXPECT_FALSE(same_path(*app.editor.open_note_path, opened));
    (void)a;
}

TEST(AppDrops, MarkdownImportedImagesAndOthersNot) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# Alpha\n");
    App& app = f.start();
    const auto src = f.dir.path() / "Notiz.MD";
    write_file_safe(src, "# Importiert\n");
    write_file_safe(f.dir.path() / "liste.txt", "x");
    // Both files are dropped at once, so the text file must be passed over without stopping the
    // import of the note. The upper-case extension counts as Markdown and becomes .md in the
    // vault.
    f.ui.drops = {src.string(), (f.dir.path() / "liste.txt").string()};
    f.frame();
    EXPECT_EQ(*read_file(f.vault_root() / "Notizen" / "Notiz.md"), "# Importiert\n");
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->first, "Importiert: Notiz");
    // Dropping the same file again must not overwrite the first import: the second copy gets a
    // number, Notiz 1.md.
    f.ui.drops = {src.string()};
    f.frame();
    EXPECT_EQ(*read_file(f.vault_root() / "Notizen" / "Notiz 1.md"), "# Importiert\n");
    EXPECT_FALSE(std::filesystem::exists(f.vault_root() / "Notizen" / "liste.md"));
}

TEST(AppExit, SavesEveryChangedNoteAndRenamesOnlyTheOpenOne) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# A\n");
    f.write_note("Notizen/b.md", "# B\n");
    App& app = f.start();
    for (Note& n : app.vault->notes) {
        n.body = "# " + n.path.stem().string() + " neu\n";
        n.dirty = true;
    }
    const auto open = *app.editor.open_note_path;
    // No frame runs between the edits and this call, so the saves come from on_exit itself and not
    // from a timer.
    app.on_exit();
    int renamed = 0, kept = 0;
    // Which of the two notes is open does not matter here, so the files are counted. If a is open,
    // the folder ends up with "a neu.md" and "b.md", both holding the new text: one renamed, one
    // kept.
    for (const auto& e : std::filesystem::directory_iterator(f.vault_root() / "Notizen")) {
        const auto text = *read_file(e.path());
        EXPECT_NE(text.find(" neu"), std::string::npos) << e.path();
        if (e.path().stem().string().find("neu") != std::string::npos) ++renamed; else ++kept;
    }
    EXPECT_EQ(renamed, 1);
    EXPECT_EQ(kept, 1);
    (void)open;
}

namespace {
// A rename within one file system keeps the inode number, so comparing it before and after tells a
// renamed file from one created anew.
ino_t inode_of(const std::filesystem::path& p) {
    struct stat st {};
    stat(p.c_str(), &st);
    return st.st_ino;
}
// Needs an open note that is in the vault's list, as both lookups are dereferenced unchecked. The
// reference points into the notes vector and must be fetched again after anything that may rebuild
// it.
Note& open_note_of(App& app) { return app.vault->notes[*app.note_index(*app.editor.open_note_path)]; }
}  // namespace

TEST(AppTimers, WritesOnceThenRenamesWithoutSecondWrite) {
    AppFixture f;
    const auto p = f.write_note("Notizen/Entwurf.md", "# Entwurf\n");
    App& app = f.start();
    Note& n = open_note_of(app);
    n.body = "# Einkauf\n";
    n.dirty = true;
    n.last_edit = f.ui.now();
    // Keeps the time since the edit to no more than 0.9 s even if the frame itself adds a
    // sixtieth, so the save is not due. The next 0.2 s take it past the second, and 4.0 s more
    // past the five.
    f.ui.advance(0.9f - 1.0f / 60.0f);
    f.frame();
    EXPECT_EQ(*read_file(p), "# Entwurf\n");
    f.ui.advance(0.2f);
    f.frame();
    EXPECT_EQ(*read_file(p), "# Einkauf\n");
    // Taken after the save and compared after the rename: a second write would show in the
    // modification time or the inode.
    const auto ino = inode_of(p);
    const auto mtime = std::filesystem::last_write_time(p);
    f.ui.advance(4.0f);
    f.frame();
    const auto renamed = f.vault_root() / "Notizen" / "Einkauf.md";
    ASSERT_TRUE(std::filesystem::exists(renamed));
    EXPECT_EQ(inode_of(renamed), ino);
    EXPECT_EQ(std::filesystem::last_write_time(renamed), mtime);
}

// Both notes have the same last_edit, so they fall due for saving and then for renaming in the
// same frames, though just one of them is open. Renaming the first must not make the pass miss the
// second.
TEST(AppTimers, TwoNotesDueInOneFrameAreBothRenamed) {
    AppFixture f;
    f.write_note("Notizen/x.md", "# X\n");
    f.write_note("Notizen/y.md", "# Y\n");
    App& app = f.start();
    for (Note& n : app.vault->notes) {
        n.body = "# Neu " + n.path.stem().string() + "\n";
        n.dirty = true;
        n.last_edit = f.ui.now();
    }
    f.after(1.1f);
    f.after(4.0f);
    EXPECT_TRUE(std::filesystem::exists(f.vault_root() / "Notizen" / "Neu x.md"));
    EXPECT_TRUE(std::filesystem::exists(f.vault_root() / "Notizen" / "Neu y.md"));
}

namespace {

// The open note typed into, as the editor writes it.
void type_into_open_note(AppFixture& f, const std::string& body) {
    Note& n = open_note_of(*f.app);
    n.body = body;
    n.dirty = true;
    n.last_edit = f.ui.now();
}

// A folder where the file was: every write fails, whatever the user's rights.
void block_with_a_folder(const std::filesystem::path& p) {
    // The folder is left empty, so a plain remove of the same path frees the place again.
    std::filesystem::remove(p);
    std::filesystem::create_directory(p);
}

}  // namespace

TEST(AppTimers, UnwritableNoteStaysDirtyIsRetriedAndNeverRenamed) {
    AppFixture f;
    const auto p = f.write_note("Notizen/fest.md", "# Fest\n");
    App& app = f.start();
    type_into_open_note(f, "# Anders\n");
    block_with_a_folder(p);
    // Eight seconds pass the points for the save, the rename and the rescan. The failed save must
    // hold back the rename, and the rescan must not drop the unsaved note although its file is
    // gone.
    for (int i = 0; i < 8; ++i) f.after(1.0f);
    Note& again = open_note_of(app);
    EXPECT_TRUE(again.dirty);
    EXPECT_TRUE(again.last_edit);
    EXPECT_EQ(again.body, "# Anders\n");
    EXPECT_FALSE(std::filesystem::exists(f.vault_root() / "Notizen" / "Anders.md"));
    // Once the place is free again the next frame writes it.
    std::filesystem::remove(p);
    // The edit lies far more than a second back, so the retry needs no new waiting time.
    f.after(0.1f);
    EXPECT_EQ(*read_file(p), "# Anders\n");
}

// A note whose save failed when the user moved on to another note is no
// longer the open one, and still the autosave writes it once it can.
TEST(AppTimers, NoteLeftWithAFailedSaveIsWrittenByTheAutosaveLater) {
    AppFixture f;
    const auto p = f.write_note("Notizen/a.md", "# A\n");
    const auto other = f.write_note("Notizen/b.md", "# B\n");
    // Ten days old, so that at first just the other note counts as written today; the count of 2
    // at the end needs the late save to reach the lists.
    set_modified_time(p, Clock::now() - std::chrono::hours(24 * 10));
    App& app = f.start();
    app.open_note(p);
    f.frame();
    // Typed and left within one frame, after that frame's timers ran.
    type_into_open_note(f, "# A\n\nneu\n");
    block_with_a_folder(p);
    app.open_note(other);
    f.after(0.1f);
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->first.rfind("Speichern fehlgeschlagen: ", 0), 0u);
    EXPECT_TRUE(same_path(*app.editor.open_note_path, other));
    std::filesystem::remove(p);
    // 0.1 + 1.2 = 1.3 s since the edit is past the save delay but far from the rescan near 4 s, so
    // the autosave must have written the file.
    f.after(1.2f);  // well before the next rescan
    EXPECT_EQ(*read_file(p), "# A\n\nneu\n");
    // The lists know of the save: the note was written today.
    EXPECT_EQ(list_counts(app, local_date_of(Clock::now())).today, 2u);
}

TEST(AppNotes, SwitchingSavesAndRenamesTheNoteLeft) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# A\n");
    f.write_note("Notizen/b.md", "# B\n");
    App& app = f.start();
    const auto first = *app.editor.open_note_path;
    Note& n = open_note_of(app);
    n.body = "# Umbenannt\n";
    n.dirty = true;
    n.last_edit = f.ui.now();
    std::filesystem::path other;
    for (const Note& x : app.vault->notes)
        if (!same_path(x.path, first)) other = x.path;
    const auto gen = app.editor.editor_generation;
    // No frame and no waiting time here: switching saves and renames the note being left at once.
    app.open_note(other);
    EXPECT_TRUE(std::filesystem::exists(f.vault_root() / "Notizen" / "Umbenannt.md"));
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(app.editor.editor_generation, gen + 1);
    // Opening the open note again saves nothing but rebuilds the editor.
    app.open_note(other);
    EXPECT_EQ(app.editor.editor_generation, gen + 2);
}

TEST(AppNotes, OpenVaultKeepsOldVaultWhenASaveFails) {
    AppFixture f;
    const auto p = f.write_note("Notizen/a.md", "# A\n");
    App& app = f.start();
    Note& n = open_note_of(app);
    const auto old_root = app.vault->root;
    app.editor.open_note_path.reset();  // only the dirty-note pass is tested here
    n.body = "# A geändert\n";
    n.dirty = true;
    std::filesystem::remove(p);
    std::filesystem::create_directory(p);
    const auto other = f.dir.path() / "anderer";
    // Changing vaults would drop the unsaved text along with the old notes, so a failed save must
    // stop it. Once the folder blocking the file is removed, the same call saves the note first
    // and then switches.
    app.open_vault(other);
    EXPECT_EQ(app.vault->root, old_root);
    ASSERT_TRUE(app.status);
    EXPECT_EQ(app.status->first.rfind("Speichern fehlgeschlagen: ", 0), 0u);
    std::filesystem::remove(p);
    app.open_vault(other);
    EXPECT_EQ(app.vault->root, other);
    EXPECT_EQ(*read_file(p), "# A geändert\n");
    EXPECT_FALSE(app.settings_open);
    EXPECT_EQ(app.status->first, "Vault „" + app.vault->settings.name + "“ geöffnet");
}

TEST(AppDrops, LeadingDotsAreStripped) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# Alpha\n");
    App& app = f.start();
    const auto src = f.dir.path() / ".entwurf.md";
    const auto dots = f.dir.path() / "...md";
    write_file_safe(src, "x");
    write_file_safe(dots, "y");
    // Leading dots are taken off the name: .entwurf.md becomes entwurf.md. For ...md the name
    // without its extension is just two dots, nothing is left of it, and Import is used instead.
    f.ui.drops = {src.string(), dots.string()};
    f.frame();
    EXPECT_TRUE(std::filesystem::exists(f.vault_root() / "Notizen" / "entwurf.md"));
    EXPECT_TRUE(std::filesystem::exists(f.vault_root() / "Notizen" / "Import.md"));
    (void)app;
}
