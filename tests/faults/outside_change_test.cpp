// Other programs change a note's file while it has unsaved edits here: an
// editor, `git checkout`, a file manager renaming its folder. Nothing typed
// here and nothing written there is lost.
#include <cstdlib>

#include "fault_fixture.hpp"

namespace qv {
namespace {

const std::filesystem::path kNote = "Notizen/Plan.md";
// Without a line end at the end, so that typing at the end changes the last line.
const std::string kText = "# Plan\n\nErste Zeile.\nZweite Zeile.\nDritte Zeile.";

// Looks only in this one folder and not below it, since a conflict copy is expected right beside
// its note. The names come back without the path.
std::vector<std::string> conflict_copies(const std::filesystem::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().native().find(" (Konflikt ") != std::string::npos) out.push_back(e.path().filename());
    return out;
}

struct OutsideCase {
    const char* name;
    const char* outside;  // the other program's version of the file
    bool merges;          // its change touches other lines than the typing at the end
};

const OutsideCase kCases[] = {
    {"OtherLines", "# Plan\n\nErste Zeile, von außen.\nZweite Zeile.\nDritte Zeile.", true},
    {"SameLine", "# Plan\n\nErste Zeile.\nZweite Zeile.\nDritte Zeile, von außen.", false},
};

// Its tests run under the name Cases/OutsideChange, so the plain TESTs further down can use
// OutsideChange as well without sharing this fixture.
class OutsideChange : public ::testing::TestWithParam<OutsideCase> {};

TEST_P(OutsideChange, DuringUnsavedEditsIsMergedOrKeptBeside) {
    const OutsideCase& c = GetParam();
    AppFixture f;
    const auto path = f.write_note(kNote, kText);
    App& app = f.start();
    const std::string typed = " Hier getippt.";
    type_at_end(f, u32(typed));
    // The outside write only meets a conflict while the typing is still unsaved; a save before
    // this point would leave the case untested.
    ASSERT_TRUE(open_note_of(app)->dirty);
    ASSERT_TRUE(write_file_safe(path, c.outside));
    f.after(1.2f);
    const std::string on_disk = *read_file(path);
    const auto copies = conflict_copies(path.parent_path());
    // Just the changed line, not the whole version: a merged note keeps this piece but no longer
    // contains c.outside as one text.
    const std::string outside_piece = c.merges ? "Erste Zeile, von außen." : "Dritte Zeile, von außen.";
    if (c.merges) {
        EXPECT_TRUE(copies.empty());
        EXPECT_EQ(on_disk, "# Plan\n\nErste Zeile, von außen.\nZweite Zeile.\nDritte Zeile." + typed);
        // The editor shows the merge.
        EXPECT_EQ(app.editor.synced_body, on_disk);
        ASSERT_TRUE(app.status);
        EXPECT_EQ(app.status->first, "Änderungen von außen eingefügt");
    } else {
        // Both sides changed the last line, so the note keeps the typed text and the other version
        // goes unchanged into exactly one copy.
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(*read_file(path.parent_path() / copies[0]), c.outside);
        EXPECT_EQ(on_disk, "# Plan\n\nErste Zeile.\nZweite Zeile.\nDritte Zeile." + typed);
        ASSERT_TRUE(app.status);
        EXPECT_EQ(app.status->first, "Von außen geändert – die andere Fassung liegt in „" + copies[0] + "“");
    }
    EXPECT_FALSE(open_note_of(app)->dirty);
    const std::vector<std::string> texts = note_texts(f.vault_root());
    const std::size_t lost = bytes_missing({typed, outside_piece}, texts);
    report_lost(std::string("outside change during unsaved edits, ") + (c.merges ? "other lines" : "same line"),
           c.merges ? "merged into the note and shown, " + std::to_string(copies.size()) + " conflict copies"
                    : "the note keeps the typed text, the outside version in " + std::to_string(copies.size()) +
                          " conflict copy",
           lost);
}

INSTANTIATE_TEST_SUITE_P(Cases, OutsideChange, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// On Linux std::system returns a wait status with the exit code in its second byte. git diff
// --quiet exits with 1 when there are differences, so the check below expects 1 << 8 = 256 and not
// 1.
int run(const std::string& command) { return std::system(command.c_str()); }

TEST(OutsideChange, GitCheckoutOfAnotherBranch) {
    AppFixture f;
    const auto path = f.write_note(kNote, kText);
    // Name and mail are passed on the command line, so the commits work on a machine without git
    // settings of its own. The quotes keep a vault path with spaces in one piece.
    const std::string git = "git -C '" + f.vault_root().string() + "' -c user.name=T -c user.email=t@t ";
    if (run(git + "init -q -b haupt >/dev/null 2>&1") != 0) GTEST_SKIP() << "no git here";
    ASSERT_EQ(run(git + "add -A && " + git + "commit -qm eins"), 0);
    // The branch andere gets a change to the first text line only, then haupt is checked out
    // again, so the app starts with the unchanged kText.
    ASSERT_EQ(run(git + "checkout -qb andere"), 0);
    ASSERT_TRUE(write_file_safe(path, "# Plan\n\nErste Zeile, auf andere.\nZweite Zeile.\nDritte Zeile."));
    ASSERT_EQ(run(git + "commit -qam zwei && " + git + "checkout -q haupt"), 0);
    App& app = f.start();
    const std::string typed = " Hier getippt.";
    type_at_end(f, u32(typed));
    // The typing is only in memory, so the file still equals the commit and git replaces it
    // without complaint. Had it been saved first, git would refuse the checkout to protect the
    // local change.
    ASSERT_EQ(run(git + "checkout -q andere"), 0);
    f.after(1.2f);
    EXPECT_EQ(*read_file(path), "# Plan\n\nErste Zeile, auf andere.\nZweite Zeile.\nDritte Zeile." + typed);
    EXPECT_TRUE(conflict_copies(path.parent_path()).empty());
    EXPECT_EQ(app.editor.synced_body, *read_file(path));
    // git sees both: the branch's line and the typing.
    ASSERT_EQ(run(git + "diff --quiet -- '" + kNote.string() + "'"), 1 << 8);
    const std::size_t lost = bytes_missing({typed, "Erste Zeile, auf andere."}, note_texts(f.vault_root()));
    report_lost("git checkout during unsaved edits", "the branch's change and the typing both in the note", lost);
}

TEST(OutsideChange, FolderRenamedByAnotherProgram) {
    AppFixture f;
    f.write_note("Projekt/Plan.md", kText);
    App& app = f.start();
    const std::string typed = " Hier getippt.";
    type_at_end(f, u32(typed));
    std::filesystem::rename(f.vault_root() / "Projekt", f.vault_root() / "Umbenannt");
    f.after(1.2f);
    f.frame();
    // Saving to the path known before the rename, with its parent folders made, would bring the
    // old folder back and split the note in two.
    EXPECT_FALSE(std::filesystem::exists(f.vault_root() / "Projekt"));
    const auto moved = f.vault_root() / "Umbenannt" / "Plan.md";
    EXPECT_NE(read_file(moved)->find(typed), std::string::npos);
    ASSERT_TRUE(app.editor.open_note_path);
    EXPECT_TRUE(same_path(*app.editor.open_note_path, moved));
    // Adds 1 for each note titled Plan. Two would mean the old entry stayed in the list beside the
    // one in the renamed folder.
    std::size_t listed = 0;
    for (const Note& n : app.vault->notes) listed += n.title() == "Plan";
    EXPECT_EQ(listed, 1u);
    const std::size_t lost = bytes_missing({typed}, note_texts(f.vault_root()));
    report_lost("folder renamed by another program during unsaved edits",
           "saved in the folder's new place, the old folder not made again, the note listed " +
               std::to_string(listed) + " time(s)",
           lost);
}

}  // namespace
}  // namespace qv
