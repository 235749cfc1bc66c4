// A signal to end (SIGTERM) while the open note cannot be written: the note
// goes to the recovery folder, and the next start says so.
#include <signal.h>

#include "app/platform/end_signals.hpp"
#include "app/recovery.hpp"
#include "fault_fixture.hpp"

namespace qv {
namespace {

TEST(EndSignal, UnwritableNoteGoesToTheRecoveryFolder) {
    AppFixture f;
    const auto note = f.write_note("Notizen/Fest.md", "# Fest\n\nText.\n");
    const auto free_note = f.write_note("Andere/Frei.md", "# Frei\n");
    App& app = f.start();
    app.open_note(note);
    const auto folder = note.parent_path();
    const std::string typed = "Nach dem letzten guten Speichern getippt.";
    // Another note with edits that can be written: saved as on closing.
    for (Note& n : app.vault->notes)
        if (n.title() == "Frei") {
            n.body += "frei getippt\n";
            n.dirty = true;
        }
    if (!set_unwritable(folder, note, true)) {
        set_unwritable(folder, note, false);
        GTEST_SKIP() << "cannot make a note unwritable here";
    }
    type_at_end(f, u32(typed));

    install_end_signals();
    ASSERT_EQ(::raise(SIGTERM), 0);
    ASSERT_TRUE(end_signal_arrived());
    f.ui.end_request = end_signal_arrived();
    f.frame();
    set_unwritable(folder, note, false);
    EXPECT_TRUE(f.ui.last().close);
    EXPECT_EQ(*read_file(note), "# Fest\n\nText.\n");
    EXPECT_NE(read_file(free_note)->find("frei getippt"), std::string::npos);

    const auto recovered_folder = f.dir.path() / "data" / "QuorvelWriter" / "Wiederhergestellt";
    ASSERT_EQ(recovery_folder(), recovered_folder);
    const std::vector<std::string> recovered = note_texts(recovered_folder);
    ASSERT_EQ(recovered.size(), 1u);
    EXPECT_EQ(recovered[0].rfind("# Fest\n\nText.", 0), 0u);

    // The next start tells of it, once.
    app.on_exit();
    f.start();
    ASSERT_TRUE(f.app->status);
    EXPECT_EQ(f.app->status->first,
              "Beim letzten Beenden nicht gespeichert: „Fest.md“ liegt in " + recovered_folder.string());
    f.start();
    EXPECT_FALSE(f.app->status);

    const std::size_t lost = bytes_missing({typed}, recovered);
    report_lost("SIGTERM, immutable note", std::to_string(typed.size() - lost) + " of " + std::to_string(typed.size()) +
               " typed characters in the recovery folder, told at the next start",
           lost);
}

}  // namespace
}  // namespace qv
