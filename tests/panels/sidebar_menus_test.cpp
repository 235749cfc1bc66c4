// The sidebar's menus: what each entry queues, and opening them on their rows.
#include <gtest/gtest.h>

#include "app/app_fixture.hpp"
#include "app/menu_probe.hpp"
#include "panels/sidebar_menus.hpp"

using namespace qv;
namespace fs = std::filesystem;

namespace {

struct Menus : AppFixture {
    MenuHost host;
    std::vector<Action> queue;
    // The entries of the body drawn in the host, each clicked once.
    std::vector<std::string> entries(std::function<void()> body) {
        host.body = std::move(body);
        ui.frame(host);
        return click_each(ui, host, queue, hover_rows(ui, host, 20, 0, 700));
    }
    std::string toast() const { return app->status ? app->status->first : std::string(); }
};

}  // namespace

TEST(SidebarMenus, VaultMenuListsTheEightNewestAndItsThreeCommands) {
    Menus f;
    f.start(false);
    std::vector<fs::path> recent;
    // Listed whether or not the folder exists.
    for (int i = 0; i < 10; ++i) recent.push_back(f.dir.path() / ("v" + std::to_string(i)));
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) expected.push_back("OpenVault " + recent[i].string());
    expected.insert(expected.end(), {"ChooseVaultFolder", "CreateSampleVault", "OpenVaultSettings"});
    EXPECT_EQ(f.entries([&] { vault_menu(Rgba{}, recent, f.queue); }), expected);
    EXPECT_EQ(f.entries([&] { vault_menu(Rgba{}, {}, f.queue); }),
              (std::vector<std::string>{"ChooseVaultFolder", "CreateSampleVault", "OpenVaultSettings"}));
}

TEST(SidebarMenus, VaultEntryNames) {
    EXPECT_EQ(vault_entry_name("/home/a/Notizen"), "Notizen");
    EXPECT_EQ(vault_entry_name("/home/a/Notizen/"), "Notizen");
    EXPECT_EQ(vault_entry_name("/"), "");
    EXPECT_EQ(vault_entry_name(""), "");
    EXPECT_EQ(vault_entry_name(fs::path("/x/\xff\xfe")), "\uFFFD\uFFFD");
}

TEST(SidebarMenus, TrashFolderAndTagMenus) {
    Menus f;
    f.write_note("Notizen/A.md", "# A\n");
    App& app = f.start();
    EXPECT_EQ(f.entries([&] { trash_menu(f.queue); }), std::vector<std::string>{"EmptyTrash"});
    const Vault* v = &*app.vault;
    const std::string root = app.vault->root.string();
    EXPECT_EQ(f.entries([&] { folder_context_menu(v, f.queue, "Projekte/alt"); }),
              (std::vector<std::string>{"NewFolder Projekte/alt", "RenameFolder Projekte/alt",
                                        "ShowInExplorer " + root + "/Projekte/alt", "DeleteEmptyFolder Projekte/alt"}));
    // A folder text with ".." parts never leads the file manager out of the vault.
    const std::vector<std::string> odd = f.entries([&] { folder_context_menu(v, f.queue, "../../etc/./x"); });
    ASSERT_EQ(odd.size(), 4u);
    EXPECT_EQ(odd[2], "ShowInExplorer " + root + "/etc/x");
    // Without a vault "Im Explorer zeigen" queues nothing.
    const std::vector<std::string> none = f.entries([&] { folder_context_menu(nullptr, f.queue, "a"); });
    ASSERT_EQ(none.size(), 4u);
    EXPECT_EQ(none[2], "");
    EXPECT_EQ(f.entries([&] { tag_context_menu(f.queue, "buch/roman"); }),
              (std::vector<std::string>{"RenameTag buch/roman", "RemoveTagEverywhere buch/roman"}));
}

TEST(SidebarMenus, OpenOnTheirRowsAndTheEntriesAreCarriedOut) {
    Menus f;
    f.write_note("Notizen/A.md", "---\ntags: [buch]\n---\n# A\n");
    const fs::path trashed = f.write_note(".trash/T.md", "# T\n");
    App& app = f.start();
    f.frame();

    // "Papierkorb" is the seventh smart list; its context menu empties the trash.
    right_click(f.ui, app, 100, 80 + 6 * 32 + 16);
    f.frame();
    ImGuiWindow* popup = open_popup_window();
    ASSERT_NE(popup, nullptr);
    std::vector<ImVec2> rows = hover_rows(f.ui, app, popup->Pos.x + 20, popup->Pos.y, popup->Pos.y + popup->Size.y);
    ASSERT_EQ(rows.size(), 1u);
    f.ui.click(app, rows[0].x, rows[0].y);
    EXPECT_EQ(open_popup_window(), nullptr);
    EXPECT_FALSE(fs::exists(trashed));
    EXPECT_EQ(f.toast(), "1 Notizen endgültig gelöscht");

    // The tag row below the smart lists: "Tag aus allen Notizen entfernen".
    right_click(f.ui, app, 100, 80 + 7 * 32 + 14 + 16);
    f.frame();
    popup = open_popup_window();
    ASSERT_NE(popup, nullptr);
    rows = hover_rows(f.ui, app, popup->Pos.x + 20, popup->Pos.y, popup->Pos.y + popup->Size.y);
    ASSERT_EQ(rows.size(), 2u);
    f.ui.click(app, rows[1].x, rows[1].y);
    EXPECT_TRUE(Note::load(f.vault_root() / "Notizen" / "A.md", false)->tags().empty());
    EXPECT_EQ(f.toast(), "#buch aus 1 Notizen entfernt");

    // The vault menu under the vault name: the one recent vault and three commands.
    f.ui.click(app, 40, 10 + 15);
    f.frame();
    popup = open_popup_window();
    ASSERT_NE(popup, nullptr);
    EXPECT_GE(popup->Size.x, 240.0f);
    rows = hover_rows(f.ui, app, popup->Pos.x + 20, popup->Pos.y, popup->Pos.y + popup->Size.y);
    ASSERT_EQ(rows.size(), 4u);
    f.ui.click(app, rows[3].x, rows[3].y);
    EXPECT_EQ(open_popup_window(), nullptr);
    EXPECT_TRUE(app.settings_open);
}

TEST(SidebarMenus, FolderRowMenuDeletesOnlyAnEmptyFolder) {
    Menus f;
    f.write_note("Notizen/A.md", "# A\n");
    App& app = f.start();
    app.vault->settings.view_mode = "folders";
    f.frame();
    // The first folder row ("Notizen"): six smart lists, the space, the "ORDNER" row.
    const float y = 80 + 6 * 32 + 14 + 24 + 4 + 16;
    right_click(f.ui, app, 100, y);
    f.frame();
    ImGuiWindow* popup = open_popup_window();
    ASSERT_NE(popup, nullptr);
    std::vector<ImVec2> rows = hover_rows(f.ui, app, popup->Pos.x + 20, popup->Pos.y, popup->Pos.y + popup->Size.y);
    ASSERT_EQ(rows.size(), 4u);
    f.ui.click(app, rows[3].x, rows[3].y);
    EXPECT_EQ(f.toast(), "Ordner ist nicht leer");
    EXPECT_TRUE(fs::exists(f.vault_root() / "Notizen" / "A.md"));
}
