// Code blocks and Mermaid diagrams inside the application, headless.
#include <gtest/gtest.h>

#include <imgui.h>

#include "app/app_fixture.hpp"
#include "app/fake_textures.hpp"
#include "editor/code_block_view.hpp"
#include "editor/text_field.hpp"

using namespace qv;

namespace {

std::size_t code_index(const App& app) {
    for (std::size_t i = 0; i < app.editor.blocks.size(); ++i)
        if (std::holds_alternative<EditorBlock::Code>(app.editor.blocks[i].kind)) return i;
    ADD_FAILURE() << "no code block";
    return 0;
}

const EditorBlock::Code& code_at(const App& app, std::size_t i) {
    return std::get<EditorBlock::Code>(app.editor.blocks.at(i).kind);
}

// Puts the caret at `caret` in a field and types there (optionally after Enter).
void type_into(AppFixture& f, ImGuiID id, std::size_t caret, const std::u32string& text, bool enter = false) {
    set_text_field_cursor(id, CursorRange::collapsed(caret));
    request_text_field_focus(id);
    f.frame();
    if (enter) f.ui.tap(ImGuiKey_Enter);
    f.ui.type(text);
    f.ui.frames_until_idle(*f.app);
}

struct MermaidFixture : AppFixture {
    FakeTextureLog log;
    ~MermaidFixture() { app.reset(); }  // the App's textures go before the log
    App& start_clean(const std::string& note) {
        write_note("a.md", note);
        App& a = start();
        a.fullscreen = true;
        a.textures.install(fake_texture_device(log));
        a.vault->settings.hide_markdown = true;
        return a;
    }
};

}  // namespace

TEST(CodeBlockApp, TypingIntoTheCodeAndTheLanguageRewritesTheNote) {
    AppFixture f;
    f.write_note("a.md", "Text\n\n```py\nx = 1\n```\n");
    App& app = f.start();
    app.fullscreen = true;
    f.frame();
    const std::size_t i = code_index(app);
    const auto gen = app.editor.editor_generation;

    type_into(f, code_text_field_id(gen, i), 5, U"2");
    EXPECT_EQ(code_at(app, i).body, "x = 12");
    EXPECT_EQ(app.vault->notes.at(0).body, "Text\n\n```py\nx = 12\n```\n");
    EXPECT_TRUE(app.vault->notes.at(0).dirty);

    // The opener follows the language field at once.
    const ImGuiID lang = code_language_field_id(app.editor.editor_generation, i);
    type_into(f, lang, 2, U"thon");
    EXPECT_EQ(code_at(app, i).opener, "```python");
    EXPECT_EQ(app.vault->notes.at(0).body, "Text\n\n```python\nx = 12\n```\n");

    // Cleared, the fence stays bare and the body untouched.
    set_text_field_cursor(lang, CursorRange::collapsed(6));
    request_text_field_focus(lang);
    f.frame();
    for (int k = 0; k < 6; ++k) f.ui.tap(ImGuiKey_Backspace);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(code_at(app, i).opener, "```");
    EXPECT_EQ(app.vault->notes.at(0).body, "Text\n\n```\nx = 12\n```\n");
}

TEST(CodeBlockApp, CleanViewRendersADiagramOnceAndEditModeShowsItsSource) {
    MermaidFixture f;
    App& app = f.start_clean("Text\n\n```mermaid\ngraph TD\nA-->B\n```\n");
    f.frames(2);
    ASSERT_EQ(f.log.created.size(), 1u);
    EXPECT_EQ(app.mermaid_textures.size(), 1u);
    ASSERT_TRUE(app.mermaid_textures.begin()->second.texture);
    f.frames(3);
    EXPECT_EQ(f.log.created.size(), 1u);  // cached: not rendered again
    EXPECT_FALSE(app.vault->notes.at(0).dirty);

    // Edit mode: the code is shown and editable, and typing renders nothing.
    const std::size_t i = code_index(app);
    app.editor.mermaid_edit = i;
    f.frame();
    type_into(f, code_text_field_id(app.editor.editor_generation, i), 14, U"B-->C", true);
    EXPECT_EQ(code_at(app, i).body, "graph TD\nA-->B\nB-->C");
    EXPECT_EQ(f.log.created.size(), 1u);

    // Leaving edit mode renders the new source once; the old texture stays cached.
    app.editor.mermaid_edit.reset();
    f.frames(3);
    EXPECT_EQ(f.log.created.size(), 2u);
    EXPECT_EQ(app.mermaid_textures.size(), 2u);
    EXPECT_TRUE(f.log.destroyed.empty());
}

TEST(CodeBlockApp, ABrokenDiagramKeepsItsErrorAndItsEditableCode) {
    MermaidFixture f;
    App& app = f.start_clean("```mermaid\ngantt\n  a : after b, 3d\n```\n");
    f.frames(2);
    EXPECT_TRUE(f.log.created.empty());
    ASSERT_EQ(app.mermaid_textures.size(), 1u);
    const App::MermaidTexture& failed = app.mermaid_textures.begin()->second;
    ASSERT_FALSE(failed.texture);
    EXPECT_NE(failed.error.find("unbekannte Aufgabe „b“"), std::string::npos) << failed.error;

    // The code is shown below the error; once it renders, the picture replaces both.
    const std::size_t i = code_index(app);
    type_into(f, code_text_field_id(app.editor.editor_generation, i), 23, U"  b : b, 2024-01-01, 1d", true);
    EXPECT_EQ(code_at(app, i).body, "gantt\n  a : after b, 3d\n  b : b, 2024-01-01, 1d");
    f.frames(2);
    EXPECT_EQ(f.log.created.size(), 1u);
}

// Bounded by entries and by bytes: the least recently shown diagrams go
// first, never one shown in the frame at hand, and their textures only after
// that frame was drawn.
TEST(CodeBlockApp, TheDiagramCacheDropsTheLeastRecentlyShownFirst) {
    MermaidFixture f;
    App& app = f.start_clean("```mermaid\ngraph TD\nA-->B\n```\n");
    // 65 diagrams shown in the frames before, key 0 the longest ago.
    app.frame_number = 1000;
    std::vector<ImTextureID> old;
    for (std::uint64_t k = 0; k < 65; ++k) {
        const Texture t = *app.textures.create(RgbaImage{1, 1, {0, 0, 0, 255}});
        old.push_back(t.id);
        app.mermaid_textures.emplace(k, App::MermaidTexture{t, 1, 1, 1, {}, 900 + k});
    }
    const std::size_t before = f.log.created.size();
    f.frame();
    EXPECT_EQ(app.mermaid_textures.size(), 65u);
    EXPECT_EQ(f.log.created.size(), before + 1);
    EXPECT_EQ(app.mermaid_textures.count(0), 0u);  // the oldest went
    EXPECT_EQ(f.log.destroyed, std::vector<ImTextureID>{old[0]});  // the harness has drawn the frame
    EXPECT_EQ(app.textures.queued_count(), 0u);

    // By bytes: only what this frame shows is left.
    app.mermaid_cache_bytes = 1;
    f.frame();
    ASSERT_EQ(app.mermaid_textures.size(), 1u);
    EXPECT_TRUE(app.mermaid_textures.begin()->second.texture);
    EXPECT_EQ(f.log.created.size(), before + 1);  // and it is not rendered again
    EXPECT_EQ(f.log.alive_count(), 1u);
}

// A diagram wider than the column is drawn at the column's width: its texture
// has no more pixels than that.
TEST(CodeBlockApp, AWideDiagramIsUploadedAtTheColumnsWidth) {
    std::string chain = "graph LR\n";
    for (int k = 0; k < 12; ++k) chain += "N" + std::to_string(k) + "[Schritt " + std::to_string(k) + "] --> N" +
                                          std::to_string(k + 1) + "[Schritt " + std::to_string(k + 1) + "]\n";
    MermaidFixture f;
    App& app = f.start_clean("```mermaid\n" + chain + "```\n");
    f.frames(2);
    ASSERT_EQ(f.log.created.size(), 1u);
    const App::MermaidTexture& d = app.mermaid_textures.begin()->second;
    ASSERT_TRUE(d.texture);
    EXPECT_GT(d.svg_width, 760.0f);
    EXPECT_GT(d.rendered_width, 760u);
    EXPECT_EQ(d.texture->width, 760u);  // the widest column of 760 points at scale 1
    EXPECT_NEAR(static_cast<float>(d.texture->height), 760.0f * d.svg_height / d.svg_width, 1.0f);

    // A wider column renders it again, wider.
    app.vault->settings.editor_width = 1200;
    f.frames(2);
    ASSERT_EQ(f.log.created.size(), 2u);
    EXPECT_EQ(f.log.created[1].width, std::min(1200u, app.mermaid_textures.begin()->second.rendered_width));
}
