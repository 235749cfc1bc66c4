// The format commands in the running application: typed text formatted by
// the shortcuts and the toolbar, the selection stored back into the field.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_fixture.hpp"
#include "app/pointer_probe.hpp"
#include "editor/block_editor.hpp"
#include "editor/text_field.hpp"

using namespace qv;

namespace {

constexpr float kColumnX = 0.5f * (1440 - 760) + 4;
constexpr float kFirstRowY = 76;  // below the header row

struct FormatFixture : AppFixture {
    App& open(const std::string& body) {
        write_note("Notizen/a.md", body);
        App& a = start();
        a.fullscreen = true;  // the editor column alone, centred in the window
        a.vault->settings.frontmatter_mode = "hidden";  // the first text row at the top
        frames(2);
        return a;
    }
    const std::string& body() { return app->vault->notes.at(0).body; }
    std::optional<CursorRange> cursor(std::size_t block) {
        return text_field_cursor(text_block_id(app->editor.editor_generation, block));
    }
    // Clicks into the first row and moves the caret to the very end.
    void focus_end() {
        ui.click(*app, kColumnX, kFirstRowY);
        ui.tap(ImGuiKey_End, ImGuiMod_Ctrl);
        ui.frames_until_idle(*app);
    }
    std::optional<ImVec2> toolbar_button(std::string_view hover) { return qv::toolbar_button(*this, hover); }
};

}  // namespace

TEST(FormatAction, StrgBBoldsTheSelectionTypedIntoABlock) {
    FormatFixture f;
    App& app = f.open("# Notiz\nText");
    f.focus_end();
    f.ui.type(U" fett");
    for (int i = 0; i < 4; ++i) f.ui.tap(ImGuiKey_LeftArrow, ImGuiMod_Shift);
    f.ui.frames_until_idle(app);
    f.ui.tap(ImGuiKey_B, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);

    EXPECT_EQ(f.body(), "# Notiz\nText **fett**");
    EXPECT_TRUE(app.vault->notes.at(0).dirty);
    ASSERT_TRUE(f.cursor(0));
    EXPECT_EQ(f.cursor(0)->start(), 15u);
    EXPECT_EQ(f.cursor(0)->end(), 19u);
    // The field kept the focus: typing replaces the selected word inside the marks.
    f.ui.type(U"x");
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "# Notiz\nText **x**");

    // Strg+B again on the marks with their word unwraps them.
    f.ui.tap(ImGuiKey_End);
    for (int i = 0; i < 5; ++i) f.ui.tap(ImGuiKey_LeftArrow, ImGuiMod_Shift);
    f.ui.frames_until_idle(app);
    ASSERT_TRUE(f.cursor(0));
    EXPECT_EQ(f.cursor(0)->start(), 13u);
    f.ui.tap(ImGuiKey_B, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "# Notiz\nText x");

    // The autosave writes the change.
    f.after(1.2f);
    EXPECT_EQ(*read_file(f.vault_root() / "Notizen/a.md"), "# Notiz\nText x");
}

TEST(FormatAction, WithoutAStoredCursorTheOperationActsAtTheEnd) {
    FormatFixture f;
    App& app = f.open("Hallo");
    app.actions.push_back(action::Format{{FormatOp::Kind::Bold}});
    f.frame();
    EXPECT_EQ(f.body(), "Hallo****");
    ASSERT_TRUE(f.cursor(0));
    EXPECT_EQ(*f.cursor(0), CursorRange::collapsed(7));
    EXPECT_EQ(focused_text_field(), 0u);  // taken when the field is drawn next
    f.frame();
    EXPECT_EQ(focused_text_field(), text_block_id(app.editor.editor_generation, 0));
}

TEST(FormatAction, TheLastTextBlockIsTheTargetWhenNoTextBlockHasTheFocus) {
    FormatFixture f;
    App& app = f.open("eins\n```\ncode\n```\nzwei");
    ASSERT_EQ(app.editor.blocks.size(), 3u);
    app.editor.focused_block = 1;  // the code block
    app.actions.push_back(action::Format{{FormatOp::Kind::Heading, 2}});
    f.frame();
    EXPECT_EQ(f.body(), "eins\n```\ncode\n```\n## zwei");
    app.editor.focused_block.reset();
    app.actions.push_back(action::Format{{FormatOp::Kind::Quote}});
    f.frame();
    EXPECT_EQ(f.body(), "eins\n```\ncode\n```\n> zwei");
}

TEST(FormatAction, NothingHappensWithoutAnOpenNote) {
    FormatFixture f;
    App& app = f.open("Hallo");
    app.open_note(std::nullopt);
    app.actions.push_back(action::Format{{FormatOp::Kind::Bold}});
    f.frame();
    EXPECT_EQ(f.body(), "Hallo");
    EXPECT_FALSE(app.vault->notes.at(0).dirty);
}

TEST(FormatAction, AnInsertedTableBecomesItsOwnBlockAndTheCaretStaysInTheText) {
    FormatFixture f;
    App& app = f.open("Vorher\nNachher");
    app.editor.focused_block = 0;
    set_text_field_cursor(text_block_id(app.editor.editor_generation, 0), CursorRange::collapsed(2));
    app.actions.push_back(action::Format{{FormatOp::Kind::Table}});
    f.frames(2);
    ASSERT_EQ(app.editor.blocks.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<EditorBlock::Table>(app.editor.blocks[1].kind));
    EXPECT_EQ(f.body(), "Vorher\n" + new_table_markdown() + "\n\nNachher");
    EXPECT_EQ(app.editor.focused_block, 0u);
    EXPECT_EQ(*f.cursor(0), CursorRange::collapsed(2));
}

TEST(FormatAction, AnEmptyCodeFenceTakesTheTypingAtOnce) {
    FormatFixture f;
    App& app = f.open("ab\nNachher");
    f.ui.click(app, kColumnX, kFirstRowY);
    f.ui.tap(ImGuiKey_Home);
    f.ui.tap(ImGuiKey_RightArrow);
    f.ui.frames_until_idle(app);
    app.actions.push_back(action::Format{{FormatOp::Kind::Code}});
    f.frames(2);
    EXPECT_EQ(f.body(), "ab\n```\n\n```\nNachher");
    ASSERT_EQ(app.editor.blocks.size(), 3u);
    ASSERT_TRUE(std::holds_alternative<EditorBlock::Code>(app.editor.blocks[1].kind));
    f.ui.type(U"x = 1");
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "ab\n```\nx = 1\n```\nNachher");
}

TEST(FormatAction, ToolbarButtonsFormatTheFocusedBlock) {
    FormatFixture f;
    App& app = f.open("# Notiz\nWort");
    ASSERT_NE(ImGui::FindWindowByName("format_toolbar"), nullptr);
    f.focus_end();
    for (int i = 0; i < 4; ++i) f.ui.tap(ImGuiKey_LeftArrow, ImGuiMod_Shift);
    f.ui.frames_until_idle(app);

    const auto italic = f.toolbar_button("Kursiv (Strg+I)");
    ASSERT_TRUE(italic);
    f.ui.click(app, italic->x, italic->y);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "# Notiz\n*Wort*");
    EXPECT_EQ(f.cursor(0)->start(), 9u);
    EXPECT_EQ(f.cursor(0)->end(), 13u);
    // The field has the focus again: the selection is still there for the next button.
    EXPECT_EQ(focused_text_field(), text_block_id(app.editor.editor_generation, 0));

    const auto task = f.toolbar_button("Aufgabe");
    ASSERT_TRUE(task);
    f.ui.click(app, task->x, task->y);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "# Notiz\n- [ ] *Wort*");
    EXPECT_EQ(*f.cursor(0), CursorRange::collapsed(20));

    const auto link = f.toolbar_button("Link (Strg+K)");
    ASSERT_TRUE(link);
    f.ui.click(app, link->x, link->y);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "# Notiz\n- [ ] *Wort*[Link](https://)");
    f.ui.type(U"example.org");
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "# Notiz\n- [ ] *Wort*[Link](example.org)");
}

TEST(FormatAction, TheHeadingMenuSetsTheLevel) {
    FormatFixture f;
    App& app = f.open("Titel\nText");
    const auto menu = f.toolbar_button("Überschrift");
    ASSERT_TRUE(menu);
    f.ui.click(app, menu->x, menu->y);
    f.ui.frames_until_idle(app);
    ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
    ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
    ASSERT_NE(popup, nullptr);
    // The menu fits into the window: above the bar, which sits at the bottom.
    EXPECT_LE(popup->Rect().Max.y, 900.0f);
    // The entries top to bottom: "Überschrift 1", "2", "3", "Normaler Text"; choose the second.
    const float row = (popup->Rect().GetHeight() - 2 * popup->WindowPadding.y) / 4.0f;
    f.ui.click(app, popup->Pos.x + 30, popup->Pos.y + popup->WindowPadding.y + 1.5f * row);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "Titel\n## Text");  // no cursor: the end of the last line
    EXPECT_EQ(GImGui->OpenPopupStack.Size, 0);
}

TEST(FormatAction, TheToolbarIsHiddenWhenSwitchedOffOrForANoteInTheTrash) {
    FormatFixture f;
    App& app = f.open("Hallo");
    ImGuiWindow* bar = ImGui::FindWindowByName("format_toolbar");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->Active);
    // Centred in the panel, its top 64 points above the bottom.
    EXPECT_FLOAT_EQ(bar->Pos.y, 900.0f - 64.0f);
    EXPECT_FLOAT_EQ(bar->Size.x, 480.0f);
    EXPECT_NEAR(bar->Pos.x + 0.5f * bar->Size.x, 720.0f, 1.0f);

    app.toolbar_visible = false;
    f.frames(2);
    EXPECT_FALSE(bar->Active);

    app.toolbar_visible = true;
    f.write_note(".trash/t.md", "# Weg\n");
    app.open_vault(f.vault_root());
    app.fullscreen = true;
    app.open_note(app.vault->root / ".trash" / "t.md");
    f.frames(2);
    EXPECT_FALSE(ImGui::FindWindowByName("format_toolbar")->Active);
}
