// The editor inside the application: open, type, autosave, reload.
#include <algorithm>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_fixture.hpp"
#include "store/fs.hpp"

using namespace qv;

namespace {
// The first row of the column: right of the margin, below the header row.
constexpr float kColumnX = 0.5f * (1440 - 760) + 4;
constexpr float kFirstRowY = 116;  // below the header row and the collapsed properties header

const EditorBlock::Text& first_text(const App& app) { return std::get<EditorBlock::Text>(app.editor.blocks.at(0).kind); }
}  // namespace

TEST(EditorApp, OpenedAndLeftAloneIsNeverWritten) {
    AppFixture f;
    const auto path = f.write_note("Notizen/a.md", "# Alpha\n\n| a | b |\n|-|-|\n| 1 | 2 |");
    const auto before = file_times(path);
    App& app = f.start();
    app.fullscreen = true;  // the editor column alone, centred in the window
    f.frames(3);
    f.after(2.0f);
    f.after(6.0f);
    ASSERT_TRUE(app.vault);
    EXPECT_FALSE(app.vault->notes.at(0).dirty);
    EXPECT_EQ(*read_file(path), "# Alpha\n\n| a | b |\n|-|-|\n| 1 | 2 |");
    ASSERT_TRUE(before);
    EXPECT_EQ(file_times(path)->modified, before->modified);
}

TEST(EditorApp, TypingIsSavedOneSecondLater) {
    AppFixture f;
    const auto path = f.write_note("Notizen/a.md", "# Alpha\nText");
    App& app = f.start();
    app.fullscreen = true;  // the editor column alone, centred in the window
    f.frame();
    f.ui.click(app, kColumnX, kFirstRowY);
    f.ui.tap(ImGuiKey_End, ImGuiMod_Ctrl);
    f.ui.type(U" und mehr");
    f.ui.frames_until_idle(app);
    const Note& note = app.vault->notes.at(0);
    EXPECT_EQ(note.body, "# Alpha\nText und mehr");
    EXPECT_TRUE(note.dirty);
    EXPECT_TRUE(note.last_edit);
    EXPECT_EQ(*read_file(path), "# Alpha\nText");  // not yet
    f.after(1.2f);
    EXPECT_EQ(*read_file(path), "# Alpha\nText und mehr");
    EXPECT_FALSE(app.vault->notes.at(0).dirty);
}

TEST(EditorApp, ABodyChangedElsewhereIsShownInTheSameFrame) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# Alpha\n");
    App& app = f.start();
    app.fullscreen = true;  // the editor column alone, centred in the window
    f.frame();
    app.vault->notes.at(0).body = "anders\n```\nx\n```";
    f.frame();
    EXPECT_EQ(app.editor.synced_body, "anders\n```\nx\n```");
    ASSERT_EQ(app.editor.blocks.size(), 3u);
    EXPECT_EQ(first_text(app).text, "anders");
    EXPECT_FALSE(app.vault->notes.at(0).dirty);
}

TEST(EditorApp, NoOpenNoteShowsTheEmptyEditorAndTrashedNotesTheBanner) {
    AppFixture f;
    f.write_note(".trash/t.md", "# Weg\n");
    App& app = f.start();
    app.fullscreen = true;  // the editor column alone, centred in the window
    app.open_note(std::nullopt);
    f.frame();
    // The "✏  Neue Notiz" button, centred below 35 % of the height; the
    // command it queues is carried out at the end of the frame.
    const std::size_t before = app.vault->notes.size();
    for (float y = 0.35f * 900 + 20; y < 0.35f * 900 + 130 && app.vault->notes.size() == before; y += 4)
        f.ui.click(app, 720, y);
    ASSERT_EQ(app.vault->notes.size(), before + 1);
    ASSERT_TRUE(app.editor.open_note_path);
    EXPECT_EQ(app.editor.open_note_path->parent_path().filename(), "Notizen");

    const auto trashed = app.vault->root / ".trash" / "t.md";
    app.open_note(trashed);
    app.info_visible = true;
    f.frames(2);
    EXPECT_NE(ImGui::FindWindowByName("info_panel"), nullptr);
    // "Wiederherstellen" in the banner, at the top of the column.
    const auto in_trash = [&] {
        const auto i = app.note_index(trashed);
        return i && app.vault->notes[*i].in_trash;
    };
    for (float y = 60; y < 130 && in_trash(); y += 10)
        for (float x = kColumnX; x < kColumnX + 700 && in_trash(); x += 12) f.ui.click(app, x, y);
    EXPECT_FALSE(in_trash());
    EXPECT_FALSE(std::filesystem::exists(trashed));
}

TEST(EditorApp, TheCaretRowStaysClearOfTheFormatToolbar) {
    std::string text = "# Lang\n", code = "# Code\n";
    for (int i = 1; i <= 80; ++i) text += "Zeile " + std::to_string(i) + "\n";
    for (int i = 1; i <= 20; ++i) code += "Zeile " + std::to_string(i) + "\n";
    code += "```js\n";
    for (int i = 1; i <= 40; ++i) code += "let x" + std::to_string(i) + " = 0;\n";
    code += "```\n";
    for (const std::string& body : {text, code}) {
        SCOPED_TRACE(body.substr(0, 6));
        AppFixture f;
        f.write_note("Notizen/lang.md", body);
        App& app = f.start();
        app.fullscreen = true;  // the editor column alone, centred in the window
        f.frames(2);
        ImGuiWindow* toolbar = ImGui::FindWindowByName("format_toolbar");
        ASSERT_NE(toolbar, nullptr);
        const float toolbar_top = toolbar->Pos.y;
        const auto caret_bottom = [&] {
            const ImGuiPlatformImeData& ime = GImGui->PlatformImeData;
            EXPECT_TRUE(ime.WantVisible);
            return ime.InputPos.y + ime.InputLineHeight;
        };
        // A line just above the toolbar, then new lines below it: each stays in sight.
        f.ui.click(app, kColumnX + 100, toolbar_top - 12);
        f.ui.tap(ImGuiKey_End);
        f.ui.frames_until_idle(app);
        f.frame();
        EXPECT_LE(caret_bottom(), toolbar_top);
        for (int i = 0; i < 4; ++i) {
            f.ui.tap(ImGuiKey_Enter);
            f.ui.type(U"neu");
            f.ui.frames_until_idle(app);
            f.frame();
            EXPECT_LE(caret_bottom(), toolbar_top - 4) << "line " << i;
        }
        const std::string& now = app.vault->notes.at(0).body;
        EXPECT_EQ(std::count(now.begin(), now.end(), '\n'), std::count(body.begin(), body.end(), '\n') + 4);
    }
}
