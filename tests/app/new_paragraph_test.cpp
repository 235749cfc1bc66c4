// The paragraph a press opens in a gap between two blocks that are not text:
// the format toolbar, its menus, the shortcuts and Strg+V act on it while it
// has the focus, as on any other text block, and it is written into the note
// only with what they or the typing put into it.
#include <functional>
#include <regex>

#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_fixture.hpp"
#include "app/fake_platform.hpp"
#include "app/pointer_probe.hpp"
#include "editor/block_editor.hpp"
#include "editor/block_views.hpp"
#include "editor/text_field.hpp"

using namespace qv;
namespace fs = std::filesystem;

namespace {

constexpr float kColumnLeft = 0.5f * (1440 - 760);
// Code, then a picture that is missing (its notice spans the column), then text.
constexpr const char* kCode = "```js\nx\n```\n";
constexpr const char* kRest = "\n![Bild](fehlt.png)\nEnde";

struct GapFixture : AppFixture {
    FakePlatform fake;

    // Field states outlive the GUI context: start from none.
    GapFixture() {
        reset_text_fields();
        ImGui::SetClipboardText("");
        write_note("Notizen/a.md", std::string(kCode) + (kRest + 1));
        start();
        app->platform = fake.services();
        app->fullscreen = true;                          // the editor column alone, centred
        app->vault->settings.frontmatter_mode = "hidden";
        frames(2);
    }
    const std::string& body() const { return app->vault->notes.at(0).body; }
    ImGuiID paragraph() const { return new_paragraph_id(app->editor.editor_generation, 1); }

    // A press into the gap between the code and the picture: the new paragraph
    // opens there with the caret.
    void open_paragraph(bool held) {
        const ImGuiID picture = image_block_id(app->editor.editor_generation, 1);
        float top = 0;
        for (float y = 40; y < 800 && !top; y += 2) {
            ui.move_mouse(kColumnLeft + 12, y);
            frame();
            if (GImGui->HoveredId == picture) top = y;
        }
        ASSERT_GT(top, 0.0f);
        click_at(*this, ImVec2(kColumnLeft + 12, top - 6), held);
        ASSERT_EQ(app->editor.new_paragraph, 1u);
        ASSERT_EQ(focused_text_field(), paragraph());
    }

    // Entry `index` of the drop-down menu under the toolbar button `hover`.
    void menu_entry(std::string_view hover, int index, int entries, bool held) {
        const auto button = toolbar_button(*this, hover);
        ASSERT_TRUE(button);
        click_at(*this, *button, held);
        ASSERT_EQ(GImGui->OpenPopupStack.Size, 1);
        const ImGuiWindow* popup = GImGui->OpenPopupStack[0].Window;
        const float row = (popup->Rect().GetHeight() - 2 * popup->WindowPadding.y) / static_cast<float>(entries);
        click_at(*this, ImVec2(popup->Pos.x + 30, popup->Pos.y + popup->WindowPadding.y + (index + 0.5f) * row),
                 held);
    }
    void button(std::string_view hover, bool held) {
        const auto at = toolbar_button(*this, hover);
        ASSERT_TRUE(at);
        click_at(*this, *at, held);
    }
};

std::string with_paragraph(const std::string& text) { return kCode + text + kRest; }

}  // namespace

TEST(NewParagraph, FormatButtonsAndShortcutsActOnIt) {
    struct Case {
        const char* what;
        std::function<void(GapFixture&, bool held)> press;
        const char* marks;  // what the paragraph holds before the typing; null: nothing written yet
        std::u32string typed;
        const char* paragraph;  // and after it
    };
    const Case cases[] = {
        {"B", [](GapFixture& f, bool held) { f.button("Fett (Strg+B)", held); }, "****", U"fett", "**fett**"},
        {"I", [](GapFixture& f, bool held) { f.button("Kursiv (Strg+I)", held); }, "**", U"schräg", "*schräg*"},
        {"the task button", [](GapFixture& f, bool held) { f.button("Aufgabe", held); }, "- [ ] ", U"Punkt",
         "- [ ] Punkt"},
        {"Überschrift 2", [](GapFixture& f, bool held) { f.menu_entry("Überschrift", 1, 4, held); }, "## ",
         U"Titel", "## Titel"},
        {"• Aufzählung", [](GapFixture& f, bool held) { f.menu_entry("Liste", 0, 5, held); }, "- ", U"eins",
         "- eins"},
        {"Strg+B", [](GapFixture& f, bool) { f.ui.tap(ImGuiKey_B, ImGuiMod_Ctrl); }, "****", U"fett", "**fett**"},
        {"Normaler Text", [](GapFixture& f, bool held) { f.menu_entry("Überschrift", 3, 4, held); }, nullptr,
         U"Text", "Text"},
    };
    for (const Case& c : cases) {
        for (bool held : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (held ? ", held clicks" : ", instant clicks"));
            GapFixture f;
            f.open_paragraph(held);
            c.press(f, held);
            f.ui.frames_until_idle(*f.app);
            if (c.marks) {
                EXPECT_EQ(f.body(), with_paragraph(c.marks));
            } else {
                EXPECT_EQ(f.body(), std::string(kCode) + (kRest + 1));
                EXPECT_FALSE(f.app->vault->notes.at(0).dirty);
            }
            f.ui.type(c.typed);
            f.ui.frames_until_idle(*f.app);
            EXPECT_EQ(f.body(), with_paragraph(c.paragraph));
            EXPECT_FALSE(f.app->editor.new_paragraph);
        }
    }
}

TEST(NewParagraph, AClickIntoTextAfterwardsMakesThatTheFormatTarget) {
    GapFixture f;
    f.open_paragraph(true);
    // Into "Ende", at its end: the paragraph goes and the text is the target again.
    const ImGuiID ende = text_block_id(f.app->editor.editor_generation, 2);
    float y = 0;
    for (float at = 40; at < 800 && !y; at += 2) {
        f.ui.move_mouse(kColumnLeft + 200, at);
        f.frame();
        if (GImGui->HoveredId == ende) y = at + 4;
    }
    ASSERT_GT(y, 0.0f);
    click_at(f, ImVec2(kColumnLeft + 200, y), false);
    EXPECT_FALSE(f.app->editor.new_paragraph);
    f.button("Fett (Strg+B)", false);
    f.ui.frames_until_idle(*f.app);
    EXPECT_EQ(f.body(), std::string(kCode) + "![Bild](fehlt.png)\nEnde****");
}

TEST(NewParagraph, StrgVPutsTheClipboardImageWhereItIs) {
    struct Case {
        const char* what;
        std::function<void(GapFixture&, bool held)> paste;
    };
    const Case cases[] = {
        {"Strg+V", [](GapFixture& f, bool) { f.ui.tap(ImGuiKey_V, ImGuiMod_Ctrl); }},
        {"Aus Zwischenablage", [](GapFixture& f, bool held) { f.menu_entry("Bild einfügen", 1, 2, held); }},
    };
    for (const Case& c : cases) {
        for (bool held : {true, false}) {
            for (bool typed : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + (held ? ", held clicks" : ", instant clicks") +
                             (typed ? ", typed into afterwards" : ", left empty"));
                GapFixture f;
                f.open_paragraph(held);
                f.fake.clipboard = RgbaImage{3, 2, std::vector<std::uint8_t>(3 * 2 * 4, 200)};
                c.paste(f, held);
                f.ui.frames_until_idle(*f.app);

                // Named, stored and linked as from any other paragraph.
                std::vector<fs::path> files;
                std::error_code ec;
                for (const auto& e : fs::directory_iterator(f.vault_root() / "Bilder", ec)) files.push_back(e.path());
                ASSERT_EQ(files.size(), 1u);
                const std::string name = files[0].filename().string();
                EXPECT_TRUE(std::regex_match(name, std::regex(R"(Bild \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.png)"))) << name;
                const std::string stem = name.substr(0, name.size() - 4);
                const std::string line = "![" + stem + "](../Bilder/" + std::regex_replace(name, std::regex(" "), "%20") + ")";
                EXPECT_EQ(f.body(), kCode + line + kRest);
                EXPECT_TRUE(f.app->vault->notes.at(0).dirty);
                EXPECT_EQ(f.app->status ? f.app->status->first : "", "Bild aus der Zwischenablage in „Bilder“ gespeichert");

                // The caret stayed on the paragraph's line, above the picture.
                EXPECT_EQ(focused_text_field(), f.paragraph());
                if (typed) {
                    f.ui.type(U"Darüber");
                    f.ui.frames_until_idle(*f.app);
                    EXPECT_EQ(f.body(), kCode + std::string("Darüber\n") + line + kRest);
                } else {
                    f.ui.tap(ImGuiKey_Escape);
                    f.ui.frames_until_idle(*f.app);
                    EXPECT_FALSE(f.app->editor.new_paragraph);
                    EXPECT_EQ(f.body(), kCode + line + kRest);  // no empty line written
                }
            }
        }
    }
}
