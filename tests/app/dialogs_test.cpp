// The dialog windows, driven as a user would: opened through their command,
// typed into, confirmed or cancelled; then the vault on disk is checked.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

#include "app/dialog_windows.hpp"
#include "app/fake_platform.hpp"
#include "app_fixture.hpp"
#include "dialog_probe.hpp"
#include "menu_probe.hpp"
#include "editor/text_field.hpp"
#include "panels/tag_folder_dialogs.hpp"
#include "panels/vault_settings_dialog.hpp"

using namespace qv;
namespace fs = std::filesystem;

namespace {

// The tags of a note as a fresh open of the vault reads them from disk.
std::vector<std::string> tags_on_disk(const fs::path& root, const std::string& file_name) {
    // Opens the vault anew instead of asking the running App, so the result shows what was really
    // saved. The first note with this file name is taken, so names must be unique within a test
    // vault. Failures come back as a marker in the list, which a comparison then prints.
    auto v = Vault::open(root);
    if (!v) return {"<no vault>"};
    for (const Note& n : v->notes)
        if (n.path.filename() == file_name) return n.tags();
    return {"<no note>"};
}

// An unreadable file gives a marker text, so a comparison fails with something to read instead of
// dereferencing an empty result.
std::string file_text(const fs::path& p) {
    auto r = read_file(p);
    return r ? *r : std::string("<unreadable>");
}

// Gives a marker when no toast is up, so tests can compare texts without first checking that there
// is one.
std::string toast(const App& app) { return app.status ? app.status->first : std::string("<none>"); }

// Every byte of every file under a folder, by relative path.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    // Folders are recorded too, so an empty folder that was made or lost shows up as a difference.
    // The iterator does not enter links to folders, so what lies behind them is not compared. The
    // map sorts by path, which makes two snapshots comparable whatever order the file system lists
    // in.
    std::map<std::string, std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        out[rel] = e.is_regular_file() ? file_text(e.path()) : std::string("<dir>");
    }
    return out;
}

// The dialog's field already holds a name, so it is selected first and the typing replaces it.
// Needs a shown dialog whose field has the keyboard focus, and ends once the queued input is used
// up.
void select_all_and_type(AppFixture& f, const std::u32string& text) {
    f.ui.tap(ImGuiKey_A, ImGuiMod_Ctrl);
    f.ui.type(text);
    f.ui.frames_until_idle(*f.app);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tag rename

struct TagVault : AppFixture {
    // One note has the tag itself, one has a tag below it beside an unrelated one, and one has
    // just the unrelated one. Renaming projekt therefore touches two notes. The files are written
    // here because start reads the vault.
    TagVault() {
        write_note("Notizen/a.md", "---\ntags: [projekt]\n---\n# Alpha\n");
        write_note("Notizen/b.md", "---\ntags: [projekt/x, anderes]\n---\n# Beta\n");
        write_note("Notizen/c.md", "---\ntags: [anderes]\n---\n# Gamma\n");
    }
    // Goes through the command queue as the menus do, and needs start to have been called.
    void open_dialog(const std::string& tag) {
        app->actions.push_back(action::RenameTag{tag});
        frames(2);  // the dispatcher opens it, the next frame shows it
    }
};

TEST(TagRenameDialog, RenamesAcrossTheVaultAndTheSelectionFollows) {
    struct Case {
        std::string selected;
        std::string selected_after;
    };
    // The three selections are the renamed tag, a tag below it and an unrelated one. For projekt/x
    // the front part is replaced and the rest kept, giving Projekte/Buch/x; the unrelated tag
    // stays selected.
    for (const Case& c : {Case{"projekt", "Projekte/Buch"}, Case{"projekt/x", "Projekte/Buch/x"},
                          Case{"anderes", "anderes"}}) {
        SCOPED_TRACE(c.selected);
        TagVault f;
        App& app = f.start();
        app.selection = ListSelection::tag(c.selected);
        f.open_dialog("projekt");
        ASSERT_TRUE(app.tag_rename_dialog);
        // The field starts with the present name, so confirming without typing would rename the
        // tag to itself.
        EXPECT_EQ(app.tag_rename_dialog->new_name, "projekt");
        ASSERT_TRUE(shown_window("Tag umbenennen"));
        select_all_and_type(f, U"Projekte/Buch");
        EXPECT_EQ(app.tag_rename_dialog->new_name, "Projekte/Buch");
        f.ui.tap(ImGuiKey_Enter);
        f.ui.frames_until_idle(app);
        EXPECT_FALSE(app.tag_rename_dialog);
        EXPECT_EQ(toast(app), "#projekt → #Projekte/Buch (2 Notizen)");
        // Read from disk: the rename is saved with the confirmation and does not wait for the
        // autosave. The second tag of b.md keeps its place and spelling.
        EXPECT_EQ(tags_on_disk(f.vault_root(), "a.md"), std::vector<std::string>{"Projekte/Buch"});
        EXPECT_EQ(tags_on_disk(f.vault_root(), "b.md"), (std::vector<std::string>{"Projekte/Buch/x", "anderes"}));
        EXPECT_EQ(tags_on_disk(f.vault_root(), "c.md"), std::vector<std::string>{"anderes"});
        EXPECT_EQ(app.selection, ListSelection::tag(c.selected_after));
    }
}

TEST(TagRenameDialog, BlankNameRemovesTheTag) {
    TagVault f;
    App& app = f.start();
    app.selection = ListSelection::tag("projekt");
    f.open_dialog("projekt");
    select_all_and_type(f, U"   ");
    f.ui.tap(ImGuiKey_KeypadEnter);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(toast(app), "#projekt → # (2 Notizen)");
    EXPECT_EQ(tags_on_disk(f.vault_root(), "a.md"), std::vector<std::string>{});
    // Just the removed level goes: projekt/x becomes x, so the tag below moves up instead of
    // vanishing with its parent.
    EXPECT_EQ(tags_on_disk(f.vault_root(), "b.md"), (std::vector<std::string>{"x", "anderes"}));
    // The removed tag's list would show nothing: the selection goes to all notes.
    EXPECT_EQ(app.selection, ListSelection::all_notes());
}

TEST(TagRenameDialog, EscapeAndCancelChangeNothing) {
    for (bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "Abbrechen");
        TagVault f;
        App& app = f.start();
        // Taken before the dialog opens, so the comparison at the end covers opening, typing and
        // closing together.
        const auto before = snapshot(f.vault_root());
        f.open_dialog("projekt");
        select_all_and_type(f, U"weg");
        if (escape) {
            f.ui.tap(ImGuiKey_Escape);  // the field has the focus
            f.ui.frames_until_idle(app);
        } else {
            // The button's place is worked out from the widths of the labels, so they must be
            // listed as the dialog shows them, from left to right; index 0 is the cancel button.
            const ImVec2 at = bottom_button("Tag umbenennen", {"Abbrechen", "Umbenennen"}, 0);
            f.ui.click(app, at.x, at.y);
            f.frame();
        }
        EXPECT_FALSE(app.tag_rename_dialog);
        EXPECT_FALSE(app.status);
        EXPECT_EQ(snapshot(f.vault_root()), before);
    }
}

TEST(TagRenameDialog, ConfirmButtonRenames) {
    TagVault f;
    App& app = f.start();
    f.open_dialog("anderes");
    select_all_and_type(f, U"neu");
    // The same row as for cancelling, now index 1. The tag renamed here is in b.md and c.md, hence
    // the two notes in the toast.
    const ImVec2 at = bottom_button("Tag umbenennen", {"Abbrechen", "Umbenennen"}, 1);
    f.ui.click(app, at.x, at.y);
    f.frame();
    EXPECT_FALSE(app.tag_rename_dialog);
    EXPECT_EQ(toast(app), "#anderes → #neu (2 Notizen)");
    EXPECT_EQ(tags_on_disk(f.vault_root(), "c.md"), std::vector<std::string>{"neu"});
}

TEST(TagRenameDialog, NotesThatCannotBeWrittenAreCountedAndNamed) {
    TagVault f;
    App& app = f.start();
    const fs::path a = f.vault_root() / "Notizen" / "a.md";
    // Where a file cannot be made unwritable the save would succeed and the counts below would not
    // hold, so the test is skipped.
    if (!set_unwritable(a, a, true)) GTEST_SKIP() << "cannot make a file unwritable here";
    f.open_dialog("projekt");
    select_all_and_type(f, U"neu");
    f.ui.tap(ImGuiKey_KeypadEnter);
    f.ui.frames_until_idle(app);
    // Lifted before the vault is opened afresh and before the temporary folder is cleared away.
    set_unwritable(a, a, false);
    const std::string shown = toast(app);
    // Just the beginning is compared, because the system's own error text follows the opening
    // bracket. One of two notes was written: b.md; a.md is named as the one that failed.
    EXPECT_EQ(shown.rfind("#projekt → #neu (1 von 2 Notizen; nicht gespeichert: Notizen/a.md (", 0), 0u) << shown;
    // The failure in one note does not stop the others: a.md keeps the old tag on disk while b.md
    // has the new one.
    EXPECT_EQ(tags_on_disk(f.vault_root(), "a.md"), std::vector<std::string>{"projekt"});
    EXPECT_EQ(tags_on_disk(f.vault_root(), "b.md"), (std::vector<std::string>{"neu/x", "anderes"}));
}

TEST(TagRenameDialog, ANameWithAControlCharacterIsRefused) {
    TagVault f;
    App& app = f.start();
    const auto before = snapshot(f.vault_root());
    // Calls the confirmation directly instead of typing, as the name contains a line break. The
    // name must be refused before the first note is changed, so the vault stays as it was byte for
    // byte.
    confirm_tag_rename(app, "projekt", "a\nb");
    EXPECT_EQ(toast(app), kTagWithControlChar);
    EXPECT_EQ(snapshot(f.vault_root()), before);
}

// Without a vault there are no notes to go through, so confirming has to work on nothing: the name
// stays as filled in, the count is 0 and the dialog closes.
TEST(TagRenameDialog, WithoutVaultCountsNothing) {
    AppFixture g;
    App& bare = g.start(false);
    bare.actions.push_back(action::RenameTag{"t"});
    g.frames(2);
    g.ui.tap(ImGuiKey_Enter);
    g.ui.frames_until_idle(bare);
    EXPECT_EQ(toast(bare), "#t → #t (0 Notizen)");
    EXPECT_FALSE(bare.tag_rename_dialog);
}

// ---------------------------------------------------------------------------
// New folder

TEST(NewFolderDialog, CreatesUnderTheParent) {
    AppFixture f;
    f.write_note("Projekte/a.md", "# A\n");
    App& app = f.start();
    app.actions.push_back(action::NewFolder{"Projekte"});
    f.frames(2);
    ASSERT_TRUE(app.new_folder_dialog);
    ASSERT_TRUE(shown_window("Neuer Ordner"));
    // The blanks around the name are dropped and the parent is put in front, so the result is
    // Projekte/Neu.
    f.ui.type(U"  Neu ");
    f.ui.frames_until_idle(app);
    f.ui.tap(ImGuiKey_Enter);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.new_folder_dialog);
    EXPECT_TRUE(fs::is_directory(f.vault_root() / "Projekte" / "Neu"));
    // The App's own folder list must know the new folder as well as the disk; its entries are
    // paths relative to the vault root with "/" between the parts.
    const auto& folders = app.vault->folders;
    EXPECT_NE(std::find(folders.begin(), folders.end(), "Projekte/Neu"), folders.end());
    EXPECT_FALSE(app.status);  // creating is silent
}

// A name of nothing but blanks cannot be confirmed: Enter leaves the dialog open with the text as
// typed, and Escape is then the way out.
TEST(NewFolderDialog, BlankNameKeepsTheDialogOpenAndEscapeCloses) {
    AppFixture f;
    App& app = f.start();
    app.actions.push_back(action::NewFolder{""});
    f.frames(2);
    f.ui.type(U"   ");
    f.ui.tap(ImGuiKey_Enter);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(app.new_folder_dialog);
    EXPECT_EQ(app.new_folder_dialog->name, "   ");
    const auto before = snapshot(f.vault_root());
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.new_folder_dialog);
    EXPECT_EQ(snapshot(f.vault_root()), before);
}

TEST(NewFolderDialog, TypedNamesStayInsideTheListedVault) {
    struct Case {
        std::u32string typed;
        std::string made;  // relative to the vault root; empty: nothing made
    };
    // In the first two cases the ".." parts and the leading slash are dropped, so the folder is
    // made inside the vault. The other three are refused: nothing is made, yet the dialog closes.
    for (const Case& c : {Case{U"../../draussen", "draussen"}, Case{U"/abs/olut", "abs/olut"},
                          Case{U".trash/versteckt", ""}, Case{U"Bilder/x", ""}, Case{U"link/x", ""}}) {
        SCOPED_TRACE(std::string(c.made));
        AppFixture f;
        qv::create_directories(f.dir.path() / "outside");
        qv::create_directories(f.vault_root());
        // A link inside the vault that leads out of it. Creating link/x by simply following the
        // path would put a folder into outside.
        fs::create_directory_symlink(f.dir.path() / "outside", f.vault_root() / "link");
        App& app = f.start();
        const auto before = snapshot(f.vault_root());
        app.actions.push_back(action::NewFolder{""});
        f.frames(2);
        f.ui.type(c.typed);
        f.ui.tap(ImGuiKey_Enter);
        f.ui.frames_until_idle(app);
        EXPECT_FALSE(app.new_folder_dialog);
        EXPECT_TRUE(fs::is_empty(f.dir.path() / "outside"));
        // This is one level above the vault, where the folder would land if one of the two ".."
        // parts were kept.
        EXPECT_FALSE(fs::exists(f.dir.path() / "draussen"));
        if (c.made.empty())
            EXPECT_EQ(snapshot(f.vault_root()), before);
        else
            EXPECT_TRUE(fs::is_directory(f.vault_root() / c.made));
    }
}

// ---------------------------------------------------------------------------
// Folder rename / move

TEST(FolderMoveDialog, TargetText) {
    // The typed text is cut at slashes and backslashes, each part is trimmed, and empty, "." and
    // ".." parts are dropped. A ".." is not resolved: Tief, Unter, "..", Neu2 gives
    // Tief/Unter/Neu2 and not Tief/Neu2. No value means there is nothing to move, either because
    // no part is left or because the cleaned path is the present one.
    EXPECT_EQ(folder_move_target("Projekte", "/Archiv/2024/"), "Archiv/2024");
    EXPECT_EQ(folder_move_target("Projekte", "  //Neu/ "), "Neu");
    EXPECT_EQ(folder_move_target("Projekte", " Projekte "), std::nullopt);
    EXPECT_EQ(folder_move_target("Projekte", "Projekte/"), std::nullopt);
    EXPECT_EQ(folder_move_target("Projekte", " / "), std::nullopt);
    EXPECT_EQ(folder_move_target("Projekte", "projekte"), "projekte");  // letter case counts
    EXPECT_EQ(folder_move_target("Projekte", "Tief//Unter/./Neu2 "), "Tief/Unter/Neu2");
    EXPECT_EQ(folder_move_target("Projekte", "Tief\\ Unter /../Neu2"), "Tief/Unter/Neu2");
    EXPECT_EQ(folder_move_target("Projekte", "./Projekte//"), std::nullopt);
}

// a.md links to b.md by a relative path, and both lie under Projekte, so moving that folder as a
// whole keeps the link right. Notizen holds a note that such a move must not touch.
struct FolderVault : AppFixture {
    fs::path note;
    FolderVault() {
        note = write_note("Projekte/Sub/a.md", "# Alpha\n\n[B](../b.md)\n");
        write_note("Projekte/b.md", "# Beta\n");
        write_note("Notizen/c.md", "# Gamma\n");
    }
    // Types the whole target path, not just a last name, and confirms with Enter. Needs start to
    // have been called; a refused target still returns, and the caller checks the outcome.
    void move_by_dialog(const std::string& folder, const std::u32string& typed) {
        app->actions.push_back(action::RenameFolder{folder});
        frames(2);
        select_all_and_type(*this, typed);
        ui.tap(ImGuiKey_Enter);
        ui.frames_until_idle(*app);
    }
};

TEST(FolderMoveDialog, MovesAndRepointsTheOpenNoteAndTheSelection) {
    FolderVault f;
    App& app = f.start();
    app.open_note(f.note);
    // Text that is not on disk yet: the move must take it along, or the App would hold an unsaved
    // note for a path that no longer exists.
    app.vault->notes[*app.note_index(f.note)].body += "ungespeichert\n";
    app.vault->notes[*app.note_index(f.note)].dirty = true;
    app.selection = ListSelection::folder("Projekte");
    f.move_by_dialog("Projekte", U"/Archiv/2024/");
    EXPECT_FALSE(app.folder_move_dialog);
    const fs::path moved = f.vault_root() / "Archiv" / "2024" / "Sub" / "a.md";
    EXPECT_FALSE(fs::exists(f.vault_root() / "Projekte"));
    ASSERT_TRUE(fs::exists(moved));
    // The unsaved line has arrived in the moved file, and the link reads as before because its
    // target moved along with the note.
    EXPECT_EQ(file_text(moved), "# Alpha\n\n[B](../b.md)\nungespeichert\n");
    // Everything that names the note or folder by path has to follow the move: the open note, the
    // selected note, the lookup and the selected folder.
    ASSERT_TRUE(app.editor.open_note_path);
    EXPECT_TRUE(same_path(*app.editor.open_note_path, moved));
    ASSERT_TRUE(app.selected_note_path);
    EXPECT_TRUE(same_path(*app.selected_note_path, moved));
    EXPECT_TRUE(app.note_index(moved));
    EXPECT_EQ(app.selection, ListSelection::folder("Archiv/2024"));
    EXPECT_FALSE(app.status);
}

TEST(FolderMoveDialog, ASelectionElsewhereStays) {
    FolderVault f;
    App& app = f.start();
    app.selection = ListSelection::folder("Notizen");
    app.open_note(f.vault_root() / "Notizen" / "c.md");
    // The target counts from the vault root and not from the old parent: Projekte/Sub becomes
    // Unter beside Projekte, not Projekte/Unter.
    f.move_by_dialog("Projekte/Sub", U"Unter");
    EXPECT_TRUE(fs::exists(f.vault_root() / "Unter" / "a.md"));
    EXPECT_EQ(app.selection, ListSelection::folder("Notizen"));
    EXPECT_TRUE(same_path(*app.editor.open_note_path, f.vault_root() / "Notizen" / "c.md"));
}

TEST(FolderMoveDialog, RefusedTargetsChangeNothing) {
    struct Case {
        std::u32string typed;
        bool toast;
    };
    // Refused with a toast are a folder that already exists, the trash, a link that leads out of
    // the vault, and a place inside the moved folder itself. The last case is the present name
    // with blanks and a slash, which is no move at all and closes the dialog silently.
    for (const Case& c : {Case{U"Notizen", true}, Case{U".trash/x", true}, Case{U"link/x", true},
                          Case{U"Projekte/Sub/tiefer", true}, Case{U" Projekte/ ", false}}) {
        SCOPED_TRACE(c.toast);
        FolderVault f;
        qv::create_directories(f.dir.path() / "outside");
        fs::create_directory_symlink(f.dir.path() / "outside", f.vault_root() / "link");
        App& app = f.start();
        app.open_note(f.note);
        app.selection = ListSelection::folder("Projekte");
        const auto before = snapshot(f.vault_root());
        f.move_by_dialog("Projekte", c.typed);
        EXPECT_FALSE(app.folder_move_dialog);
        // A refusal has to come before anything is touched: no parent folders made for the target,
        // the note still open under its old path and the selection unchanged.
        EXPECT_EQ(snapshot(f.vault_root()), before);
        EXPECT_TRUE(fs::is_empty(f.dir.path() / "outside"));
        EXPECT_TRUE(same_path(*app.editor.open_note_path, f.note));
        EXPECT_EQ(app.selection, ListSelection::folder("Projekte"));
        if (c.toast)
            EXPECT_EQ(toast(app), "Fehler: " + std::string(kInvalidFolderTarget));
        else
            EXPECT_FALSE(app.status);
    }
}

TEST(FolderMoveDialog, EscapeClosesWithoutMoving) {
    FolderVault f;
    App& app = f.start();
    const auto before = snapshot(f.vault_root());
    app.actions.push_back(action::RenameFolder{"Projekte"});
    f.frames(2);
    // A valid new target is typed first, so that Escape has something to discard.
    select_all_and_type(f, U"Woanders");
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.folder_move_dialog);
    EXPECT_EQ(snapshot(f.vault_root()), before);
}

// A typed target was stored and selected as typed, so the moved folder's row
// lost its highlight and its default-folder hover text.
TEST(FolderMoveDialog, TheTargetIsKeptInTheFormTheScanLists) {
    struct Case {
        std::string moved, default_before, default_after;
    };
    // In the first case the moved folder is itself the default folder for new notes, so the
    // setting must follow to the new path. In the second the default lies elsewhere and must stay
    // Notizen.
    for (const Case& c : {Case{"Projekte", "Projekte", "Tief/Unter/Neu2"},
                          Case{"Projekte/Sub", "Notizen", "Notizen"}}) {
        SCOPED_TRACE(c.default_before);
        FolderVault f;
        App& app = f.start();
        app.vault->settings.default_folder = c.default_before;
        // Saved before the move, so that the check on disk further down starts from a known value.
        ASSERT_TRUE(app.vault->save_settings());
        app.selection = ListSelection::folder(c.moved);
        f.move_by_dialog(c.moved, U"Tief//Unter/./Neu2 ");
        EXPECT_TRUE(fs::is_directory(f.vault_root() / "Tief" / "Unter" / "Neu2"));
        // The selection is matched with the folder list by its text, so it must be stored as
        // Tief/Unter/Neu2, without the doubled slash, the "." and the trailing blank that were
        // typed.
        EXPECT_EQ(app.selection, ListSelection::folder("Tief/Unter/Neu2"));
        const auto& folders = app.vault->folders;
        EXPECT_NE(std::find(folders.begin(), folders.end(), app.selection.text), folders.end());
        EXPECT_EQ(app.vault->settings.default_folder, c.default_after);
        // Opened afresh: the changed default folder must be in the settings file, not just in the
        // running App.
        EXPECT_EQ(Vault::open(f.vault_root())->settings.default_folder, c.default_after);
        EXPECT_NE(std::find(folders.begin(), folders.end(), c.default_after), folders.end());
    }
}

// ---------------------------------------------------------------------------
// Every dialog

TEST(DialogWindows, OpeningAnotherVaultClosesThemAll) {
    AppFixture f;
    App& app = f.start();
    app.actions.push_back(action::RenameTag{"t"});
    app.actions.push_back(action::NewFolder{""});
    app.actions.push_back(action::RenameFolder{"Notizen"});
    app.actions.push_back(action::OpenVaultSettings{});
    app.actions.push_back(action::OpenExportDialog{});
    // One frame works off the whole queue, so all five dialogs are open after it.
    f.frame();
    EXPECT_TRUE(app.tag_rename_dialog && app.new_folder_dialog && app.folder_move_dialog && app.export_dialog);
    EXPECT_TRUE(app.settings_open);
    app.actions.push_back(action::OpenVault{f.dir.path() / "zweiter"});
    f.frame();
    // The dialogs refer to tags, folders and settings of the vault they were opened in, so none of
    // them may live on into the next one.
    EXPECT_FALSE(app.tag_rename_dialog || app.new_folder_dialog || app.folder_move_dialog || app.export_dialog);
    EXPECT_FALSE(app.settings_open);
}

// Escape has two possible takers here. The dialog comes first and closes while fullscreen stays;
// just the second press, with no dialog left, ends fullscreen.
TEST(DialogWindows, EscapeInFullscreenGoesToTheDialog) {
    AppFixture f;
    f.write_note("Projekte/a.md", "# A\n");
    App& app = f.start();
    f.ui.tap(ImGuiKey_F11);
    f.ui.frames_until_idle(app);
    ASSERT_TRUE(app.fullscreen);
    app.actions.push_back(action::RenameFolder{"Projekte"});
    f.frames(2);
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(app.fullscreen);
    EXPECT_FALSE(app.folder_move_dialog);
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.fullscreen);
}

// With two dialogs open, one Enter created the folder and renamed the tag too.
TEST(DialogWindows, OneEnterConfirmsOnlyTheDialogInFront) {
    TagVault f;
    App& app = f.start();
    app.actions.push_back(action::RenameTag{"projekt"});
    // The tag dialog gets its own frames before the second command is queued, which settles which
    // of the two lies in front.
    f.frames(2);
    app.actions.push_back(action::NewFolder{""});
    f.frames(2);  // opens in front of the tag dialog
    f.ui.type(U"Neu");
    f.ui.frames_until_idle(app);
    f.ui.tap(ImGuiKey_Enter);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.new_folder_dialog);
    EXPECT_TRUE(fs::is_directory(f.vault_root() / "Neu"));
    ASSERT_TRUE(app.tag_rename_dialog);
    // Neither the typed text nor the Enter may reach the dialog behind: its field still holds the
    // old name, the tag on disk is unchanged, and there is no toast of a rename.
    EXPECT_EQ(app.tag_rename_dialog->new_name, "projekt");
    EXPECT_EQ(tags_on_disk(f.vault_root(), "a.md"), std::vector<std::string>{"projekt"});
    EXPECT_FALSE(app.status);

    // Alone now, the tag dialog takes the keys.
    select_all_and_type(f, U"neu");
    f.ui.tap(ImGuiKey_Enter);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.tag_rename_dialog);
    EXPECT_EQ(tags_on_disk(f.vault_root(), "a.md"), std::vector<std::string>{"neu"});
}

TEST(DialogWindows, AClickBringsADialogWithItsKeysToTheFront) {
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Enter");
        TagVault f;
        App& app = f.start();
        const auto before = snapshot(f.vault_root());
        app.actions.push_back(action::RenameTag{"projekt"});
        // Queued second, so this dialog lies in front until the click below.
        app.actions.push_back(action::RenameFolder{"Notizen"});
        f.frames(3);
        ImGuiWindow* tag = shown_window("Tag umbenennen");
        ASSERT_TRUE(tag && shown_window("Ordner umbenennen / verschieben"));
        // Both sit at the centre; the tag dialog's title bar shows above the other.
        f.ui.click(app, tag->Pos.x + 8, tag->Pos.y + 4);
        f.frames(2);
        select_all_and_type(f, U"neu");
        f.ui.tap(escape ? ImGuiKey_Escape : ImGuiKey_Enter);
        f.ui.frames_until_idle(app);
        EXPECT_FALSE(app.tag_rename_dialog);
        ASSERT_TRUE(app.folder_move_dialog);
        // The typing went to the clicked dialog alone: the folder dialog is still open with the
        // path it was filled with.
        EXPECT_EQ(app.folder_move_dialog->new_path, "Notizen");
        EXPECT_TRUE(fs::is_directory(f.vault_root() / "Notizen"));
        EXPECT_EQ(tags_on_disk(f.vault_root(), "a.md"), std::vector<std::string>{escape ? "projekt" : "neu"});
        // Just for Escape must the whole vault be unchanged; with Enter the tag rename rewrites
        // notes.
        if (escape) {
            EXPECT_EQ(snapshot(f.vault_root()), before);
        }
    }
}

// Escape went past an open menu: the dialog behind it closed, the menu stayed.
TEST(DialogWindows, EscapeClosesAnOpenMenuFirst) {
    // Run once with the menu alone and once with a dialog behind it. The first Escape closes the
    // menu and leaves the dialog as it was; where there is one, the second Escape closes it.
    for (bool with_dialog : {false, true}) {
        SCOPED_TRACE(with_dialog ? "with a dialog" : "alone");
        TagVault f;
        App& app = f.start();
        f.frame();
        if (with_dialog) {
            app.actions.push_back(action::RenameFolder{"Notizen"});
            f.frames(2);
        }
        f.ui.click(app, 40, 10 + 15);  // the vault menu under the vault name
        f.frames(2);
        ASSERT_NE(open_popup_window(), nullptr);
        f.ui.tap(ImGuiKey_Escape);
        f.ui.frames_until_idle(app);
        EXPECT_EQ(open_popup_window(), nullptr);
        EXPECT_EQ(app.folder_move_dialog.has_value(), with_dialog);
        if (!with_dialog) continue;
        f.ui.tap(ImGuiKey_Escape);
        f.ui.frames_until_idle(app);
        EXPECT_FALSE(app.folder_move_dialog);
    }
}

// A row's hover text stayed over the dialog opened from it.
TEST(DialogWindows, RowHoverTextsStayBehindAnOpenDialog) {
    TagVault f;
    App& app = f.start();
    f.frame();
    // The sum is 80 + 224 + 14 + 16 = 334. It follows the layout of the sidebar, so a change to
    // the heights above the tags moves the row away from this point.
    const float x = 100, y = 80 + 7 * 32 + 14 + 16;  // the first tag row below the smart lists
    f.ui.move_mouse(x, y);
    // Hover texts come up after a delay, so the mouse has to rest on the row for a while first.
    f.frames(30);
    ASSERT_TRUE(tooltip_shown());
    f.ui.click(app, x, y);
    f.ui.click(app, x, y);  // a double click asks for the rename
    f.frames(3);
    ASSERT_TRUE(shown_window("Tag umbenennen"));
    // The mouse still rests on the row, so without the dialog the hover text would be due; the
    // dialog has to hold it back.
    EXPECT_FALSE(tooltip_shown());
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    // The mouse was not moved since, so the hover text coming back shows that the open dialog was
    // what kept it away.
    f.frames(30);
    EXPECT_TRUE(tooltip_shown());
}
