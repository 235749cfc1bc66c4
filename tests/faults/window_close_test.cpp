// Closing the window while the open note cannot be written (an immutable
// file, a full disk): the window stays open with the list of such notes, and
// nothing typed since the last good save is lost.
#include "app/fake_platform.hpp"
#include "fault_fixture.hpp"

namespace qv {
namespace {

constexpr const char* kDialog = "Nicht gespeicherte Notizen";

// One hundred characters, as in the measurement that found them lost.
std::string hundred_characters() {
    std::string s;
    for (int i = 0; s.size() < 100; ++i) s += static_cast<char>('a' + i % 26);
    return s;
}

// The close request of the window: the dialog appears, the window stays, the
// note keeps every character.
void close_and_expect_the_dialog(AppFixture& f, const std::string& typed) {
    f.ui.close_request = true;
    f.frame();
    EXPECT_FALSE(f.ui.last().close);
    ASSERT_TRUE(f.app->unsaved_dialog);
    f.frame();
    EXPECT_TRUE(ImGui::FindWindowByName(kDialog) && ImGui::FindWindowByName(kDialog)->Active);
    Note* n = open_note_of(*f.app);
    ASSERT_TRUE(n);
    EXPECT_NE(n->body.find(typed), std::string::npos);
    EXPECT_TRUE(n->dirty);
}

TEST(WindowClose, ImmutableNoteIsKeptUntilSavedElsewhere) {
    AppFixture f;
    FakePlatform fake;
    const auto note = f.write_note("Notizen/Fest.md", "# Fest\n\nText.\n");
    App& app = f.start();
    app.platform = fake.services();
    const auto folder = note.parent_path();
    if (!set_unwritable(folder, note, true)) {
        set_unwritable(folder, note, false);
        GTEST_SKIP() << "cannot make a note unwritable here";
    }
    const std::string typed = hundred_characters();
    type_at_end(f, u32(typed));
    f.after(1.2f);
    ASSERT_TRUE(open_note_of(app)->pending);
    EXPECT_FALSE(open_note_of(app)->pending->save_error.empty());
    close_and_expect_the_dialog(f, typed);
    const auto copy = f.dir.path() / "Kopie.md";
    fake.save_answers.push_back(copy);
    ASSERT_TRUE(click_button(f, kDialog, button_id(kDialog, "Kopie speichern unter…", 0)));
    set_unwritable(folder, note, false);
    ASSERT_FALSE(fake.dialogs.empty());
    EXPECT_EQ(fake.dialogs.back().title, "Kopie speichern unter…");
    EXPECT_EQ(fake.dialogs.back().file_name, "Fest.md");
    const std::string saved = read_file(copy).ok() ? *read_file(copy) : std::string();
    EXPECT_TRUE(f.ui.last().close);
    const std::size_t lost = bytes_missing({typed}, {saved});
    report_lost("window close, immutable note", "dialog shown, window kept open, " +
               std::to_string(typed.size() - lost) + " of " + std::to_string(typed.size()) +
               " typed characters in the copy saved from it",
           lost);
}

// The vault on a small tmpfs of its own, which a file can fill up.
struct FullDiskFixture : AppFixture {
    faults::SmallDisk disk{512 * 1024};
    FullDiskFixture() { vault_folder = disk.path() / "vault"; }
    void fill() {
        FILE* f = std::fopen((disk.path() / "Füllung").c_str(), "w");
        if (!f) return;
        static const char block[4096] = {};
        while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
        }
        std::fclose(f);
    }
    void free_room() { std::filesystem::remove(disk.path() / "Füllung"); }
};

TEST(WindowClose, FullDiskKeepsTheTextUntilARetryWrites) {
    FullDiskFixture f;
    if (!f.disk.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
    const auto note = f.write_note("Notizen/Voll.md", "# Voll\n\nText.\n");
    App& app = f.start();
    f.frames(2);
    f.fill();
    const std::string typed = hundred_characters();
    type_at_end(f, u32(typed));
    f.after(1.2f);
    ASSERT_TRUE(open_note_of(app)->pending);
    EXPECT_NE(open_note_of(app)->pending->save_error.find("No space left"), std::string::npos)
        << open_note_of(app)->pending->save_error;
    close_and_expect_the_dialog(f, typed);
    // "Erneut versuchen" while the disk is still full: the window stays.
    ASSERT_TRUE(click_button(f, kDialog, button_id(kDialog, "Erneut versuchen")));
    EXPECT_FALSE(f.ui.last().close);
    EXPECT_TRUE(app.unsaved_dialog);
    // Room again: the next save writes the note, and the window closes as asked.
    f.free_room();
    f.frame();
    EXPECT_TRUE(f.ui.last().close);
    const std::string on_disk = read_file(note).ok() ? *read_file(note) : std::string();
    const std::size_t lost = bytes_missing({typed}, {on_disk});
    report_lost("window close, disk full", "dialog shown, window kept open, " + std::to_string(typed.size() - lost) +
               " of " + std::to_string(typed.size()) + " typed characters written once there was room",
           lost);
}

}  // namespace
}  // namespace qv
