// The vault settings window and the export dialog, driven through their
// windows; exports go through a scripted save dialog into a temporary folder.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "app/dialog_windows.hpp"
#include "app/fake_platform.hpp"
#include "app_fixture.hpp"
#include "dialog_probe.hpp"
#include "editor/font_provider.hpp"
#include "menu_probe.hpp"
#include "editor/text_field.hpp"
#include "export/collect.hpp"
#include "panels/export_dialog.hpp"
#include "panels/lists.hpp"
#include "panels/paint.hpp"
#include "panels/vault_settings_dialog.hpp"

using namespace qv;
namespace fs = std::filesystem;

namespace {

// An unreadable file gives a marker instead of an error, so a comparison fails with a text that
// tells why.
std::string file_text(const fs::path& p) {
    auto r = read_file(p);
    return r ? *r : std::string("<unreadable>");
}

std::string toast(const App& app) { return app.status ? app.status->first : std::string("<none>"); }

// Whether a button with this label lies under `at` in the window `title`.
bool button_at(AppFixture& f, const char* title, const char* label, ImVec2 at) {
    // ImGui derives an item's id by hashing its label with the id of the window as seed. This
    // finds only buttons placed directly in the window, not those inside a table or a pushed id.
    ImGuiWindow* w = ImGui::FindWindowByName(title);
    if (!w) return false;
    f.ui.move_mouse(at.x, at.y);
    // Hovering is worked out while a frame is built, so frames must run between moving the pointer
    // and asking for the hovered id.
    f.ui.frames_until_idle(*f.app);
    return ImGui::GetCurrentContext()->HoveredId == ImHashStr(label, 0, w->ID);
}

// Reads the file on disk, not the settings in memory, so the tests can tell a stored change from
// one merely applied. Text that does not parse gives default settings.
VaultSettings stored_settings(const fs::path& root) {
    auto parsed = parse_vault_settings(file_text(root / ".quorvel" / "settings.json"));
    return parsed ? *parsed : VaultSettings{};
}

// Puts the keyboard focus into a field of the settings window by its name.
void focus_field(AppFixture& f, const char* name) {
    // The request is only noted here and taken up when the field is next drawn. Without the frame,
    // keys sent right afterwards would miss the field.
    request_text_field_focus(text_field_id(name, 0, std::uint64_t{0}));
    f.frame();
}

void type_each(AppFixture& f, const std::u32string& text) {
    // Each character is sent alone and followed by frames until the window is idle, so the field
    // sees one edit for each keystroke. Text sent in one piece would count as a single edit.
    for (char32_t c : text) {
        f.ui.type(std::u32string(1, c));
        f.ui.frames_until_idle(*f.app);
    }
}

// Where the item with this id lies in a window: the pointer goes over the
// window's left part, row by row, until the item is under it; (-1, -1) when
// it never is.
ImVec2 find_item(AppFixture& f, ImGuiWindow* w, ImGuiID id) {
    // Steps of 6 down and 24 across keep the number of frames low, as each position costs one. An
    // item smaller than a step could be missed, and the right 40 percent of the window is not
    // searched.
    for (float y = w->Pos.y + 10; y < w->Pos.y + w->Size.y; y += 6)
        for (float x = w->Pos.x + 10; x < w->Pos.x + w->Size.x * 0.6f; x += 24) {
            f.ui.move_mouse(x, y);
            f.frame();
            if (ImGui::GetCurrentContext()->HoveredId == id) return ImVec2(x, y);
        }
    return ImVec2(-1, -1);
}

// The note is written before the application starts, so the folder Notizen is already there when
// the vault is opened.
struct SettingsVault : AppFixture {
    SettingsVault() { write_note("Notizen/a.md", "# Alpha\n"); }
    App& open_window() {
        App& a = start();
        a.actions.push_back(action::OpenVaultSettings{});
        frames(3);  // opened, then laid out once before it has its size
        return a;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Vault settings

TEST(VaultSettingsWindow, ShownTexts) {
    // Stored names are matched exactly: "Dark" with a capital is unknown and shows the first
    // theme, just as an empty value does.
    for (auto [stored, shown] : {std::pair{"light", "Hell"}, {"sepia", "Sepia"}, {"dark", "Dunkel"},
                                 {"graphite", "Graphit"}, {"Dark", "Hell"}, {"", "Hell"}})
        EXPECT_EQ(theme_display_name(stored), shown) << stored;
    for (auto [stored, shown] : {std::pair{"table", "Als Tabelle"}, {"raw", "Als Text (YAML)"},
                                 {"hidden", "Ganz ausblenden"}, {"Hidden", "Als Tabelle"}})
        EXPECT_EQ(frontmatter_mode_display_name(stored), shown) << stored;
}

TEST(VaultSettingsWindow, SlidersStoreMultiplesOfTheirStep) {
    EXPECT_EQ(snap_to_step(15.4f, 1.0f, 12.0f, 24.0f), 15.0f);
    EXPECT_EQ(snap_to_step(15.6f, 1.0f, 12.0f, 24.0f), 16.0f);
    // Values beyond the range end at its limit: 30 becomes 24.
    EXPECT_EQ(snap_to_step(30.0f, 1.0f, 12.0f, 24.0f), 24.0f);
    // 0.05 has no exact float form, so the result is compared with a tolerance. The nearest step
    // to 1.47 is 1.45.
    EXPECT_NEAR(snap_to_step(1.47f, 0.05f, 1.1f, 2.0f), 1.45f, 1e-5f);
    // 771 lies between the steps 760 and 780 and is nearer to 780.
    EXPECT_EQ(snap_to_step(771.0f, 20.0f, 480.0f, 1200.0f), 780.0f);
}

// Typing "Neu" into "oder neu" made the folders N, Ne and Neu, which stayed.
TEST(VaultSettingsWindow, TheNewFolderFieldMakesItsFolderOnceWhenConfirmed) {
    // The three ways to end an edit: Enter and moving the focus elsewhere both confirm it, Escape
    // drops it.
    enum class End { Enter, Leave, Escape };
    for (End end : {End::Enter, End::Leave, End::Escape}) {
        SCOPED_TRACE(static_cast<int>(end));
        SettingsVault f;
        App& app = f.open_window();
        ASSERT_TRUE(shown_window("Vault-Einstellungen"));
        focus_field(f, "folder_text_def_folder");
        // Selects the old text, so that the first typed character replaces it instead of being
        // added to it.
        f.ui.tap(ImGuiKey_A, ImGuiMod_Ctrl);
        f.ui.frames_until_idle(app);
        type_each(f, U"Neu/");
        for (const char* not_made : {"N", "Ne", "Neu"}) EXPECT_FALSE(fs::exists(f.vault_root() / not_made)) << not_made;
        // Until the edit ends, neither the settings in memory nor the file may have changed,
        // although four edits have gone through the field.
        EXPECT_EQ(app.vault->settings.default_folder, "Notizen");
        EXPECT_EQ(stored_settings(f.vault_root()).default_folder, "Notizen");
        switch (end) {
            case End::Enter:
                f.ui.tap(ImGuiKey_Enter);
                f.ui.frames_until_idle(app);
                break;
            case End::Leave: focus_field(f, "set_epub_author"); break;
            case End::Escape:
                f.ui.tap(ImGuiKey_Escape);
                f.ui.frames_until_idle(app);
                break;
        }
        f.frames(2);
        const bool taken = end != End::Escape;
        // Kept in the form the scan lists the folder in.
        EXPECT_EQ(app.vault->settings.default_folder, taken ? "Neu" : "Notizen");
        // The slash typed at the end is gone from the stored name: "Neu/" becomes "Neu".
        EXPECT_EQ(stored_settings(f.vault_root()).default_folder, taken ? "Neu" : "Notizen");
        EXPECT_EQ(fs::is_directory(f.vault_root() / "Neu"), taken);
        for (const char* not_made : {"N", "Ne"}) EXPECT_FALSE(fs::exists(f.vault_root() / not_made)) << not_made;
        // Escape ended only the edit in the field; the window around it must stay open.
        EXPECT_TRUE(app.settings_open);
    }
}

TEST(VaultSettingsWindow, OtherFieldsAreSavedWithEveryKeystroke) {
    SettingsVault f;
    App& app = f.open_window();
    focus_field(f, "set_epub_author");
    type_each(f, U"Be");
    // No Enter and no change of focus here: the file must already hold the text after the last
    // keystroke, unlike with the folder field.
    EXPECT_EQ(stored_settings(f.vault_root()).epub_author, "Be");
    type_each(f, U"a");
    EXPECT_EQ(stored_settings(f.vault_root()).epub_author, "Bea");
    EXPECT_TRUE(app.settings_open);
}

// The combo was 120 points wide: Archiv/Projekte2 and Archiv/Projekte2/Alt
// both showed as "Archiv/Projekt".
TEST(VaultSettingsWindow, FolderEntriesNeverLookAlike) {
    SettingsVault f;
    // The two folders share a long beginning and differ only at the end, the part that is lost
    // when an entry is cut off.
    f.write_note("Archiv/Projekte2/a.md", "# A\n");
    f.write_note("Archiv/Projekte2/Alt/b.md", "# B\n");
    App& app = f.open_window();
    ImGuiWindow* w = shown_window("Vault-Einstellungen");
    ASSERT_TRUE(w);
    const ImGuiID table = ImHashStr("settings_grid", 0, w->ID);
    // The combo's id is a chain of hashes, each seeded with the one before: window, table, row,
    // combo. Changing any of these names or their nesting in the window breaks the lookup.
    const ImGuiID combo = ImHashStr("##combo", 0, ImHashStr("def_folder", 0, table));
    const ImVec2 at = find_item(f, w, combo);
    ASSERT_GT(at.x, 0.0f) << "no folder combo";
    f.ui.click(app, at.x, at.y);
    f.frames(2);
    ImGuiWindow* list = open_popup_window();
    ASSERT_NE(list, nullptr);
    // The widths are measured with the popup's own font and size; another font would say nothing
    // about what fits in this list.
    ImFont* font = list->DrawList->_Data->Font;
    const float size = list->FontRefSize;
    for (const std::string& folder : app.vault->folders) {
        const float width = font->CalcTextSizeA(size, FLT_MAX, 0.0f, folder.c_str()).x;
        EXPECT_LE(width, list->InnerClipRect.GetWidth()) << folder;
    }

    // Past any width the window can give, paths keep both ends and stay apart.
    ImFont* body = font_for(FontFamily::Proportional, 15.0f);
    // Both paths begin with the same 87 characters, so shortening them at the end would make them
    // equal in every width tried here.
    const std::string a = "Archiv/" + std::string(80, 'x') + "/Projekte2";
    const std::string b = "Archiv/" + std::string(80, 'x') + "/Projekte2/Alt";
    for (float room : {90.0f, 120.0f, 200.0f}) {
        const std::string ea = elide_middle(body, 15.0f, a, room), eb = elide_middle(body, 15.0f, b, room);
        EXPECT_NE(ea, eb) << room;
        for (const std::string& e : {ea, eb}) {
            EXPECT_LE(body->CalcTextSizeA(15.0f, FLT_MAX, 0.0f, e.c_str()).x, room) << e;
            // rfind with position 0 can match only at the very start, so this tests for a prefix.
            // The toast checks further down use the same form.
            EXPECT_EQ(e.rfind("Arch", 0), 0u) << e;
            EXPECT_NE(e.find("…"), std::string::npos) << e;
        }
    }
    // A text that fits is returned unchanged, without an ellipsis.
    EXPECT_EQ(elide_middle(body, 15.0f, "Archiv", 200.0f), "Archiv");
}

TEST(VaultSettingsWindow, FolderTextsOutsideTheListedVaultAreRefused) {
    struct Case {
        const char* field;
        std::u32string typed;
    };
    // Both folder fields are tried with hidden folders, a link that leads out of the vault, and
    // names refused although they are plain, such as node_modules.
    for (const Case& c : {Case{"folder_text_def_folder", U".quorvel"}, Case{"folder_text_def_folder", U"link/x"},
                          Case{"folder_text_def_folder", U"Bilder"}, Case{"set_image_folder", U".trash"},
                          Case{"set_image_folder", U"link"}, Case{"set_image_folder", U"node_modules"}}) {
        SCOPED_TRACE(c.field);
        SettingsVault f;
        // The link's target lies outside the vault root. It has to be there before the vault is
        // opened, as does the link itself.
        qv::create_directories(f.dir.path() / "outside");
        qv::create_directories(f.vault_root());
        fs::create_directory_symlink(f.dir.path() / "outside", f.vault_root() / "link");
        App& app = f.open_window();
        // The whole settings are kept for comparison, so a refused folder that changed any other
        // setting would show up as well.
        const VaultSettings before = app.vault->settings;
        focus_field(f, c.field);
        f.ui.tap(ImGuiKey_A, ImGuiMod_Ctrl);
        f.ui.type(c.typed);  // one edit: the whole text at once
        f.ui.tap(ImGuiKey_Enter);  // the new folder is taken when confirmed
        f.ui.frames_until_idle(app);
        EXPECT_EQ(app.vault->settings, before);
        // Taking "link/x" would have made the folder x here, through the link.
        EXPECT_TRUE(fs::is_empty(f.dir.path() / "outside"));
        EXPECT_FALSE(fs::exists(f.vault_root() / ".quorvel" / "x"));
        EXPECT_EQ(toast(app).rfind("Ordner nicht möglich: ", 0), 0u) << toast(app);
    }
}

TEST(VaultSettingsWindow, AllowedFolders) {
    AppFixture f;
    qv::create_directories(f.vault_root() / "real");
    // This link stays inside the vault and is refused below all the same: being a link is what
    // counts, not where it leads.
    fs::create_directory_symlink(f.vault_root() / "real", f.vault_root() / "link");
    App& app = f.start();
    const Vault& v = *app.vault;
    // Blanks around the names and a leading ".." do not get a text refused. "Bilder2" shows that a
    // refused name is compared as a whole, not as a beginning.
    for (const char* ok : {"Notizen", "", "Neu/Tiefer", "../Notizen", " a / b ", "Bilder2"})
        EXPECT_TRUE(settings_folder_allowed(v, ok)) << ok;
    // "bilder/x" shows that letter case does not matter, and "a/target" that a refused name counts
    // below the first level too.
    for (const char* bad : {".trash", ".quorvel/x", "link", "link/y", "Bilder", "bilder/x", "a/target", "node_modules"})
        EXPECT_FALSE(settings_folder_allowed(v, bad)) << bad;
}

TEST(VaultSettingsWindow, CloseButtonCloses) {
    SettingsVault f;
    App& app = f.open_window();
    ASSERT_TRUE(shown_window("Vault-Einstellungen"));
    const ImVec2 at = close_button("Vault-Einstellungen");
    f.ui.click(app, at.x, at.y);
    f.frame();
    // Both are checked: the flag that asks for the window, and whether the window is really drawn.
    EXPECT_FALSE(app.settings_open);
    EXPECT_FALSE(shown_window("Vault-Einstellungen"));
}

TEST(VaultSettingsWindow, WithoutVaultItStaysAskedForButUnshown) {
    AppFixture f;
    App& app = f.start(false);
    f.ui.tap(ImGuiKey_F11);
    f.ui.frames_until_idle(app);
    app.actions.push_back(action::OpenVaultSettings{});
    f.frames(2);
    EXPECT_TRUE(app.settings_open);
    EXPECT_FALSE(shown_window("Vault-Einstellungen"));
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    // F11 had switched to full screen. While the settings are asked for, Escape must not end that,
    // even with no settings window to see.
    EXPECT_TRUE(app.fullscreen);
}

// ---------------------------------------------------------------------------
// Export

namespace {

struct ExportVault : AppFixture {
    FakePlatform fake;
    fs::path out_dir;
    ExportVault() {
        // Neither the order of writing nor plain byte order matches the expected Alpha, beta,
        // Zeta: the small "b" would sort after "Z" if letter case counted.
        write_note("Notizen/z.md", "# Zeta\n\nletzte\n");
        write_note("Notizen/a.md", "# Alpha\n\nerste\n");
        write_note("Notizen/b.md", "# beta\n\nzweite\n");
        out_dir = dir.path() / "out";
        qv::create_directories(out_dir);
    }
    App& open_dialog() {
        // Tests that already started the application to prepare it keep that one; a second start
        // would lose their changes.
        App& a = app ? *app : start();
        a.platform = fake.services();
        a.actions.push_back(action::OpenExportDialog{});
        frames(3);  // opened, then laid out once before it has its size
        return a;
    }
    void click_export() {
        // The whole row of labels is passed because a button's place depends on its neighbours.
        // The last argument picks one of them, counted from 0.
        const ImVec2 at = bottom_button("Exportieren", {"Abbrechen", "Exportieren…"}, 1);
        ui.click(*app, at.x, at.y);
        frame();
    }
    // Runs frames until the export's thread is done and its outcome shown.
    void finish_export() {
        // The limit is real time, since the export runs on a thread of its own. Each round sleeps
        // to let that thread work and then runs frames, in which the application notices the end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (app->export_job && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            after(0.02f);
        }
        // A fatal failure returns from this helper only; the calling test goes on with its next
        // line.
        ASSERT_FALSE(app->export_job);
    }
};

}  // namespace

TEST(ExportDialog, PrefillFollowsTheOpenNoteAndTheVault) {
    ExportVault f;
    App& app = f.start();
    app.vault->settings.epub_author = "Anna";
    app.open_note(f.vault_root() / "Notizen" / "a.md");
    f.open_dialog();
    ASSERT_TRUE(app.export_dialog);
    // The title comes from the heading in the note, not from its file name, which is a.md.
    EXPECT_EQ(app.export_dialog->title, "Alpha");
    EXPECT_EQ(app.export_dialog->author, "Anna");
    EXPECT_EQ(app.export_dialog->language, "de");
    EXPECT_EQ(app.export_dialog->scope, ExportScope::CurrentNote);
    EXPECT_EQ(app.export_dialog->format, ExportFormat::Epub);
    ASSERT_TRUE(shown_window("Exportieren"));

    // Without an open note: the list's name, and only the list can be chosen.
    app.open_note(std::nullopt);
    app.selection = ListSelection::tag("buch/roman");
    // The first dialog is still open here. Asking again must fill it anew from the present
    // selection instead of keeping the old values.
    f.open_dialog();
    // Only the last part of a nested tag is used: "buch/roman" gives "#roman".
    EXPECT_EQ(app.export_dialog->title, "#roman");
    EXPECT_EQ(app.export_dialog->scope, ExportScope::List);

    // Escape does not close it.
    f.ui.tap(ImGuiKey_Escape);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(app.export_dialog);
}

TEST(ExportDialog, EpubOfTheOpenNoteStoresTheAuthor) {
    ExportVault f;
    App& app = f.start();
    app.open_note(f.vault_root() / "Notizen" / "a.md");
    f.open_dialog();
    // The fields are set in the dialog's state directly; typing into them is not what this test is
    // about.
    app.export_dialog->author = "Bea";
    app.export_dialog->language = "en";
    const fs::path target = f.out_dir / "Alpha.epub";
    f.fake.save_answers.push_back(target);
    f.click_export();
    // The dialog closes as soon as a file is chosen, while the export itself may still be running.
    EXPECT_FALSE(app.export_dialog);
    f.finish_export();
    ASSERT_EQ(f.fake.dialogs.size(), 1u);
    EXPECT_EQ(f.fake.dialogs[0].kind, "save");
    EXPECT_EQ(f.fake.dialogs[0].title, "Exportieren nach…");
    EXPECT_EQ(f.fake.dialogs[0].file_name, "Alpha.epub");
    EXPECT_EQ(f.fake.dialogs[0].filter.name, "epub");
    EXPECT_EQ(f.fake.dialogs[0].filter.extensions, std::vector<std::string>{"epub"});
    const std::string book = file_text(target);
    // An EPUB is a ZIP archive, which begins with "PK". Its mimetype entry is stored uncompressed,
    // so the type can be found as plain text in the file.
    EXPECT_EQ(book.substr(0, 2), "PK");
    EXPECT_NE(book.find("application/epub+zip"), std::string::npos);
    EXPECT_EQ(toast(app), "Exportiert: " + target.string());
    EXPECT_EQ(app.vault->settings.epub_author, "Bea");
    const VaultSettings stored = stored_settings(f.vault_root());
    EXPECT_EQ(stored.epub_author, "Bea");
    EXPECT_EQ(stored.epub_language, "de");  // the language is never written back
}

TEST(ExportDialog, HtmlOfTheListFollowsTheTitlesAndLeavesTheAuthor) {
    ExportVault f;
    App& app = f.start();
    f.open_dialog();
    app.export_dialog->format = ExportFormat::Html;
    app.export_dialog->scope = ExportScope::List;
    app.export_dialog->title = "Meine Liste";
    // Set although an HTML page is exported, to show that the author then does not reach the
    // settings.
    app.export_dialog->author = "Nicht gespeichert";
    f.frames(2);  // the fields of the book are gone, and the window shrinks to its body
    // The chosen name differs from the suggested "Meine Liste.html", so a file found here proves
    // that the answer of the dialog was used.
    const fs::path target = f.out_dir / "Liste.html";
    f.fake.save_answers.push_back(target);
    f.click_export();
    f.finish_export();
    ASSERT_EQ(f.fake.dialogs.size(), 1u);
    EXPECT_EQ(f.fake.dialogs[0].file_name, "Meine Liste.html");
    EXPECT_EQ(f.fake.dialogs[0].filter.extensions, std::vector<std::string>{"html"});
    const std::string page = file_text(target);
    // One word from the body of each note marks its place in the page, so the order of the
    // positions is the order of the notes.
    const auto a = page.find("erste"), b = page.find("zweite"), z = page.find("letzte");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(b, std::string::npos);
    ASSERT_NE(z, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, z);
    EXPECT_NE(page.find("Meine Liste"), std::string::npos);
    EXPECT_EQ(toast(app), "Exportiert: " + target.string());
    EXPECT_EQ(app.vault->settings.epub_author, "");
    EXPECT_EQ(stored_settings(f.vault_root()).epub_author, "");
}

TEST(ExportDialog, CancelledSaveDialogDoesNothing) {
    ExportVault f;
    App& app = f.start();
    f.open_dialog();
    app.export_dialog->author = "Bea";
    // Compared as raw text, so a change to any setting in the file would show, not just one to the
    // author.
    const auto settings_before = file_text(f.vault_root() / ".quorvel" / "settings.json");
    f.click_export();  // the fake answers "cancelled"
    EXPECT_EQ(f.fake.dialogs.size(), 1u);
    EXPECT_FALSE(app.export_dialog);
    EXPECT_FALSE(app.status);
    EXPECT_TRUE(fs::is_empty(f.out_dir));
    EXPECT_EQ(app.vault->settings.epub_author, "");
    EXPECT_EQ(file_text(f.vault_root() / ".quorvel" / "settings.json"), settings_before);
}

TEST(ExportDialog, FailedExportIsReportedAndStillStoresTheAuthor) {
    ExportVault f;
    App& app = f.start();
    f.open_dialog();
    app.export_dialog->author = "Bea";
    // The folder fehlt is never made, so the export starts normally and fails when it comes to the
    // file.
    const fs::path target = f.out_dir / "fehlt" / "x.epub";
    f.fake.save_answers.push_back(target);
    f.click_export();
    f.finish_export();
    EXPECT_EQ(toast(app).rfind("Export fehlgeschlagen: ", 0), 0u) << toast(app);
    // A reason must follow the fixed words; the prefix alone would tell the user nothing.
    EXPECT_GT(toast(app).size(), std::string("Export fehlgeschlagen: ").size());
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(stored_settings(f.vault_root()).epub_author, "Bea");
}

TEST(ExportDialog, CancelButtonClosesWithoutAskingForAFile) {
    ExportVault f;
    App& app = f.start();
    f.open_dialog();
    const ImVec2 at = bottom_button("Exportieren", {"Abbrechen", "Exportieren…"}, 0);
    f.ui.click(app, at.x, at.y);
    f.frame();
    EXPECT_FALSE(app.export_dialog);
    // An empty record shows that the button closed the dialog without going through the save
    // dialog first.
    EXPECT_TRUE(f.fake.dialogs.empty());
}

// An export of no notes wrote a book that readers reject.
TEST(ExportDialog, NothingToExportOffersNoButton) {
    ExportVault f;
    App& app = f.start();
    app.open_note(std::nullopt);
    // No note has this tag, so the list is empty. With no open note either, nothing is left to
    // export.
    app.selection = ListSelection::tag("gibt-es-nicht");
    f.open_dialog();
    ASSERT_TRUE(shown_window("Exportieren"));
    EXPECT_EQ(app.export_dialog->scope, ExportScope::List);
    const ImVec2 cancel_at = bottom_button("Exportieren", {"Abbrechen", "Exportieren…"}, 0);
    const ImVec2 export_at = bottom_button("Exportieren", {"Abbrechen", "Exportieren…"}, 1);
    // Finding the first button proves that the computed row is right. Without it, a wrong position
    // would make the next check pass as well.
    EXPECT_TRUE(button_at(f, "Exportieren", "Abbrechen", cancel_at));
    EXPECT_FALSE(button_at(f, "Exportieren", "Exportieren…", export_at));
    f.click_export();  // where the button would be
    EXPECT_TRUE(app.export_dialog);
    EXPECT_TRUE(f.fake.dialogs.empty());

    // Asked for all the same: no save dialog, no file, a word in the toast.
    ExportDialog d;
    d.format = ExportFormat::Html;
    d.scope = ExportScope::CurrentNote;
    app.open_note(std::nullopt);
    // Goes past the missing button by calling the export directly, with the current note as scope
    // while none is open.
    run_export(app, d, visible_notes(app));
    EXPECT_TRUE(f.fake.dialogs.empty());
    EXPECT_FALSE(app.export_job);
    EXPECT_EQ(toast(app), "Keine Notizen zum Exportieren");
    EXPECT_TRUE(fs::is_empty(f.out_dir));
}

// The export ran on the window's thread: a long list froze the window with no
// sign of progress and no way to stop it.
TEST(ExportDialog, RunningExportShowsProgressAndCanBeCancelled) {
    ExportVault f;
    App& app = f.start();
    app.platform = f.fake.services();
    const fs::path target = f.out_dir / "buch.epub";
    // An older book already lies at the target, so the test can tell that a cancelled export
    // leaves it untouched.
    qv::write_file_safe(target, "altes Buch");
    std::promise<void> release;
    // The job's callback waits on this future, which holds the export at a known point however
    // fast the machine is.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<std::size_t> seen{0};
    ExportTask task;
    task.target = target;
    task.meta = EpubMeta{"Buch", "", "de"};
    // The numbers are positions in the vault's notes; all three are taken, matching the total in
    // the progress text.
    task.notes = collect_export_notes(*app.vault, {0, 1, 2});
    // The job waits after its first note until the test lets it go on.
    app.export_job = std::make_unique<ExportJob>(std::move(task), [&](std::size_t done) {
        // Called on the job's thread while the test reads the count from its own, hence the
        // atomic.
        seen = done;
        if (done == 1) released.wait();
    });
    while (seen.load() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The job is known to be held after note 1 here, so the progress window and the count of 1
    // cannot change during these frames.
    f.frames(3);
    ASSERT_TRUE(shown_window("Exportieren"));
    EXPECT_EQ(app.export_job->notes_done(), 1u);
    EXPECT_EQ(export_progress_text(1, 3), "Exportiere 1 von 3 Notizen …");
    // The rest of the window goes on: a note opens while the export waits.
    app.open_note(f.vault_root() / "Notizen" / "b.md");
    f.frame();
    EXPECT_EQ(app.editor.open_note_path, f.vault_root() / "Notizen" / "b.md");

    const ImVec2 at = bottom_button("Exportieren", {"Abbrechen"}, 0);
    EXPECT_TRUE(button_at(f, "Exportieren", "Abbrechen", at));
    f.ui.click(app, at.x, at.y);
    f.frame();
    // Cancelling is only a request: the job is still held in its callback and therefore still
    // exists. It can act on the request only after the release below.
    EXPECT_TRUE(app.export_job && app.export_job->cancel_requested());
    release.set_value();
    f.finish_export();
    EXPECT_EQ(toast(app), "Export abgebrochen");
    EXPECT_EQ(file_text(target), "altes Buch");
    // One entry means the old book alone; a half-written file left beside it would make two.
    EXPECT_EQ(std::distance(fs::directory_iterator(f.out_dir), fs::directory_iterator()), 1);  // no temporary file
    // The job stopped before the last of its three notes, so it did not simply finish and throw
    // the result away.
    EXPECT_LT(seen.load(), 3u);
}

// Reopened, the dialog showed at the size it had last (the smaller HTML form,
// or the progress window of the same title), its buttons cut off. Opened
// again while still open, its contents grew at once but its size a frame
// later, and that frame was never asked for.
TEST(ExportDialog, ADialogShowsAtTheSizeOfItsContents) {
    // Three ways to the same dialog: closed in its HTML form, closed by an export whose progress
    // window has the same title, and asked for again while still open.
    enum class Road { AfterHtmlForm, AfterExport, WhileOpen };
    for (Road road : {Road::AfterHtmlForm, Road::AfterExport, Road::WhileOpen}) {
        SCOPED_TRACE(static_cast<int>(road));
        ExportVault f;
        App& app = f.start();
        app.open_note(f.vault_root() / "Notizen" / "a.md");
        f.open_dialog();
        // The size of the full EPUB form, the measure for all later frames. It must be taken
        // before the switch to the smaller HTML form.
        const ImVec2 full = shown_window("Exportieren")->Size;
        app.export_dialog->format = ExportFormat::Html;
        f.frames(3);
        if (road == Road::AfterExport) {
            f.fake.save_answers.push_back(f.out_dir / "a.html");
            f.click_export();
            f.finish_export();
        } else if (road == Road::AfterHtmlForm) {
            const ImVec2 at = bottom_button("Exportieren", {"Abbrechen", "Exportieren…"}, 0);
            f.ui.click(app, at.x, at.y);
            f.frame();
        }
        // Makes sure that the road led where it should: the window is gone, except where the
        // dialog was deliberately left open.
        ASSERT_EQ(shown_window("Exportieren") != nullptr, road == Road::WhileOpen);
        app.actions.push_back(action::OpenExportDialog{});
        int drawn = 0;
        for (int i = 0; i < 4; ++i) {
            f.frame();
            ImGuiWindow* w = shown_window("Exportieren");
            if (!w || w->Hidden) {
                // A window not yet shown must be followed by another frame at once, or the dialog
                // would stay invisible until the next input. With no request, the 4.0 stands in
                // and fails the comparison with 0.
                EXPECT_EQ(f.ui.last().repaint_within.value_or(4.0f), 0.0f) << "frame " << i;
                continue;
            }
            ++drawn;
            if (road == Road::WhileOpen && i < 2) {
                // The frame with the grown contents asks for the one with the grown size.
                if (w->Size.y != full.y) {
                    // In the first two frames the old height is still allowed, but only if the
                    // next frame is asked for immediately.
                    EXPECT_EQ(f.ui.last().repaint_within.value_or(4.0f), 0.0f) << "frame " << i;
                }
                continue;
            }
            EXPECT_EQ(w->Size.x, full.x) << "frame " << i;
            EXPECT_EQ(w->Size.y, full.y) << "frame " << i;
        }
        // Frames without a visible window skip the size checks, so at least two must have been
        // drawn for the loop to prove anything.
        EXPECT_GE(drawn, 2);
        f.frames(3);  // settled: no frame at once any more
        // A request for 0 here would mean that the window keeps redrawing itself without end. No
        // request at all counts as 4 and passes.
        EXPECT_GT(f.ui.last().repaint_within.value_or(4.0f), 0.0f);
    }
}

// The toast's time ran while the system dialog was up: after some seconds
// there, the outcome was never shown.
TEST(Toasts, TimeInASystemDialogDoesNotUseThemUp) {
    enum class Road { Export, FailedExport, VaultFolder };
    for (Road road : {Road::Export, Road::FailedExport, Road::VaultFolder}) {
        SCOPED_TRACE(static_cast<int>(road));
        ExportVault f;
        App& app = f.start();
        app.platform = f.fake.services();
        f.fake.while_open = [&f] { f.ui.advance(5.0f); };
        std::string expected;
        if (road == Road::VaultFolder) {
            const fs::path other = f.dir.path() / "Zweiter";
            qv::create_directories(other);
            f.fake.folder_answers.push_back(other);
            app.actions.push_back(action::ChooseVaultFolder{});
            f.frame();
            expected = "Vault „Zweiter“ geöffnet";
        } else {
            app.open_note(f.vault_root() / "Notizen" / "a.md");
            f.open_dialog();
            const fs::path target = road == Road::Export ? f.out_dir / "a.epub" : f.out_dir / "fehlt" / "a.epub";
            f.fake.save_answers.push_back(target);
            f.click_export();
            f.finish_export();
            // The reason for a failure depends on the system, so only the fixed beginning is
            // expected, and the check below compares prefixes.
            expected = road == Road::Export ? "Exportiert: " + target.string() : "Export fehlgeschlagen: ";
        }
        // Exactly one dialog was opened, so the clock really jumped during this run, and only
        // once.
        ASSERT_EQ(f.fake.dialogs.size(), 1u);
        f.frame();
        ASSERT_TRUE(app.status) << "never shown";
        EXPECT_EQ(toast(app).rfind(expected, 0), 0u) << toast(app);
        // After 3.0 seconds the toast is still there, after 3.7 it is gone. Had the time in the
        // dialog counted, it would have vanished before the first check.
        f.after(3.0f);
        EXPECT_TRUE(app.status);
        f.after(0.7f);
        EXPECT_FALSE(app.status);
    }
}
