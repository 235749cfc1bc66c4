// Images put into the open note from the clipboard, the file dialog and drops:
// the file lands in the image folder, the line below the cursor's line.
#include <gtest/gtest.h>

#include <imgui.h>

#include <regex>

#include "app/app_fixture.hpp"
#include "app/fake_platform.hpp"
#include "editor/block_editor.hpp"
#include "editor/text_field.hpp"

using namespace qv;
namespace fs = std::filesystem;

namespace {

// Gives w * h opaque red pixels, so 3 x 2 makes 24 bytes. The colour carries no meaning; the tests
// look at where the image goes.
RgbaImage red_pixels(std::uint32_t w, std::uint32_t h) {
    RgbaImage img;
    img.width = w;
    img.height = h;
    for (std::uint32_t i = 0; i < w * h; ++i) img.pixels.insert(img.pixels.end(), {255, 0, 0, 255});
    return img;
}

// A vault with one note and a fake platform, whose clipboard image and dialog answers a test sets
// before it sends input. The clipboard's text is separate and goes through ImGui.
struct ImageFixture : AppFixture {
    FakePlatform fake;

    // Field states outlive the GUI context: start from none.
    ImageFixture() {
        reset_text_fields();
        // Text on the clipboard keeps an implicit paste from taking the image, so a test that
        // wants text there has to set it itself.
        ImGui::SetClipboardText("");
    }

    // The note is written before the app starts, and the fake services replace the app's own
    // before the first frames run. Call this before put_cursor(), which needs the running editor.
    App& open(const std::string& body) {
        write_note("Notizen/a.md", body);
        App& a = start();
        a.platform = fake.services();
        frames(2);
        return a;
    }
    const std::string& body() { return app->vault->notes.at(0).body; }
    // As if the block's field had the focus with the caret at `index`.
    void put_cursor(std::size_t block, std::size_t index) {
        // Both parts are needed: the editor's focused block and the caret stored for that block's
        // field. The field's id contains the editor generation, so a cursor set for an earlier
        // generation is not found under the new id.
        app->editor.focused_block = block;
        set_text_field_cursor(text_block_id(app->editor.editor_generation, block), CursorRange::collapsed(index));
    }
    std::string toast() { return app->status ? app->status->first : std::string(); }
    std::vector<fs::path> image_files() {
        std::vector<fs::path> out;
        std::error_code ec;
        // With the error code a missing folder yields an empty list instead of an exception, so
        // "nothing stored" can be checked even when the folder was never created.
        for (const auto& e : fs::directory_iterator(vault_root() / "Bilder", ec)) out.push_back(e.path());
        return out;
    }
    fs::path outside_file(const std::string& name, const std::string& bytes = "not really a picture") {
        // The file lies outside the vault folder, so an import has to copy it. The default bytes
        // are no picture: importing goes by the file and does not need decodable content.
        const fs::path p = dir.path() / "outside" / name;
        qv::create_directories(p.parent_path());
        write_file_safe(p, bytes);
        return p;
    }
};

}  // namespace

TEST(ImageInsert, StrgVStoresTheClipboardImageAndInsertsItsLineBelowTheCursorLine) {
    ImageFixture f;
    App& app = f.open("# Notiz\nZeile eins\nZeile zwei");
    f.fake.clipboard = red_pixels(3, 2);
    // "# Notiz" and its line break take indexes 0 to 7, so the second line starts at 8 and index
    // 11 is three characters into it.
    f.put_cursor(0, 11);  // inside "Zeile eins"
    f.ui.tap(ImGuiKey_V, ImGuiMod_Ctrl);
    f.frame();

    const auto files = f.image_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = files[0].filename().string();
    // The name holds the time of the paste, so only its shape can be checked; the link expected
    // below is built from the name found on disk.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(Bild \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.png)"))) << name;
    auto bytes = read_file(files[0]);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->substr(0, 4), "\x89PNG");

    std::string encoded = name;
    // Spaces are the only characters of such a name that need encoding. The loop ends because the
    // replacement contains no space itself.
    for (std::size_t at; (at = encoded.find(' ')) != std::string::npos;) encoded.replace(at, 1, "%20");
    const std::string line = "![" + name.substr(0, name.size() - 4) + "](../Bilder/" + encoded + ")";
    EXPECT_EQ(f.body(), "# Notiz\nZeile eins\n" + line + "\nZeile zwei");
    // The line is in the note in memory, which now waits to be saved.
    EXPECT_TRUE(app.vault->notes.at(0).dirty);
    EXPECT_EQ(f.toast(), "Bild aus der Zwischenablage in „Bilder“ gespeichert");
}

TEST(ImageInsert, AnImplicitPasteLeavesTextToTheFieldAndIsSilentWithoutAnImage) {
    ImageFixture f;
    App& app = f.open("Text");
    f.fake.clipboard = red_pixels(1, 1);
    ImGui::SetClipboardText("getippt");
    app.paste_clipboard_image(false);
    // Not even a read is allowed: the text alone decides that an implicit paste has nothing to do
    // here.
    EXPECT_EQ(f.fake.clipboard_reads, 0);
    EXPECT_TRUE(f.image_files().empty());
    EXPECT_EQ(f.body(), "Text");

    // The menu entry asks for the image even with text on the clipboard.
    app.actions.push_back(action::InsertImageFromClipboard{});
    app.process_actions();
    EXPECT_EQ(f.image_files().size(), 1u);
    EXPECT_NE(f.body().find("\n![Bild "), std::string::npos);

    // No image: only the explicit paste says so.
    ImGui::SetClipboardText("");
    f.fake.clipboard.reset();
    // The paste before this one left its own message, which would hide whether the next call stays
    // silent.
    app.status.reset();
    app.paste_clipboard_image(false);
    EXPECT_FALSE(app.status);
    app.paste_clipboard_image(true);
    EXPECT_EQ(f.toast(), "Kein Bild in der Zwischenablage");
}

TEST(ImageInsert, PickedFilesAreCopiedAndEachLineGoesDirectlyBelowTheCursorLine) {
    ImageFixture f;
    App& app = f.open("eins\nzwei");
    const fs::path a = f.outside_file("erstes.png"), b = f.outside_file("mein bild (2).jpg");
    f.fake.files_answers.push_back({a, b});
    // The caret stays in "eins" for both files, and each line goes directly below that one. The
    // first file gives eins, erstes, zwei; the second then pushes in above erstes, so the picked
    // order comes out reversed.
    f.put_cursor(0, 2);
    app.actions.push_back(action::InsertImageFromFile{});
    app.process_actions();

    ASSERT_EQ(f.fake.dialogs.size(), 1u);
    EXPECT_EQ(f.fake.dialogs[0].kind, "files");
    EXPECT_EQ(f.fake.dialogs[0].title, "Bild einfügen");
    EXPECT_EQ(f.fake.dialogs[0].filter.name, "Bilder");
    EXPECT_EQ(f.fake.dialogs[0].filter.extensions,
              (std::vector<std::string>{"png", "jpg", "jpeg", "gif", "webp", "bmp"}));
    EXPECT_TRUE(fs::exists(f.vault_root() / "Bilder" / "erstes.png"));
    EXPECT_TRUE(fs::exists(f.vault_root() / "Bilder" / "mein bild (2).jpg"));
    // Brackets in the file name stay as they are in the label but are encoded in the target, where
    // a plain ")" could end the link early.
    EXPECT_EQ(f.body(), "eins\n![mein bild (2)](../Bilder/mein%20bild%20%282%29.jpg)\n![erstes](../Bilder/erstes.png)\nzwei");
    EXPECT_EQ(f.toast(), "Bild in „Bilder“ gespeichert");

    // Cancelling the dialog changes nothing.
    const std::string before = f.body();
    // No further answer was queued, so this dialog comes back without files.
    app.actions.push_back(action::InsertImageFromFile{});
    app.process_actions();
    EXPECT_EQ(f.fake.dialogs.size(), 2u);
    EXPECT_EQ(f.body(), before);
}

TEST(ImageInsert, ADroppedImageIsImportedAndAppendedWithoutAStoredCursor) {
    ImageFixture f;
    App& app = f.open("Text\nnoch mehr");
    // The import writes the extension in lower case, so Bild.PNG arrives as Bild.png and the link
    // uses the new name. With no caret stored for the block, the line goes to the end of the text.
    f.ui.drops.push_back(f.outside_file("Bild.PNG").string());
    f.frame();
    EXPECT_TRUE(fs::exists(f.vault_root() / "Bilder" / "Bild.png"));
    EXPECT_EQ(f.body(), "Text\nnoch mehr\n![Bild](../Bilder/Bild.png)");
    EXPECT_TRUE(app.vault->notes.at(0).dirty);
    EXPECT_EQ(f.toast(), "Bild in „Bilder“ gespeichert");
}

TEST(ImageInsert, WithoutAnOpenNoteNothingIsStored) {
    ImageFixture f;
    App& app = f.open("Text");
    app.editor.open_note_path.reset();
    f.fake.clipboard = red_pixels(1, 1);

    // Even an explicit paste stops before reading the clipboard when there is no note to put the
    // image into. A drop, further down, does answer with a message.
    app.paste_clipboard_image(true);
    EXPECT_EQ(f.fake.clipboard_reads, 0);
    EXPECT_FALSE(app.status);

    app.actions.push_back(action::InsertImageFromFile{});
    app.process_actions();
    EXPECT_TRUE(f.fake.dialogs.empty());

    f.ui.drops.push_back(f.outside_file("Bild.PNG").string());
    f.frame();
    EXPECT_EQ(f.toast(), "Bitte zuerst eine Notiz öffnen");
    EXPECT_FALSE(fs::exists(f.vault_root() / "Bilder"));
    EXPECT_EQ(f.body(), "Text");
}

TEST(ImageInsert, AFailedSaveOrImportShowsItsToastAndLeavesTheNoteAlone) {
    ImageFixture f;
    App& app = f.open("Text");
    // A plain file now holds the folder's name, so the folder cannot be created and both the save
    // and the import fail.
    f.write_note("Bilder", "a file where the image folder should be");
    f.fake.clipboard = red_pixels(2, 2);

    app.paste_clipboard_image(true);
    // rfind with position 0 tests for a prefix. The text after it is the reason and may differ
    // between systems, so the next check only asks that there is one.
    EXPECT_EQ(f.toast().rfind("Bild konnte nicht gespeichert werden: ", 0), 0u) << f.toast();
    EXPECT_GT(f.toast().size(), std::string("Bild konnte nicht gespeichert werden: ").size());
    EXPECT_EQ(f.body(), "Text");
    EXPECT_FALSE(app.vault->notes.at(0).dirty);

    app.insert_image_file(f.outside_file("x.png"));
    EXPECT_EQ(f.toast().rfind("Bild konnte nicht eingefügt werden: ", 0), 0u) << f.toast();
    app.insert_image_file(f.dir.path() / "fehlt.png");
    EXPECT_EQ(f.toast().rfind("Bild konnte nicht eingefügt werden: ", 0), 0u) << f.toast();
    EXPECT_EQ(f.body(), "Text");
    EXPECT_FALSE(app.vault->notes.at(0).dirty);
    // The note is also unchanged on disk, not only in memory.
    EXPECT_EQ(read_file(f.vault_root() / "Notizen" / "a.md").value(), "Text");
}

TEST(ImageInsert, LinkTextIsRelativeToTheNoteFolderAndPercentEncoded) {
    ImageFixture f;
    App& app = f.open("Text");
    const fs::path root = f.vault_root();
    struct Case {
        fs::path note, image;
        std::string line;
    };
    // The cases are a sibling folder, a folder below the note's, and the note's own folder, which
    // needs no path at all. A percent sign in a name becomes %25, or it would be read as the start
    // of an escape.
    const Case cases[] = {
        {root / "Notizen" / "a.md", root / "Bilder" / "Bild 2025-01-31 10-20-30.png",
         "![Bild 2025-01-31 10-20-30](../Bilder/Bild%202025-01-31%2010-20-30.png)"},
        {root / "a.md", root / "Bilder" / "50% (neu).png", "![50% (neu)](Bilder/50%25%20%28neu%29.png)"},
        {root / "A" / "B" / "a.md", root / "A" / "B" / "x.gif", "![x](x.gif)"},
    };
    for (const Case& c : cases) {
        // The files named here are never written: the link is worked out from the two paths alone.
        app.editor.open_note_path = c.note;
        EXPECT_EQ(app.image_link_text(c.image).value_or("<none>"), c.line) << c.note;
    }
    // A relative note path gives no link for an image with an absolute one.
    app.editor.open_note_path = fs::path("a.md");
    EXPECT_FALSE(app.image_link_text(root / "Bilder" / "x.png"));
}

TEST(ImageInsert, ANoteWithoutTextBlockGetsOneHoldingTheLine) {
    ImageFixture f;
    App& app = f.open("Text");
    // Replacing the blocks leaves the note without a text field. The body is put together from the
    // blocks on insertion, which is why "Text" is missing from the result.
    app.editor.blocks = {EditorBlock{EditorBlock::Image{"![a](a.png)", "a", "a.png"}}};
    app.editor.focused_block.reset();
    app.insert_at_cursor("![b](b.png)");
    EXPECT_EQ(f.body(), "![a](a.png)\n![b](b.png)");
}

TEST(ImageInsert, StrgVInAFocusedFieldWithTextAndImageOnTheClipboardPastesOnlyTheText) {
    ImageFixture f;
    f.write_note("Notizen/a.md", "Text");
    App& app = f.start();
    app.platform = f.fake.services();
    app.fullscreen = true;                          // the editor column alone, centred
    app.vault->settings.frontmatter_mode = "hidden";  // the first text row at the top
    f.frames(2);
    // The column is 760 wide and centred in 1440, so its left edge is at 340 and the click lands 4
    // pixels inside it, at 344.
    f.ui.click(app, 0.5f * (1440 - 760) + 4, 76);  // below the header row
    // The caret has to be at the end of the text for the pasted word to follow "Text".
    f.ui.tap(ImGuiKey_End, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);

    f.fake.clipboard = red_pixels(2, 2);
    ImGui::SetClipboardText(" dazu");
    f.ui.tap(ImGuiKey_V, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.body(), "Text dazu");
    EXPECT_EQ(f.fake.clipboard_reads, 0);
    EXPECT_TRUE(f.image_files().empty());
}

TEST(ImageInsert, StrgVWithAnImageGoesIntoTheNoteOnlyFromItsEditorOrFromNoField) {
    ImageFixture f;
    f.write_note("Notizen/a.md", "Text");
    App& app = f.start();
    app.platform = f.fake.services();
    app.fullscreen = true;
    app.vault->settings.frontmatter_mode = "hidden";
    f.frames(2);
    f.fake.clipboard = red_pixels(2, 2);
    const ImGuiID search = text_field_id("search_field", 0, 0);

    // The search field has the focus: the image stays on the clipboard, the
    // note as it was, the focus where it was.
    app.fullscreen = false;
    // The shortcut opens the search and moves the focus there. The check that follows must hold,
    // or the paste would be tested without a foreign field in focus.
    f.ui.tap(ImGuiKey_F, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    ASSERT_EQ(focused_text_field(), search);
    f.ui.tap(ImGuiKey_V, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    EXPECT_TRUE(f.image_files().empty());
    EXPECT_EQ(f.body(), "Text");
    EXPECT_EQ(focused_text_field(), search);

    // From the note's text block it goes in below the caret's line.
    app.search_visible = false;
    app.fullscreen = true;
    f.frames(2);
    f.ui.click(app, 0.5f * (1440 - 760) + 4, 76);
    f.ui.frames_until_idle(app);
    // A real click gave the block its focus here, unlike put_cursor(), which only sets the stored
    // state.
    ASSERT_EQ(focused_text_field(), text_block_id(app.editor.editor_generation, 0));
    f.ui.tap(ImGuiKey_V, ImGuiMod_Ctrl);
    f.ui.frames_until_idle(app);
    EXPECT_EQ(f.image_files().size(), 1u);
    EXPECT_EQ(f.body().rfind("Text\n![Bild ", 0), 0u) << f.body();
}
