// Table and image blocks inside the application: cells edited in place, the
// table's toolbar, pictures through the texture cache, the notice frame, and
// image targets that lead out of the vault.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include "app/app_fixture.hpp"
#include "app/fake_textures.hpp"
#include "app/pointer_probe.hpp"
#include "editor/block_views.hpp"
#include "editor/text_field.hpp"
#include "store/image_codec.hpp"

using namespace qv;

namespace {

// Left edge of a 760-wide column centred in a width of 1440, which gives 340; the column ends at
// 1100. The pointer sweeps below start from this value, so it has to match the real layout.
constexpr float kColumnLeft = 0.5f * (1440 - 760);

// The id depends on the editor generation and the block's index, so it is computed anew for each
// use instead of being kept across edits.
ImGuiID table_id(const App& app, std::size_t index) {
    return text_field_id("tbl", app.editor.editor_generation, static_cast<std::uint64_t>(index));
}

// ImGui works out the hovered item while a frame runs, so a frame has to pass between moving the
// pointer and asking here.
bool hovering(ImGuiID id) { return ImGui::GetCurrentContext()->HoveredId == id; }

// Moves the pointer down the column's left edge until `id` is hovered; its row.
std::optional<float> find_row(AppFixture& f, ImGuiID id, float x = kColumnLeft + 12) {
    // Steps of 3 return the first hit, at most 3 points below the item's top edge. An item that
    // has not moved gives the same y again, which lets tests compare two results for equality.
    for (float y = 40; y < 800; y += 3) {
        f.ui.move_mouse(x, y);
        f.frame();
        if (hovering(id)) return y;
    }
    return std::nullopt;
}

// Sweeps along row y until `id` is hovered, then clicks it.
bool click_in_row(AppFixture& f, ImGuiID id, float y) {
    // Needs a y from find_row. When the sweep reaches the column's right end without a hit,
    // nothing is clicked and the result is false, which tests also use to show that a button is
    // absent.
    for (float x = kColumnLeft; x < kColumnLeft + 760; x += 4) {
        f.ui.move_mouse(x, y);
        f.frame();
        if (hovering(id)) {
            f.ui.click(*f.app, x, y);
            f.frames(2);
            return true;
        }
    }
    return false;
}

// Where `id` is hovered: the row of `first` (the row's first button) is found
// down the column's left edge, then `id` along that row.
std::optional<ImVec2> find_button(AppFixture& f, ImGuiID first, ImGuiID id) {
    // Only the row's first button lies under the left-edge sweep, so it serves to find y even when
    // another button is wanted.
    const auto y = find_row(f, first);
    if (!y) return std::nullopt;
    for (float x = kColumnLeft; x < kColumnLeft + 760; x += 4) {
        f.ui.move_mouse(x, *y);
        f.frame();
        if (hovering(id)) return ImVec2(x + 8, *y);  // a little inside the label
    }
    return std::nullopt;
}

void write_picture(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h) {
    // The size is widened to size_t before multiplying, so the byte count is not computed in 32
    // bits. Each channel, alpha included, is 200.
    RgbaImage img{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4, 200)};
    auto png = encode_png_rgba(img);
    // A failed ASSERT in a void helper leaves only this helper; the calling test is marked as
    // failed but keeps running.
    ASSERT_TRUE(png);
    qv::create_directories(path.parent_path());
    ASSERT_TRUE(write_file_safe(path, *png));
}

// Starts the application on a vault with one note. The note is written before the start, and
// notes.at(0) relies on it being the only one. body() returns a reference to the live text, so
// each call sees the latest edit. button() assumes that the table is block 0; tests with text
// above the table build the id themselves.
struct TableApp {
    AppFixture f;
    App* app = nullptr;
    explicit TableApp(const std::string& body) {
        f.write_note("Notizen/t.md", body);
        app = &f.start();
        app->fullscreen = true;
        f.frames(2);
    }
    const std::string& body() const { return app->vault->notes.at(0).body; }
    bool dirty() const { return app->vault->notes.at(0).dirty; }
    ImGuiID button(const char* label) const { return table_button_id(table_id(*app, 0), label); }
};

}  // namespace

TEST(TableBlock, TypingIntoCellsWritesTheTableBack) {
    TableApp t("| a | b |\n| --- | --- |\n| 1 | 2 |\n");
    ASSERT_TRUE(std::holds_alternative<EditorBlock::Table>(t.app->editor.blocks.at(0).kind));
    // Row 0 is the header, so row 1, column 0 is the body cell holding "1". The caret at 1 stands
    // behind that digit.
    const ImGuiID body_cell = text_field_sub_id(table_id(*t.app, 0), 1, 0);
    set_text_field_cursor(body_cell, CursorRange::collapsed(1));
    request_text_field_focus(body_cell);
    t.f.frame();
    t.f.ui.type(U"|x");
    t.f.ui.frames_until_idle(*t.app);
    // The typed pipe is stored as "\|", since a bare one would split the cell in two.
    EXPECT_EQ(t.body(), "| a | b |\n| --- | --- |\n| 1\\|x | 2 |\n");
    EXPECT_TRUE(t.dirty());

    // Row 0, column 1 is the header "b"; typing "eta" behind it makes "beta".
    const ImGuiID header_cell = text_field_sub_id(table_id(*t.app, 0), 0, 1);
    set_text_field_cursor(header_cell, CursorRange::collapsed(1));
    request_text_field_focus(header_cell);
    t.f.frame();
    t.f.ui.type(U"eta");
    t.f.ui.frames_until_idle(*t.app);
    EXPECT_EQ(t.body(), "| a | beta |\n| --- | --- |\n| 1\\|x | 2 |\n");
}

TEST(TableBlock, ToolbarAddsAndRemovesRowsAndColumns) {
    TableApp t("| a | b |\n| --- | --- |\n| 1 | 2 |\n");
    const auto row = find_row(t.f, t.button("+ Zeile"));
    ASSERT_TRUE(row);
    ASSERT_TRUE(click_in_row(t.f, t.button("+ Zeile"), *row));
    EXPECT_EQ(t.body(), "| a | b |\n| --- | --- |\n| 1 | 2 |\n|  |  |\n");
    EXPECT_TRUE(t.dirty());

    // The toolbar stayed where it was, above the grown table.
    const auto below = find_row(t.f, t.button("+ Zeile"));
    ASSERT_TRUE(below);
    // Exact equality works because both sweeps visit the same y values.
    EXPECT_EQ(*below, *row);
    ASSERT_TRUE(click_in_row(t.f, t.button("+ Spalte"), *below));
    // The new column gets a header named after its position, and empty cells in both body rows.
    EXPECT_EQ(t.body(), "| a | b | Spalte 3 |\n| --- | --- | --- |\n| 1 | 2 |  |\n|  |  |  |\n");

    // The label starts with the minus sign U+2212, not a hyphen, and has to be spelled the same
    // way to address this button. The last row goes, here the empty one added above.
    ASSERT_TRUE(click_in_row(t.f, t.button("\u2212 Zeile"), *below));
    EXPECT_EQ(t.body(), "| a | b | Spalte 3 |\n| --- | --- | --- |\n| 1 | 2 |  |\n");
    const auto back = find_row(t.f, t.button("+ Zeile"));
    ASSERT_TRUE(back);
    ASSERT_TRUE(click_in_row(t.f, t.button("\u2212 Spalte"), *back));
    // Two clicks take the table from three columns to one, with the second landing on the same row
    // as the first.
    ASSERT_TRUE(click_in_row(t.f, t.button("\u2212 Spalte"), *back));
    EXPECT_EQ(t.body(), "| a |\n| --- |\n| 1 |\n");
    // One column left: no "− Spalte"; the table stays a table.
    EXPECT_FALSE(click_in_row(t.f, t.button("\u2212 Spalte"), *back));
    ASSERT_TRUE(click_in_row(t.f, t.button("\u2212 Zeile"), *back));
    // Without body rows the header and separator lines remain, and the block must still be parsed
    // as a table.
    EXPECT_EQ(t.body(), "| a |\n| --- |\n");
    ASSERT_TRUE(std::holds_alternative<EditorBlock::Table>(t.app->editor.blocks.at(0).kind));
}

TEST(TableBlock, RowButtonsStayUnderThePointerAndTakeEveryClick) {
    TableApp t("| a | b |\n| --- | --- |\n| 1 | 2 |\nDarunter steht Text.");
    // Each table row ends in one newline and the closing text has none, so the count changes by
    // exactly one per row: 3 at the start, 7 after four additions.
    const auto count_rows = [&] { return std::count(t.body().begin(), t.body().end(), '\n'); };
    // The point is looked up once and then reused for all four clicks, so a button that shifted as
    // the table grew would be missed.
    const auto add = find_button(t.f, t.button("+ Zeile"), t.button("+ Zeile"));
    ASSERT_TRUE(add);
    for (bool held : {true, false, true, false}) {
        const auto before = count_rows();
        click_at(t.f, *add, held);
        EXPECT_EQ(count_rows(), before + 1) << (held ? "held" : "instant");
        // The caret went into the new row's first cell.
        const std::size_t row = std::get<EditorBlock::Table>(t.app->editor.blocks.at(0).kind).table.rows.size();
        // The header takes row 0, so the number of body rows is also the index of the last one.
        // After the first addition there are two body rows and the caret sits in row 2.
        EXPECT_EQ(focused_text_field(), text_field_sub_id(table_id(*t.app, 0), row, 0));
    }
    const auto remove = find_button(t.f, t.button("+ Zeile"), t.button("\u2212 Zeile"));
    ASSERT_TRUE(remove);
    for (bool held : {false, true, false, true}) {
        const auto before = count_rows();
        click_at(t.f, *remove, held);
        EXPECT_EQ(count_rows(), before - 1) << (held ? "held" : "instant");
        // Removing a row must leave no text field focused; 0 stands for none.
        EXPECT_EQ(focused_text_field(), 0u);
    }
    EXPECT_EQ(t.body(), "| a | b |\n| --- | --- |\n| 1 | 2 |\nDarunter steht Text.");
}

TEST(TableBlock, AfterAddingARowTheTypingFillsItsFirstCell) {
    for (bool held : {true, false}) {
        SCOPED_TRACE(held ? "held click" : "instant click");
        TableApp t("Davor\n| a | b |\n| --- | --- |\n| 1 | 2 |\nDarunter steht Text.");
        // "Davor" is block 0, which puts the table at index 1.
        ASSERT_TRUE(std::holds_alternative<EditorBlock::Table>(t.app->editor.blocks.at(1).kind));
        const ImGuiID add_row = table_button_id(table_id(*t.app, 1), "+ Zeile");
        const auto add = find_button(t.f, add_row, add_row);
        ASSERT_TRUE(add);
        // Typed fast: the characters are queued right behind the release.
        for (const std::u32string word : {U"neu", U"noch eine"}) {
            t.f.ui.move_mouse(add->x, add->y);
            t.f.frame();
            t.f.ui.input().mouse_button(0, true);
            if (held) t.f.frames(5);
            t.f.ui.input().mouse_button(0, false);
            // No frame runs between the release and the text, so the characters are queued before
            // the new row exists. They must still end up in its first cell and not get lost or
            // reach another field.
            t.f.ui.type(word);
            t.f.ui.frames_until_idle(*t.app);
            t.f.frames(2);
        }
        EXPECT_EQ(t.body(), "Davor\n| a | b |\n| --- | --- |\n| 1 | 2 |\n| neu |  |\n| noch eine |  |\nDarunter steht Text.");
        EXPECT_TRUE(t.dirty());
    }
}

TEST(TableBlock, WithoutBodyRowsThereIsNoRemoveRowAndFarAwayNoButtons) {
    TableApp t("Vorher\n\n| a | b |\n|---|---|\n\nNachher");
    std::size_t index = 0;
    // The paragraphs and blank lines above decide the table's index, so it is searched by block
    // type.
    while (index < t.app->editor.blocks.size() &&
           !std::holds_alternative<EditorBlock::Table>(t.app->editor.blocks[index].kind))
        ++index;
    ASSERT_LT(index, t.app->editor.blocks.size());
    const ImGuiID add_row = table_button_id(table_id(*t.app, index), "+ Zeile");
    const auto row = find_row(t.f, add_row);
    ASSERT_TRUE(row);
    // The row itself was just found through its first button, so a failed sweep means that this
    // one button is missing.
    EXPECT_FALSE(click_in_row(t.f, table_button_id(table_id(*t.app, index), "\u2212 Zeile"), *row));
    // More than 24 points below the table the buttons are gone.
    t.f.ui.move_mouse(kColumnLeft + 12, *row + 60);
    t.f.frame();
    // After a detour of 60 points below, a single frame back on the row has to be enough to hover
    // the button again.
    t.f.ui.move_mouse(kColumnLeft + 12, *row);
    t.f.frame();
    EXPECT_TRUE(hovering(add_row));
    t.f.ui.move_mouse(kColumnLeft + 12, *row + 120);
    t.f.frame();
    t.f.frame();
    EXPECT_FALSE(hovering(add_row));

    // This button removes the whole block, so no pipe may be left while the paragraphs on both
    // sides survive.
    ASSERT_TRUE(click_in_row(t.f, table_button_id(table_id(*t.app, index), "Löschen"), *row));
    EXPECT_EQ(t.body().find('|'), std::string::npos) << t.body();
    EXPECT_NE(t.body().find("Vorher"), std::string::npos);
    EXPECT_NE(t.body().find("Nachher"), std::string::npos);
    EXPECT_TRUE(t.dirty());
}

TEST(ImageBlock, APictureIsUploadedOnceThroughTheTextureCache) {
    // Declared before the fixture and therefore destroyed after it, so the log outlives the
    // application whose uploads it records.
    FakeTextureLog log;
    AppFixture f;
    write_picture(f.vault_root() / "Notizen" / "Bilder" / "Bild 1.png", 40, 30);
    write_picture(f.vault_root() / "Notizen" / "Bilder" / "Foto.png", 1600, 1200);
    // The target writes the space as %20, while the file on disk has a real space; it has to be
    // decoded to be found.
    f.write_note("Notizen/b.md", "![Ein Bild](Bilder/Bild%201.png)\n\n![Foto](Bilder/Foto.png)\n");
    App& app = f.start();
    app.fullscreen = true;
    app.textures.install(fake_texture_device(log));
    f.frames(3);
    // Three frames have drawn both pictures, yet there are only two uploads: later frames reuse
    // the textures.
    ASSERT_EQ(log.created.size(), 2u);
    EXPECT_EQ(log.created[0].width, 40u);
    EXPECT_EQ(log.created[0].height, 30u);
    // The photo is shown within the 760-point column and 560 points high: its
    // texture holds that many pixels, not the file's.
    EXPECT_EQ(log.created[1].width, 747u);
    EXPECT_EQ(log.created[1].height, 560u);
    EXPECT_EQ(app.image_textures.count(f.vault_root() / "Notizen" / "Bilder" / "Bild 1.png"), 1u);
    // The picture is shown and click-sensitive under its id.
    EXPECT_TRUE(find_row(f, text_field_id("img", app.editor.editor_generation, 0)));
    EXPECT_FALSE(app.vault->notes.at(0).dirty);
    app.textures.install(nullptr);
}

TEST(ImageBlock, AMissingPictureShowsTheNoticeFrameThatCanBeHovered) {
    FakeTextureLog log;
    AppFixture f;
    f.write_note("Notizen/b.md", "Text\n\n![Alt](fehlt.png)\n");
    App& app = f.start();
    app.fullscreen = true;
    app.textures.install(fake_texture_device(log));
    f.frames(2);
    EXPECT_TRUE(log.created.empty());
    std::size_t index = 0;
    while (!std::holds_alternative<EditorBlock::Image>(app.editor.blocks.at(index).kind)) ++index;
    // Sweeping 700 points into the column shows that the frame spans nearly its full width, not
    // just the space around a short text.
    EXPECT_TRUE(find_row(f, text_field_id("img", app.editor.editor_generation, index), kColumnLeft + 700));
    EXPECT_EQ(app.vault->notes.at(0).body, "Text\n\n![Alt](fehlt.png)\n");
    app.textures.install(nullptr);
}

TEST(ImageBlock, TargetsOutsideTheVaultAreNeverLoaded) {
    FakeTextureLog log;
    AppFixture f;
    const auto outside = f.dir.path() / "draussen.png";
    // A valid picture, so a decoding error cannot be the reason why nothing is uploaded.
    write_picture(outside, 8, 8);
    // Three ways out: climbing with "..", climbing further and coming back down through the
    // directory's own name, and an absolute path.
    const std::string targets[] = {"../../draussen.png", "../../../" + f.dir.path().filename().string() + "/draussen.png",
                                   outside.string()};
    std::string body;
    for (const auto& t : targets) body += "![x](" + t + ")\n\n";
    f.write_note("Notizen/b.md", body);
    App& app = f.start();
    app.fullscreen = true;
    app.textures.install(fake_texture_device(log));
    f.frames(3);
    EXPECT_TRUE(log.created.empty());
    // Refused targets must not leave an entry in the image map either.
    EXPECT_TRUE(app.image_textures.empty());
    app.textures.install(nullptr);
}

TEST(ImageBlock, TheContextMenuOfTheNoticeRemovesOnlyTheImageLine) {
    AppFixture f;
    const auto path = f.write_note("Notizen/b.md", "Text\n\n![Alt](fehlt%20hier.png)\n\nEnde\n");
    App& app = f.start();
    app.fullscreen = true;
    f.frames(2);
    std::size_t index = 0;
    while (!std::holds_alternative<EditorBlock::Image>(app.editor.blocks.at(index).kind)) ++index;
    const ImGuiID frame_id = text_field_id("img", app.editor.editor_generation, index);
    const float x = kColumnLeft + 300;
    const auto y = find_row(f, frame_id, x);
    ASSERT_TRUE(y);
    // Button 1 is the right one. The pointer still rests where find_row stopped, so the press
    // lands on the notice without another move.
    f.ui.input().mouse_button(1, true);
    f.frame();
    f.ui.input().mouse_button(1, false);
    f.frames(2);
    // The first entry, "Bild aus Notiz entfernen", right below the pointer.
    bool removed = false;
    // The entry's exact height is not assumed: clicks go down in steps of 4, from 4 to at most 28
    // points. The loop ends once the image text is gone, so no further click can hit the editor
    // behind the menu.
    for (float dy = 4; dy < 30 && !removed; dy += 4) {
        f.ui.click(app, x + 30, *y + dy);
        f.frames(2);
        removed = app.vault->notes.at(0).body.find("![Alt]") == std::string::npos;
    }
    ASSERT_TRUE(removed);
    EXPECT_NE(app.vault->notes.at(0).body.find("Text"), std::string::npos);
    EXPECT_NE(app.vault->notes.at(0).body.find("Ende"), std::string::npos);
    EXPECT_TRUE(app.vault->notes.at(0).dirty);
    // The removal is a plain edit of the note and leaves no action pending.
    EXPECT_TRUE(app.actions.empty());
    (void)path;
}
