// What the user sees of saves that fail, and ending the program with notes
// that cannot be written: the toast for another note, the close dialog's
// ways out, the end request and the recovery notice at the next start.
#include <gtest/gtest.h>

#include <imgui.h>
#include <functional>
#include <imgui_internal.h>

#include "app/dialog_windows.hpp"
#include "app/drop_on_list.hpp"
#include "app/recovery.hpp"
#include "app_fixture.hpp"
#include "dialog_probe.hpp"
#include "editor/editor_sync.hpp"
#include "panels/tag_folder_dialogs.hpp"

using namespace qv;

namespace {

constexpr const char* kDialog = "Nicht gespeicherte Notizen";

// An unwritable note "Fest" (its folder too) beside a writable one; undone at the end.
struct UnwritableNote : AppFixture {
    std::filesystem::path fixed = write_note("Fest/Fest.md", "# Fest\n");
    std::filesystem::path free = write_note("Frei/Frei.md", "# Frei\n");
    bool unwritable = false;
    void lock() { unwritable = set_unwritable(fixed.parent_path(), fixed, true); }
    ~UnwritableNote() { set_unwritable(fixed.parent_path(), fixed, false); }
    Note& note(const std::string& title) {
        for (Note& n : app->vault->notes)
            if (n.title() == title) return n;
        throw std::runtime_error("no note " + title);
    }
    void edit(const std::string& title, const std::string& text) {
        Note& n = note(title);
        n.body += text;
        n.dirty = true;
        n.last_edit = ui.now();
    }
    // Edits the unwritable note and asks to close: the dialog is shown.
    // False when no note can be made unwritable here.
    bool close_with_unwritable_edit() {
        lock();
        if (!unwritable) return false;
        edit("Fest", "anders\n");
        ui.close_request = true;
        frame();
        frame();
        EXPECT_TRUE(app->unsaved_dialog);
        EXPECT_TRUE(shown_window(kDialog));
        return true;
    }
};

std::string toast(const App& app) { return app.status ? app.status->first : std::string(); }

}  // namespace

TEST(FailedSaves, AnotherNoteTellsByToastOnceTheOpenNoteByNotice) {
    UnwritableNote f;
    App& app = f.start();
    app.open_note(f.free);
    f.lock();
    if (!f.unwritable) GTEST_SKIP() << "cannot make a note unwritable here";
    f.edit("Fest", "anders\n");
    f.after(1.2f);
    EXPECT_EQ(toast(app).rfind("„Fest“ nicht gespeichert: ", 0), 0u) << toast(app);
    // Retried in later frames without a new toast for the same error.
    app.status.reset();
    f.after(0.5f);
    f.after(0.5f);
    EXPECT_FALSE(app.status);
    EXPECT_TRUE(f.note("Fest").dirty);
    // The open note failing shows in the editor, not as a toast.
    app.open_note(f.fixed);
    app.status.reset();
    f.edit("Fest", "mehr\n");
    f.after(1.2f);
    EXPECT_FALSE(app.status);
    ASSERT_TRUE(f.note("Fest").pending);
    EXPECT_FALSE(f.note("Fest").pending->save_error.empty());
}

// An operation across the vault (a tag renamed or removed, a folder moved)
// that saves notes another program changed on the same line meanwhile keeps
// the other versions as conflict copies, and tells so once, as a single
// save does: by name for one copy, by count for several.
TEST(VaultWideSaves, ConflictCopiesAreToldOncePerOperation) {
    using Op = std::function<void(App&)>;
    const std::pair<const char*, Op> ops[] = {
        {"tag renamed", [](App& app) { confirm_tag_rename(app, "buch", "lit"); }},
        {"tag removed everywhere",
         [](App& app) {
             app.actions.push_back(action::RemoveTagEverywhere{"buch"});
             app.process_actions();
         }},
        {"tag dropped onto Notizen",
         [](App& app) { drop_on_list(app, ListSelection::all_notes(), DragItem{DragItem::Kind::Tag, {}, "buch/roman"}); }},
        {"folder moved by the dialog", [](App& app) { finish_folder_move(app, "Projekt", "Archiv/Projekt"); }},
        {"folder dropped onto another",
         [](App& app) { drop_on_list(app, ListSelection::folder("Archiv"), DragItem{DragItem::Kind::Folder, {}, "Projekt"}); }},
    };
    const auto text = [](const std::string& title, const std::string& extra) {
        return "---\ntags:\n  - buch/roman" + extra + "\n---\n# " + title + "\n\n[Bild](../Bilder/x.png)" + extra + "\n";
    };
    for (const auto& [name, op] : ops) {
        for (int changed : {1, 2}) {
            SCOPED_TRACE(std::string(name) + ", " + std::to_string(changed) + " changed outside");
            AppFixture f;
            f.write_note("Projekt/A.md", text("A", ""));
            f.write_note("Projekt/B.md", text("B", ""));
            qv::create_directories(f.vault_root() / "Archiv");
            App& app = f.start();
            f.frame();
            // Another program changes the lines the operation changes, before the app looked again.
            for (const char* title : {"A", "B"}) {
                if (changed == 1 && std::string(title) == "B") break;
                ASSERT_TRUE(write_file_safe(f.vault_root() / "Projekt" / (std::string(title) + ".md"),
                                            text(title, " fremd")));
            }
            app.status.reset();
            op(app);
            const std::string shown = toast(app);
            if (changed == 1) {
                EXPECT_EQ(shown.rfind("Von außen geändert – die andere Fassung liegt in „A (Konflikt ", 0), 0u) << shown;
            } else {
                EXPECT_EQ(shown, "Von außen geändert – die anderen Fassungen liegen in 2 Konfliktkopien");
            }
            f.frame();  // the rescan that lists the copies tells nothing more
            EXPECT_EQ(toast(app), shown);
            std::size_t listed = 0;
            for (const Note& n : app.vault->notes)
                if (n.path.filename().native().find(" (Konflikt ") != std::string::npos) {
                    ++listed;
                    EXPECT_NE(read_file(n.path)->find(" fremd"), std::string::npos);
                }
            EXPECT_EQ(listed, static_cast<std::size_t>(changed));
        }
    }
}

TEST(CloseDialog, CloseOrEndRequestClosesAtOnceWhenEverythingIsWritten) {
    for (bool end : {false, true}) {
        SCOPED_TRACE(end ? "end request" : "close request");
        UnwritableNote f;
        App& app = f.start();
        f.edit("Frei", "frei\n");
        (end ? f.ui.end_request : f.ui.close_request) = true;
        f.frame();
        EXPECT_TRUE(f.ui.last().close);
        EXPECT_FALSE(app.unsaved_dialog);
        EXPECT_EQ(*read_file(f.free), "# Frei\nfrei\n");
        EXPECT_FALSE(std::filesystem::exists(*recovery_folder()));
    }
}

TEST(CloseDialog, ItsCloseButtonGoesBackAndTheNextCloseAsksAgain) {
    UnwritableNote f;
    App& app = f.start();
    if (!f.close_with_unwritable_edit()) GTEST_SKIP() << "cannot make a note unwritable here";
    const ImVec2 x = close_button(kDialog);
    f.ui.click(app, x.x, x.y);
    EXPECT_FALSE(app.unsaved_dialog);
    EXPECT_FALSE(f.ui.last().close);
    f.ui.close_request = true;
    f.frame();
    EXPECT_TRUE(app.unsaved_dialog);
    EXPECT_FALSE(f.ui.last().close);
}

TEST(CloseDialog, DiscardingClosesAndWritesNothingMore) {
    UnwritableNote f;
    App& app = f.start();
    if (!f.close_with_unwritable_edit()) GTEST_SKIP() << "cannot make a note unwritable here";
    const ImVec2 at = bottom_button(kDialog, {"Erneut versuchen", "Verwerfen und beenden"}, 1);
    f.ui.click(app, at.x, at.y);
    EXPECT_TRUE(f.ui.last().close);
    set_unwritable(f.fixed.parent_path(), f.fixed, false);
    app.on_exit();  // what the window does next
    EXPECT_EQ(*read_file(f.fixed), "# Fest\n");
    EXPECT_FALSE(std::filesystem::exists(*recovery_folder()));
}

TEST(Recovery, SeveralNotesAreToldAsACountAndNamesNeverClash) {
    AppFixture f;
    const Note a = Note::parse("/x/Idee.md", "# Idee\neins\n", {}, {}, false);
    const Note b = Note::parse("/y/Idee.md", "# Idee\nzwei\n", {}, {}, false);
    auto written = write_recovery_copies({&a, &b});
    ASSERT_TRUE(written);
    ASSERT_EQ(written->size(), 2u);
    EXPECT_EQ(*read_file((*written)[0]), "# Idee\neins\n");
    EXPECT_EQ(*read_file((*written)[1]), "# Idee\nzwei\n");
    EXPECT_EQ((*written)[1].filename(), "Idee 1.md");
    EXPECT_EQ(take_recovery_notice(),
              "Beim letzten Beenden nicht gespeichert: 2 Notizen liegen in " + recovery_folder()->string());
    EXPECT_FALSE(take_recovery_notice());
}
