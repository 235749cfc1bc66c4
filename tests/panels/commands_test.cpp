// The dispatcher and the note commands, and clicks on the panels.
#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "app/fake_platform.hpp"
#include "panels/drag.hpp"
#include "panels/lists.hpp"

using namespace qv;
using K = ListSelection::Kind;

namespace {

// Drives the app through its action queue and through simulated mouse and key input, then checks
// the selection, the open note, the status text, the settings and the files. A test writes notes
// with chosen ages, calls start() so that the app loads them, and sends actions with run, which
// queues one and drains the queue at once. The panel tests work on screen coordinates and need
// frames, since a click or key press takes effect while a frame is processed. The helpers read
// app, so start() has to come first, and they look notes up afresh because commands move files and
// shift indices.
struct Cmd : AppFixture {
    // Drains the whole queue, not just the action passed in, so anything a test has pushed before
    // runs first.
    App& run(Action a) {
        app->actions.push_back(std::move(a));
        app->process_actions();
        return *app;
    }
    // An empty string stands for no status. Where a command must stay silent, the tests look at
    // app->status itself, after a reset if an earlier command has set it.
    std::string toast() const { return app->status ? app->status->first : std::string(); }
    // Takes the first note with this title, so titles within a test have to differ. The path is
    // returned by value and stays usable after the notes vector changes; an unknown title gives an
    // empty path.
    std::filesystem::path path_of(const std::string& title) const {
        for (const Note& n : app->vault->notes)
            if (n.title() == title) return n.path;
        return {};
    }
    // Tells two cases apart: an empty string means that no note is open, "?" that the open path
    // belongs to no note in the vault.
    std::string open_title() const {
        if (!app->editor.open_note_path) return {};
        auto i = app->note_index(*app->editor.open_note_path);
        return i ? app->vault->notes[*i].title() : std::string("?");
    }
    // Sets the age of a file after it is written. The list puts the newest note first, so these
    // ages decide which note opens at the start and which one takes its place when it goes.
    void old(const std::filesystem::path& p, int days) {
        set_modified_time(p, Clock::now() - std::chrono::hours(24 * days));
    }
};

}  // namespace

TEST(Dispatcher, QueueRunsInOrderAndEmpties) {
    Cmd f;
    f.old(f.write_note("Notizen/A.md", "# A\n"), 1);
    f.old(f.write_note(".trash/T.md", "# T\n"), 2);
    App& app = f.start();
    EXPECT_EQ(f.open_title(), "A");
    // The order shows in the result: selecting the trash opens T, then A is opened over it. Run
    // the other way round, T would be left open. Opening A does not move the selection away from
    // the trash, although A is not in it.
    app.actions.push_back(action::SelectList{ListSelection::of(K::Trash)});
    app.actions.push_back(action::OpenNote{f.path_of("A")});
    app.process_actions();
    EXPECT_TRUE(app.actions.empty());
    EXPECT_EQ(app.selection, ListSelection::of(K::Trash));
    EXPECT_EQ(f.open_title(), "A");
    // Selecting a list without the highlighted note opens its first note.
    f.run(action::SelectList{ListSelection::of(K::Trash)});
    EXPECT_EQ(f.open_title(), "T");
    // A list that holds the highlighted note keeps it.
    f.run(action::OpenNote{f.path_of("A")});
    f.run(action::SelectList{ListSelection::of(K::Today)});
    // A was dated one day back, so the list for today is empty and the editor ends up with no
    // note.
    EXPECT_EQ(f.open_title(), "");
    f.run(action::OpenNote{f.path_of("A")});
    f.run(action::SelectList{ListSelection::of(K::Untagged)});
    EXPECT_EQ(f.open_title(), "A");
}

TEST(Dispatcher, NewNoteGoesIntoTheSelectedFolderOrTag) {
    Cmd f;
    f.write_note("Rezepte/a.md", "# A\n");
    App& app = f.start();
    // An archive selection and a search would both hide a fresh note, so the command has to leave
    // both. They are set directly here, without an action that could open something else.
    app.search_query = "xyz";
    app.selection = ListSelection::of(K::Archive);
    f.run(action::NewNote{});
    EXPECT_EQ(app.selection, ListSelection::all_notes());
    EXPECT_EQ(app.search_query, "");
    ASSERT_TRUE(app.editor.open_note_path);
    auto i = app.note_index(*app.editor.open_note_path);
    ASSERT_TRUE(i);
    EXPECT_EQ(app.vault->notes[*i].body, "# \n");
    EXPECT_EQ(app.editor.focus_request, (std::make_pair(std::size_t{0}, std::size_t{2})));

    // Unlike the archive, a tag can be given to the new note, so the selection stays and the note
    // carries the full tag path.
    app.selection = ListSelection::tag("projekt/buch");
    f.run(action::NewNote{});
    EXPECT_EQ(app.selection, ListSelection::tag("projekt/buch"));
    // The index has to be looked up again, as the one from the first note need not fit after
    // another has been added.
    i = app.note_index(*app.editor.open_note_path);
    EXPECT_EQ(app.vault->notes[*i].tags(), (std::vector<std::string>{"projekt/buch"}));

    app.selection = ListSelection::folder("Rezepte");
    f.run(action::NewNote{});
    EXPECT_EQ(app.editor.open_note_path->parent_path().filename(), "Rezepte");
    EXPECT_EQ(app.selection, ListSelection::folder("Rezepte"));

    // Strg+N in a frame queues the same command.
    const std::size_t before = app.vault->notes.size();
    f.ui.tap(ImGuiKey_N, ImGuiMod_Ctrl);
    // The key press is only input so far; the frames turn it into an action and run it before the
    // notes are counted.
    f.ui.frames_until_idle(app);
    EXPECT_EQ(app.vault->notes.size(), before + 1);
}

TEST(Dispatcher, WithoutVaultCommandsDoNothing) {
    Cmd f;
    // Starts without a vault. The four commands that need one must leave no status behind, while
    // the settings window still opens.
    App& app = f.start(false);
    f.run(action::NewNote{});
    f.run(action::TrashNote{"/nirgends.md"});
    f.run(action::EmptyTrash{});
    f.run(action::SetViewMode{"folders"});
    EXPECT_FALSE(app.status);
    f.run(action::OpenVaultSettings{});
    EXPECT_TRUE(app.settings_open);
}

TEST(Dispatcher, SettingsCommandsAreSavedAtOnce) {
    Cmd f;
    f.write_note("Notizen/a.md", "# A\n");
    App& app = f.start();
    // The reference shows each change as it is made in memory; the stored file is read separately
    // further down.
    auto& st = app.vault->settings;
    // A foreign entry set beforehand shows that the toggle appends its tag and later takes out
    // just that one.
    st.collapsed_tags = {"x"};
    f.run(action::ToggleTagCollapsed{"a/b"});
    EXPECT_EQ(st.collapsed_tags, (std::vector<std::string>{"x", "a/b"}));
    f.run(action::ToggleTagCollapsed{"a/b"});
    EXPECT_EQ(st.collapsed_tags, (std::vector<std::string>{"x"}));
    f.run(action::ToggleFolderExpanded{"Notizen"});
    EXPECT_EQ(st.expanded_folders, (std::vector<std::string>{"Notizen"}));
    f.run(action::SetSortBy{"title"});
    // Read straight after the last command, with no frame or waiting in between. The file must
    // hold the new order and also the folder expanded by the command before it.
    const auto stored = parse_vault_settings(*read_file(f.vault_root() / ".quorvel" / "settings.json"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->sort_by, "title");
    EXPECT_EQ(stored->expanded_folders, (std::vector<std::string>{"Notizen"}));
    // The view tabs reset a tag, folder or untagged selection only.
    app.selection = ListSelection::of(K::Untagged);
    f.run(action::SetViewMode{"folders"});
    EXPECT_EQ(app.selection, ListSelection::all_notes());
    EXPECT_EQ(st.view_mode, "folders");
    // Today exists in both views, so switching the tabs has no reason to move away from it.
    app.selection = ListSelection::of(K::Today);
    f.run(action::SetViewMode{"tags"});
    EXPECT_EQ(app.selection, ListSelection::of(K::Today));
}

TEST(Dispatcher, FoldersTagsClipboardAndFileManager) {
    Cmd f;
    f.write_note("Notizen/a.md", "---\ntags: [buch, buch/roman]\n---\n# A\n");
    f.write_note("Notizen/b.md", "---\ntags: [buch/roman]\n---\n# B\n");
    qv::create_directories(f.vault_root() / "Leer");
    App& app = f.start();
    FakePlatform fake;
    app.platform = fake.services();
    // Two notes lie in this folder, so the command must refuse and say so.
    f.run(action::DeleteEmptyFolder{"Notizen"});
    EXPECT_EQ(f.toast(), "Ordner ist nicht leer");
    // Selecting the folder first shows that deleting it moves the selection back to the general
    // list instead of leaving it on a folder that is gone.
    app.selection = ListSelection::folder("Leer");
    f.run(action::DeleteEmptyFolder{"Leer"});
    EXPECT_EQ(f.toast(), "Ordner „Leer“ gelöscht");
    EXPECT_EQ(app.selection, ListSelection::all_notes());

    // The count is of notes, not of tags. A loses "buch" and its "buch/roman" becomes "roman"; B
    // has just the nested tag and counts as well, which makes 2.
    f.run(action::RemoveTagEverywhere{"buch"});
    EXPECT_EQ(f.toast(), "#buch aus 2 Notizen entfernt");
    EXPECT_EQ(app.vault->notes[*app.note_index(f.path_of("A"))].tags(), (std::vector<std::string>{"roman"}));

    f.frame();  // the clipboard needs a frame's context
    f.run(action::CopyAsMarkdown{f.path_of("B")});
    EXPECT_EQ(f.toast(), "Markdown in die Zwischenablage kopiert");
    // ImGui may return a null pointer for the clipboard, and a std::string must not be built from
    // null, hence the fallback to an empty text.
    EXPECT_EQ(std::string(ImGui::GetClipboardText() ? ImGui::GetClipboardText() : ""),
              app.vault->notes[*app.note_index(f.path_of("B"))].to_text());

    f.run(action::ShowInExplorer{f.path_of("B")});
    ASSERT_EQ(fake.shown_in_file_manager.size(), 1u);
    EXPECT_EQ(fake.shown_in_file_manager[0], f.path_of("B"));
}

TEST(Dispatcher, SampleVaultTakesTheFirstFreeName) {
    Cmd f;
    App& app = f.start(false);
    FakePlatform fake;
    app.platform = fake.services();
    const auto parent = f.dir.path() / "wahl";
    // The plain name is taken by a folder and the name with 2 by an ordinary file. Both count as
    // taken, so the vault has to land on 3.
    qv::create_directories(parent / "Quorvel Beispiel");
    write_file_safe(parent / "Quorvel Beispiel 2", "datei");
    // One answer is queued for one dialog. The second picker further down finds none left and so
    // acts as cancelled.
    fake.folder_answers.push_back(parent);
    f.run(action::CreateSampleVault{});
    ASSERT_TRUE(app.vault);
    EXPECT_TRUE(same_path(app.vault->root, parent / "Quorvel Beispiel 3"));
    ASSERT_EQ(fake.dialogs.size(), 1u);
    EXPECT_EQ(fake.dialogs[0].title, "Wo soll der Beispiel-Vault angelegt werden?");
    // A cancelled picker does nothing.
    f.run(action::ChooseVaultFolder{});
    EXPECT_TRUE(same_path(app.vault->root, parent / "Quorvel Beispiel 3"));
}

TEST(NoteCommands, TrashRestoreDeleteAndEmpty) {
    Cmd f;
    f.old(f.write_note("Notizen/a.md", "# A\n"), 1);
    f.old(f.write_note("Notizen/b.md", "# B\n"), 2);
    f.old(f.write_note("Notizen/c.md", "# C\n"), 3);
    App& app = f.start();
    EXPECT_EQ(f.open_title(), "A");
    // A note only highlighted elsewhere: the editor stays.
    f.run(action::TrashNote{f.path_of("C")});
    EXPECT_EQ(f.toast(), "In den Papierkorb verschoben");
    EXPECT_EQ(f.open_title(), "A");
    // The open note: closed, the first visible note opens.
    f.run(action::TrashNote{f.path_of("A")});
    EXPECT_EQ(f.open_title(), "B");
    // A stale path: nothing, no toast.
    app.status.reset();
    f.run(action::TrashNote{f.vault_root() / "Notizen" / "a.md"});
    EXPECT_FALSE(app.status);
    // Restoring the open note keeps it open at its new place.
    f.run(action::OpenNote{f.path_of("A")});
    // Kept before the restore because the file moves, so that the new place can be compared with
    // the old one.
    const auto trashed = f.path_of("A");
    f.run(action::RestoreNote{trashed});
    EXPECT_EQ(f.toast(), "Notiz wiederhergestellt");
    EXPECT_EQ(f.open_title(), "A");
    EXPECT_FALSE(same_path(*app.editor.open_note_path, trashed));
    // The highlight in the list and the open note are two separate paths, and both have to follow
    // the move.
    EXPECT_TRUE(same_path(*app.selected_note_path, *app.editor.open_note_path));
    EXPECT_FALSE(app.vault->notes[*app.note_index(f.path_of("A"))].in_trash);
    // Delete permanently.
    f.run(action::DeleteNotePermanently{f.path_of("A")});
    EXPECT_EQ(f.toast(), "Endgültig gelöscht");
    // C is still in the trash, so B is the one note left that can open.
    EXPECT_EQ(f.open_title(), "B");
    EXPECT_FALSE(std::filesystem::exists(f.vault_root() / "Notizen" / "a.md"));
    // Empty a trash of three, one of them open.
    f.run(action::TrashNote{f.path_of("B")});
    // C and B are already in the trash. This file is written past the app, so the rescan is needed
    // to make it the third note.
    f.write_note(".trash/x.md", "# X\n");
    app.vault->rescan();
    f.run(action::OpenNote{f.path_of("X")});
    f.run(action::EmptyTrash{});
    EXPECT_EQ(f.toast(), "3 Notizen endgültig gelöscht");
    EXPECT_EQ(f.open_title(), "");
    EXPECT_TRUE(app.vault->notes.empty());
    // An empty trash is no special case: the command still reports, with a count of 0.
    f.run(action::EmptyTrash{});
    EXPECT_EQ(f.toast(), "0 Notizen endgültig gelöscht");
}

TEST(NoteCommands, PinAndArchiveFlipTheFlags) {
    Cmd f;
    // The two files cover spelling. Here "Pinned" is present but off, so pinning has to change the
    // value in place, keep the capital letter and add no second property. In the other file two
    // spellings are both on, and unpinning has to remove both, or the note would still count as
    // pinned.
    const auto p = f.write_note("Notizen/a.md", "---\nPinned: no\n---\n# A\n");
    f.write_note("Notizen/b.md", "---\npinned: ja\nPINNED: true\n---\n# B\n");
    App& app = f.start();
    f.run(action::TogglePin{p});
    const Note& a = app.vault->notes[*app.note_index(p)];
    ASSERT_EQ(a.frontmatter.size(), 1u);
    EXPECT_EQ(a.frontmatter[0].key, "Pinned");
    EXPECT_EQ(a.frontmatter[0].value, FrontmatterValue::text("true"));
    // Looks at the file, as the change must be written by the command itself and not by a later
    // save.
    EXPECT_NE(read_file(p)->find("Pinned"), std::string::npos);
    f.run(action::TogglePin{f.path_of("B")});
    EXPECT_TRUE(app.vault->notes[*app.note_index(f.path_of("B"))].frontmatter.empty());
    EXPECT_FALSE(app.status);

    f.run(action::ToggleArchive{p});
    EXPECT_EQ(f.toast(), "Archiviert");
    EXPECT_TRUE(frontmatter_bool(app.vault->notes[*app.note_index(p)].frontmatter, "archived"));
    // The note leaves "Notizen" but stays open.
    app.selection = ListSelection::all_notes();
    // visible_notes returns indices into the notes vector, so the note is searched for by its
    // index.
    const auto vis = visible_notes(app);
    EXPECT_EQ(std::count(vis.begin(), vis.end(), *app.note_index(p)), 0);
    f.run(action::ToggleArchive{p});
    EXPECT_EQ(f.toast(), "Aus dem Archiv geholt");
    EXPECT_FALSE(frontmatter_bool(app.vault->notes[*app.note_index(p)].frontmatter, "archived"));
}

TEST(Panels, ClickingASidebarRowAndANoteRow) {
    Cmd f;
    f.old(f.write_note("Notizen/a.md", "# Alpha\nerster Text\n"), 1);
    f.old(f.write_note("Notizen/b.md", "# Beta\nzweiter Text\n"), 2);
    f.old(f.write_note(".trash/t.md", "# Im Papierkorb\n"), 3);
    App& app = f.start();
    // The panels have to be laid out once before a click can hit a row.
    f.frame();
    // Sidebar rows start below the header and the tabs; "Papierkorb" is the seventh.
    f.ui.click(app, 100, 80 + 6 * 32 + 16);
    EXPECT_EQ(app.selection, ListSelection::of(K::Trash));
    EXPECT_EQ(f.open_title(), "Im Papierkorb");
    // Rows are 32 high and start at 80, so 80 + 16 = 96 is the middle of the first row. The
    // seventh row above was 6 * 32 further down, at 288.
    f.ui.click(app, 100, 80 + 16);
    EXPECT_EQ(app.selection, ListSelection::all_notes());
    EXPECT_EQ(f.open_title(), "Alpha");  // the trashed note is not in "Notizen"
    // The first note row, in the middle column below the list's header.
    f.run(action::OpenNote{f.path_of("Beta")});
    f.frame();
    // Alpha is newer than Beta and so takes the first row; y = 66 lies inside it.
    f.ui.click(app, 400, 46 + 20);
    EXPECT_EQ(f.open_title(), "Alpha");
    // Search: Strg+F, typing filters the list in the same frame.
    f.ui.tap(ImGuiKey_F, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(app.search_visible);
    f.ui.type(U"zweiter");
    f.ui.frames_until_idle(app);
    EXPECT_EQ(app.search_query, "zweiter");
    ASSERT_EQ(visible_notes(app).size(), 1u);
    EXPECT_EQ(app.vault->notes[visible_notes(app)[0]].title(), "Beta");
    // Escape in the focused field closes the search and clears it.
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    EXPECT_FALSE(app.search_visible);
    EXPECT_EQ(app.search_query, "");
}

// Press at `from`, move to `to` in steps of a few frames, release there.
void drag(Cmd& f, ImVec2 from, ImVec2 to) {
    // The pointer rests over the row for a frame before the button goes down, so that the press
    // lands on a row that is already hovered.
    f.ui.move_mouse(from.x, from.y);
    f.frame();
    f.ui.input().mouse_button(0, true);
    f.frame();
    // Six equal steps with the button held. The last has t = 1, so the pointer is exactly at `to`
    // when the button is released.
    for (int i = 1; i <= 6; ++i) {
        const float t = static_cast<float>(i) / 6.0f;
        f.ui.move_mouse(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        f.frame();
    }
    f.ui.input().mouse_button(0, false);
    // Gives the drop time to be delivered and the action it queues time to run.
    f.frames(3);
}

TEST(Panels, DraggingARowIsNoClick) {
    Cmd f;
    f.old(f.write_note("Notizen/a.md", "---\ntags: [alpha]\n---\n# Alpha\n"), 1);
    f.old(f.write_note("Projekte/b.md", "---\ntags: [beta]\n---\n# Beta\n"), 2);
    App& app = f.start();
    f.run(action::OpenNote{f.path_of("Beta")});
    // Beta is opened although Alpha is the first row, so an unwanted click on Alpha would show in
    // the open title.
    f.frame();
    ASSERT_EQ(f.open_title(), "Beta");
    // Rows of the tag view: seven smart lists, 14 points, then "alpha" and "beta".
    const float alpha_y = 80 + 7 * 32 + 14 + 16, beta_y = alpha_y + 32;
    const ImVec2 sidebar_empty(100, 800);

    // The first note row ("Alpha") dropped on the tag "beta": tagged, not opened.
    drag(f, ImVec2(400, 46 + 20), ImVec2(100, beta_y));
    EXPECT_EQ(f.open_title(), "Beta");
    EXPECT_EQ(app.selection, ListSelection::all_notes());
    EXPECT_EQ(app.vault->notes[*app.note_index(f.path_of("Alpha"))].tags(),
              (std::vector<std::string>{"alpha", "beta"}));
    // A tag row dragged away and let go over nothing selects nothing.
    drag(f, ImVec2(100, alpha_y), sidebar_empty);
    EXPECT_EQ(app.selection, ListSelection::all_notes());
    EXPECT_EQ(f.open_title(), "Beta");
    // Nor does a folder row (folder view: six smart lists, 14 points, the caption).
    f.run(action::SetViewMode{"folders"});
    f.frame();
    // This adds up to 330, the middle of the first folder row, "Notizen". Another 32 gives 362,
    // which is "Projekte".
    const float first_folder_y = 80 + 6 * 32 + 14 + 24 + 4 + 16;
    drag(f, ImVec2(100, first_folder_y + 32), sidebar_empty);
    EXPECT_EQ(app.selection, ListSelection::all_notes());
    EXPECT_EQ(f.open_title(), "Beta");

    // A press that wobbles less than a drag is still a click, on release.
    drag(f, ImVec2(100, first_folder_y + 32), ImVec2(103, first_folder_y + 34));
    EXPECT_EQ(app.selection, ListSelection::folder("Projekte"));
    f.run(action::SelectList{ListSelection::all_notes()});
    f.frame();
    // The pointer moves 2 across and 3 down, too little for a drag, so the release opens the note.
    drag(f, ImVec2(400, 46 + 20), ImVec2(402, 46 + 23));
    EXPECT_EQ(f.open_title(), "Alpha");
}

TEST(Panels, DragItemsSurviveThePayload) {
    // One item of each kind, with an umlaut, a space and slashes in the texts, since the payload
    // must bring back every byte.
    const DragItem items[] = {{DragItem::Kind::Note, "/v/Notizen/ä b.md", {}},
                              {DragItem::Kind::Tag, {}, "projekt/buch"},
                              {DragItem::Kind::Folder, {}, "Rezepte/Italien"}};
    for (const DragItem& d : items) {
        const std::string data = encode_drag_item(d);
        EXPECT_EQ(decode_drag_item(data.data(), static_cast<int>(data.size())), d);
    }
    EXPECT_FALSE(decode_drag_item("x", 1));
}
