// Two instances of the app on one vault, both editing the same note: each
// saves over the other's writes and reloads them. Every edit of both ends up
// on disk, merged into the note or, where both changed the same line, in a
// conflict copy beside it.
#include <random>

#include "fault_fixture.hpp"

namespace qv {
namespace {

// Appends `text` to the line of the open note that begins with `line`, the
// way typing there changes the editor's blocks and the note.
bool append_to_line(App& app, const std::string& line, const std::string& text) {
    for (EditorBlock& b : app.editor.blocks) {
        auto* t = std::get_if<EditorBlock::Text>(&b.kind);
        if (!t) continue;
        std::size_t at = t->text.rfind(line, 0) == 0 ? 0 : t->text.find("\n" + line);
        if (at == std::string::npos) continue;
        if (at > 0 || t->text[0] == '\n') ++at;
        const std::size_t end = t->text.find('\n', at);
        t->text.insert(end == std::string::npos ? t->text.size() : end, text);
        app.sync_editor_blocks();
        return true;
    }
    return false;
}

std::string line_name(int k) { return std::string("Zeile ") + (k < 10 ? "0" : "") + std::to_string(k); }

TEST(TwoInstances, EditsOfBothAreOnDisk) {
    AppFixture f;
    std::string text = "# Gemeinsam\n\n";
    for (int k = 1; k <= 20; ++k) text += line_name(k) + "\n";
    const auto path = f.write_note("Notizen/Gemeinsam.md", text);
    std::unique_ptr<App> apps[2];
    for (auto& a : apps) {
        f.start();
        a = std::move(f.app);
    }
    const auto frame_both = [&] {
        for (auto& a : apps) f.ui.frame(*a);
    };
    frame_both();
    std::mt19937 rng(14);
    std::vector<std::string> typed;
    int merges = 0;
    const float pauses[] = {0.2f, 0.6f, 1.1f, 1.6f, 4.5f};
    constexpr int kEdits = 80;
    for (int round = 0; round < kEdits; ++round) {
        const int who = static_cast<int>(rng() % 2);
        App& app = *apps[who];
        ASSERT_TRUE(app.editor.open_note_path && same_path(*app.editor.open_note_path, path));
        const std::string token = std::string(" ") + (who ? "B" : "A") + std::to_string(round);
        ASSERT_TRUE(append_to_line(app, line_name(1 + static_cast<int>(rng() % 20)), token)) << round;
        typed.push_back(token);
        f.ui.advance(pauses[rng() % 5]);
        frame_both();
        for (auto& a : apps)
            if (a->status && a->status->first == "Änderungen von außen eingefügt" &&
                seconds_between(a->status->second, a->now) < 0.1f)
                ++merges;
    }
    // Left alone, both show what is on disk: each saved, and each reloaded the other's saves.
    for (int i = 0; i < 3; ++i) {
        f.ui.advance(4.5f);
        frame_both();
    }
    for (auto& a : apps) {
        EXPECT_FALSE(open_note_of(*a)->dirty);
        EXPECT_EQ(a->editor.synced_body, open_note_of(*a)->body);
        EXPECT_EQ(open_note_of(*a)->to_text(), *read_file(path));
    }
    for (auto& a : apps) {
        f.ui.close_request = true;
        f.ui.frame(*a);
        EXPECT_TRUE(f.ui.last().close);
        EXPECT_FALSE(a->unsaved_dialog);
    }
    std::size_t copies = 0;
    for (const auto& e : std::filesystem::directory_iterator(path.parent_path()))
        copies += e.path().filename().native().find(" (Konflikt ") != std::string::npos;
    const std::vector<std::string> texts = note_texts(f.vault_root());
    std::size_t in_note = 0;
    for (const std::string& t : typed) in_note += read_file(path)->find(t) != std::string::npos;
    const std::size_t lost = bytes_missing(typed, texts);
    report_lost("two instances on one vault",
           std::to_string(kEdits) + " edits of one note alternating between two instances: " + std::to_string(in_note) +
               " in the note, " + std::to_string(kEdits - in_note) + " in " + std::to_string(copies) +
               " conflict copies; " + std::to_string(merges) + " outside changes merged",
           lost);
    EXPECT_GT(merges, 0);
}

}  // namespace
}  // namespace qv
