// What the editor keeps of a note once another one is opened: nothing. Its
// fields' state (caret, undo history, layout) goes, the scroll areas start at
// the top, and neither the fields nor the toolkit's windows grow with the
// number of notes opened.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_fixture.hpp"
#include "editor/text_field.hpp"
#include "store/fs.hpp"

using namespace qv;

namespace {

constexpr float kColumnX = 0.5f * (1440 - 760) + 4;
constexpr float kFirstRowY = 116;  // below the header row and the collapsed properties header

// The editor's scroll area, as drawn in the last frame.
ImGuiWindow* editor_area() {
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && std::string(w->Name).find("/editor_scroll_") != std::string::npos) return w;
    return nullptr;
}

// The scroll areas of the code blocks, drawn in the last frame.
std::vector<ImGuiWindow*> code_areas() {
    std::vector<ImGuiWindow*> out;
    ImGuiWindow* editor = editor_area();
    for (ImGuiWindow* w : GImGui->Windows)
        if (w->Active && editor && w->ParentWindow == editor) out.push_back(w);
    return out;
}

std::string long_note(const std::string& title) {
    std::string body = "# " + title + "\n";
    for (int i = 0; i < 150; ++i) body += "Zeile " + std::to_string(i) + " von " + title + "\n";
    return body;
}

}  // namespace

// A vault opened after another starts its notes' ids anew; the field of the
// first note there must not hold the other vault's text as its undo history,
// nor keep the focus: Strg+Z there changes nothing, and nothing is saved.
TEST(NoteSwitch, AnotherVaultsNoteIsNeverUndoneIntoTheNewOne) {
    AppFixture f;
    f.write_note("Notizen/a.md", "# Alpha\nText");
    App& app = f.start();
    app.fullscreen = true;
    f.frame();
    f.ui.click(app, kColumnX, kFirstRowY);
    f.ui.tap(ImGuiKey_End, ImGuiMod_Ctrl);
    f.ui.type(U" eins");
    f.ui.frames_until_idle(app);
    ASSERT_EQ(app.vault->notes.at(0).body, "# Alpha\nText eins");

    const auto other = f.dir.path() / "zweiter";
    const std::string beta = "# Beta\nAnders";
    qv::create_directories(other / "Notizen");
    ASSERT_TRUE(write_file_safe(other / "Notizen" / "b.md", beta));
    app.open_vault(other);
    ASSERT_TRUE(app.editor.open_note_path);
    f.frame();
    f.ui.tap(ImGuiKey_Z, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    f.after(1.5f);
    EXPECT_EQ(app.vault->notes.at(0).body, beta);
    EXPECT_EQ(*read_file(other / "Notizen" / "b.md"), beta);
    EXPECT_EQ(*read_file(f.vault_root() / "Notizen" / "Alpha.md"), "# Alpha\nText eins");  // saved and renamed when left
}

// Scrolled down in one note (the wheel) and sideways in a code block (the
// caret sent to the end of a long line), the next note opened shows its start.
TEST(NoteSwitch, TheNextNoteStartsAtTheTopAndItsCodeAtTheLeft) {
    AppFixture f;
    const std::string code = "```\n" + std::string(400, 'x') + "\n```\n";
    const auto a = f.write_note("Notizen/a.md", code + long_note("Alpha"));
    const auto b = f.write_note("Notizen/b.md", code + long_note("Beta"));
    App& app = f.start();
    app.fullscreen = true;
    app.actions.push_back(action::OpenNote{a});
    f.frames(3);
    std::vector<ImGuiWindow*> codes = code_areas();
    ASSERT_EQ(codes.size(), 1u);
    const ImVec2 inside = codes[0]->Rect().GetCenter();
    f.ui.click(app, inside.x, inside.y);
    f.ui.tap(ImGuiKey_End);
    f.ui.frames_until_idle(app);
    f.frames(2);
    EXPECT_GT(code_areas().at(0)->Scroll.x, 100.0f);
    f.ui.move_mouse(kColumnX + 100, 500);
    for (int i = 0; i < 20; ++i) {
        f.ui.input().scroll(0, -5);
        f.frame();
    }
    f.frames(2);
    ASSERT_NE(editor_area(), nullptr);
    EXPECT_GT(editor_area()->Scroll.y, 200.0f);

    app.actions.push_back(action::OpenNote{b});
    f.frames(2);
    ASSERT_NE(editor_area(), nullptr);
    EXPECT_EQ(editor_area()->Scroll.y, 0.0f);
    ASSERT_EQ(code_areas().size(), 1u);
    EXPECT_EQ(code_areas()[0]->Scroll.x, 0.0f);
    EXPECT_EQ(*app.editor.open_note_path, b);
}

// 200 notes opened one after the other: the text fields' entries and the
// toolkit's windows stay what one round through the notes made; a field
// outside the note (the search) keeps its state; the caret and the undo
// history of the open note keep working.
TEST(NoteSwitch, FieldsAndWindowsStayBoundedOver200OpenedNotes) {
    ScopedEnv props("QUORVEL_SHOW_PROPERTIES", "1");
    AppFixture f;
    const std::size_t kinds = 20;
    for (std::size_t i = 0; i < kinds; ++i) {
        const std::string n = std::to_string(i);
        (void)(f.write_note("Notizen/n" + n + ".md",
                                     "---\ntags: [a, b" + n + "]\nautor: X\n---\n# Notiz " + n + "\n\nAbsatz eins.\n\n"
                                     "| a | b |\n|-|-|\n| 1 | " + n + " |\n\nMitte\n\n```\ncode " + n +
                                     "\n```\n\nEnde " + n + "\n"));
    }
    App& app = f.start();
    f.frames(2);
    const ImGuiID search = text_field_id("search_field", 0, 0);
    set_text_field_cursor(search, CursorRange::collapsed(0));
    // By title: a note left is renamed after it.
    const auto path_of = [&](std::size_t k) {
        const std::string title = "Notiz " + std::to_string(k % kinds);
        for (const Note& n : app.vault->notes)
            if (n.title() == title) return n.path;
        ADD_FAILURE() << "no note " << title;
        return std::filesystem::path();
    };
    const auto open = [&](std::size_t k) {
        app.actions.push_back(action::OpenNote{path_of(k)});
        f.frames(3);
    };
    std::size_t most_fields = 0;
    for (std::size_t k = 0; k < kinds; ++k) {
        open(k);
        most_fields = std::max(most_fields, text_field_count());
    }
    const int windows = GImGui->Windows.Size;
    ASSERT_GE(most_fields, 8u);  // the blocks, the cells, the code and the properties
    for (std::size_t k = kinds; k < 200; ++k) {
        open(k);
        ASSERT_LE(text_field_count(), most_fields) << "after " << k + 1 << " notes";
    }
    EXPECT_EQ(GImGui->Windows.Size, windows);
    EXPECT_TRUE(find_text_field_state(search));

    // The note now open still edits and undoes as before (the caret placed
    // as a click below the blocks places it).
    ASSERT_EQ(*app.editor.open_note_path, path_of(199));
    const std::size_t last = app.editor.blocks.size() - 1;
    app.editor.focus_request = std::make_pair(last, std::size_t{0});
    f.frame();
    const auto last_text = [&] { return std::get<EditorBlock::Text>(app.editor.blocks.at(last).kind).text; };
    const std::string before = last_text();
    f.ui.type(U"!");
    f.ui.frames_until_idle(app);
    EXPECT_EQ(last_text(), "!" + before);
    EXPECT_TRUE(app.vault->notes[*app.note_index(*app.editor.open_note_path)].dirty);
    f.ui.tap(ImGuiKey_Z, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(last_text(), before);
}
