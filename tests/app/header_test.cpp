// The editor header: its buttons, the location label and the "Mehr" menu.
#include <gtest/gtest.h>

#include "app_fixture.hpp"
#include "editor/editor_header.hpp"
#include "menu_probe.hpp"

using namespace qv;
namespace fs = std::filesystem;

namespace {

struct Header : AppFixture {
    // The header row starts below 8 points of space and the item spacing.
    static constexpr float kRowTop = 8 + 6;
    HeaderButtonSlots slots() const { return header_button_slots(1440, kRowTop, 8); }
    void click(const ImRect& r) { ui.click(*app, r.GetCenter().x, r.GetCenter().y); }
    std::string toast() const { return app->status ? app->status->first : std::string(); }
    VaultSettings stored() const {
        auto s = parse_vault_settings(*read_file(vault_root() / ".quorvel" / "settings.json"));
        EXPECT_TRUE(s);
        return s ? *s : VaultSettings{};
    }
    // Opens the "Mehr" menu and gives its rows (the theme row by its first swatch).
    std::vector<ImVec2> open_more_menu() {
        click(slots().more);
        frame();  // a new popup takes its size and place in its second frame
        ImGuiWindow* popup = open_popup_window();
        EXPECT_NE(popup, nullptr);
        if (!popup) return {};
        const float x = popup->Pos.x + GImGui->Style.WindowPadding.x + 6;
        return hover_rows(ui, *app, x, popup->Pos.y, popup->Pos.y + popup->Size.y);
    }
};

}  // namespace

TEST(EditorHeader, ButtonsToggleFlagsAndSaveOnlyTheVaultSettings) {
    Header f;
    f.write_note("Notizen/A.md", "# A\n");
    App& app = f.start();
    f.frame();

    f.click(f.slots().info);
    EXPECT_TRUE(app.info_visible);
    f.click(f.slots().info);
    EXPECT_FALSE(app.info_visible);

    f.click(f.slots().toolbar);
    EXPECT_FALSE(app.toolbar_visible);
    f.click(f.slots().toolbar);
    EXPECT_TRUE(app.toolbar_visible);

    // The clean view: the setting is written both times, the two toasts in turn.
    f.click(f.slots().clean_view);
    EXPECT_TRUE(app.vault->settings.hide_markdown);
    EXPECT_TRUE(f.stored().hide_markdown);
    EXPECT_EQ(f.toast(), "Klare Ansicht: Markdown-Zeichen ausgeblendet (Strg+E)");
    f.click(f.slots().clean_view);
    EXPECT_FALSE(app.vault->settings.hide_markdown);
    EXPECT_FALSE(f.stored().hide_markdown);
    EXPECT_EQ(f.toast(), "Markdown-Zeichen werden angezeigt (Strg+E)");

    // Fullscreen: the window is told in the frame of the click.
    f.click(f.slots().fullscreen);
    EXPECT_TRUE(app.fullscreen);
    EXPECT_EQ(f.ui.last().fullscreen, std::optional<bool>(true));
    EXPECT_EQ(f.toast(), "Vollbild – Esc oder F11 beendet es");
    f.frame();
    EXPECT_FALSE(f.ui.last().fullscreen);  // asked once
    app.status.reset();
    f.click(f.slots().fullscreen);
    EXPECT_FALSE(app.fullscreen);
    EXPECT_EQ(f.ui.last().fullscreen, std::optional<bool>(false));
    EXPECT_FALSE(app.status);

    // The sidebar button, 10 points in from the central panel's left edge
    // (sidebar 236 and note list 340 wide).
    const float mid = Header::kRowTop + 15;
    f.ui.click(app, 236 + 340 + 10 + 12, mid);
    EXPECT_FALSE(app.vault->settings.sidebar_visible);
    EXPECT_FALSE(f.stored().sidebar_visible);
    f.ui.click(app, 340 + 10 + 12, mid);
    EXPECT_TRUE(app.vault->settings.sidebar_visible);
    EXPECT_TRUE(f.stored().sidebar_visible);
}

TEST(EditorHeader, InFullscreenTheSidebarButtonIsGone) {
    Header f;
    f.write_note("Notizen/A.md", "# A\n");
    App& app = f.start();
    app.fullscreen = true;
    f.frame();
    // Where the button would stand: the location label, which does nothing.
    f.ui.click(app, 10 + 12, Header::kRowTop + 15);
    EXPECT_TRUE(app.vault->settings.sidebar_visible);
}

TEST(EditorHeader, InScreenshotModeFullscreenSendsNoWindowCommand) {
    Header f;
    f.write_note("Notizen/A.md", "# A\n");
    App& app = f.start();
    app.screenshot.emplace();
    app.screenshot->path = f.dir.path() / "shot.png";
    f.frame();
    f.click(f.slots().fullscreen);
    EXPECT_TRUE(app.fullscreen);
    EXPECT_EQ(f.toast(), "Vollbild – Esc oder F11 beendet es");
    EXPECT_FALSE(f.ui.last().fullscreen);
}

TEST(EditorHeader, LocationLabel) {
    Header f;
    f.write_note("Wurzel.md", "# Wurzel\n");
    f.write_note("Projekte/alt/Tief.md", "# Tief\n");
    f.write_note(".trash/Weg.md", "# Weg\n");
    App& app = f.start();
    const auto text = [&](const std::string& title) {
        for (std::size_t i = 0; i < app.vault->notes.size(); ++i)
            if (app.vault->notes[i].title() == title) return note_location_text(app, i);
        return std::string("?");
    };
    EXPECT_EQ(text("Wurzel"), app.vault->settings.name);
    EXPECT_EQ(text("Tief"), "Projekte/alt");
    EXPECT_EQ(text("Weg"), "Papierkorb");
}

TEST(MoreMenu, EntriesQueueTheirCommandsForTheOpenNote) {
    Header f;
    const fs::path p = f.write_note("Notizen/A.md", "# A\n");
    App& app = f.start();
    MenuHost host;
    const std::optional<fs::path> path = p;
    host.body = [&] { note_more_menu(path, app, "light"); };
    f.ui.frame(host);
    const std::vector<ImVec2> rows = hover_rows(f.ui, host, 20, 0, 500);
    const std::string s = p.string();
    // Eight entries and the theme row (found by its first swatch).
    ASSERT_EQ(rows.size(), 9u);
    const std::vector<std::string> queued = click_each(f.ui, host, app.actions, rows);
    const std::vector<std::string> expected = {
        "TogglePin " + s,      "ToggleArchive " + s, "",         "OpenExportDialog", "CopyAsMarkdown " + s,
        "InsertImageFromFile", "ShowInExplorer " + s, "SetTheme light", "TrashNote " + s};
    EXPECT_EQ(queued, expected);
    // The typewriter entry flips the mode at once; each click flipped it.
    EXPECT_TRUE(app.editor.typewriter);

    // Without an open note only the theme row is there.
    host.body = [&] { note_more_menu(std::nullopt, app, "light"); };
    f.ui.frame(host);
    EXPECT_EQ(hover_rows(f.ui, host, 20, 0, 500).size(), 1u);
}

TEST(MoreMenu, OpensFromItsButtonAndEveryEntryClosesIt) {
    Header f;
    const fs::path p = f.write_note("Notizen/A.md", "# A\n");
    App& app = f.start();
    f.frame();
    std::vector<ImVec2> rows = f.open_more_menu();
    ASSERT_EQ(rows.size(), 9u);
    // "📌 Anheften", carried out at the end of the frame.
    f.ui.click(app, rows[0].x, rows[0].y);
    EXPECT_EQ(open_popup_window(), nullptr);
    EXPECT_TRUE(frontmatter_bool(Note::load(p, false)->frontmatter, "pinned"));
    // Now "📌 Loslösen".
    rows = f.open_more_menu();
    f.ui.click(app, rows[0].x, rows[0].y);
    EXPECT_FALSE(frontmatter_bool(Note::load(p, false)->frontmatter, "pinned"));
    // The typewriter mode.
    rows = f.open_more_menu();
    f.ui.click(app, rows[2].x, rows[2].y);
    EXPECT_TRUE(app.editor.typewriter);
    EXPECT_EQ(open_popup_window(), nullptr);
    // A click outside closes it with nothing done.
    f.open_more_menu();
    f.ui.click(app, 900, 600);
    EXPECT_EQ(open_popup_window(), nullptr);
    EXPECT_TRUE(fs::exists(p));
    // The last entry trashes the note.
    rows = f.open_more_menu();
    f.ui.click(app, rows[8].x, rows[8].y);
    EXPECT_EQ(f.toast(), "In den Papierkorb verschoben");
    EXPECT_FALSE(fs::exists(p));
    // With no note open only the theme row is left.
    f.frame();
    EXPECT_FALSE(app.editor.open_note_path);
    EXPECT_EQ(f.open_more_menu().size(), 1u);
}

TEST(MoreMenu, ASwatchSwitchesAndSavesTheTheme) {
    Header f;
    f.write_note("Notizen/A.md", "# A\n");
    App& app = f.start();
    f.frame();
    const std::vector<ImVec2> rows = f.open_more_menu();
    ASSERT_EQ(rows.size(), 9u);
    // The swatches are 34 wide with the item spacing between: the third is "dark".
    ImGuiWindow* popup = open_popup_window();
    const float left = popup->Pos.x + GImGui->Style.WindowPadding.x;
    const float step = 34 + GImGui->Style.ItemSpacing.x;
    f.ui.click(app, left + 2 * step + 17, rows[7].y);
    EXPECT_EQ(open_popup_window(), nullptr);
    EXPECT_EQ(app.vault->settings.theme, "dark");
    EXPECT_EQ(f.stored().theme, "dark");
    f.frame();
    EXPECT_EQ(app.palette.id, "dark");
}
