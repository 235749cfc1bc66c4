// Saving a note whose file another program changed since it was read or
// written: merged when the changes touch different lines, kept as a conflict
// copy otherwise; the checks that tell a changed file from an unchanged one.
#include <gtest/gtest.h>

#include "store/outside_change.hpp"
#include "vault_fixture.hpp"

namespace qv {
namespace {

class OutsideChange : public VaultTest {
protected:
    // Loads the note, and edits it as the editor does: the text before the
    // edit becomes the merge base.
    Note loaded(const std::string& relative) {
        auto n = Note::load(root / relative, false);
        EXPECT_TRUE(n.ok());
        return n.ok() ? std::move(*n) : Note{};
    }
    static void edit(Note& n, const std::string& body) {
        keep_current_text_as_base(n);
        n.body = body;
        n.dirty = true;
    }
    // Saves, which must succeed, and tells what the save met.
    SaveReport saved(Note& n) {
        SaveReport report;
        EXPECT_TRUE(n.save(root, &report));
        return report;
    }
    static std::string copy_text(const SaveReport& report) {
        if (!report.conflict_copy) return "<no copy>";
        auto text = read_file(*report.conflict_copy);
        return text ? *text : "<unreadable>";
    }
    std::vector<std::string> conflict_copies() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(root / "Notizen"))
            if (e.path().filename().native().find("(Konflikt ") != std::string::npos)
                out.push_back(e.path().filename().native());
        return out;
    }
};

TEST_F(OutsideChange, EditsOnOtherLinesAreMergedAndShown) {
    put("Notizen/a.md", "# Plan\n\neins\nzwei\ndrei\n");
    Note n = loaded("Notizen/a.md");
    edit(n, "# Plan\n\neins (hier)\nzwei\ndrei\n");
    put("Notizen/a.md", "# Plan\n\neins\nzwei\ndrei (dort)\n");
    const SaveReport report = saved(n);
    EXPECT_TRUE(report.merged);
    EXPECT_FALSE(report.conflict_copy);
    EXPECT_EQ(get("Notizen/a.md"), "# Plan\n\neins (hier)\nzwei\ndrei (dort)\n");
    EXPECT_EQ(n.body, "# Plan\n\neins (hier)\nzwei\ndrei (dort)\n");
    EXPECT_FALSE(n.dirty);
    EXPECT_FALSE(n.pending);
    EXPECT_TRUE(conflict_copies().empty());
}

TEST_F(OutsideChange, EditsOfTheSameLineKeepTheOutsideVersionBeside) {
    // The outside version has Windows line ends: the copy holds its bytes as they were.
    put("Notizen/Plan.md", "eins\nzwei\n");
    Note n = loaded("Notizen/Plan.md");
    edit(n, "eins hier\nzwei\n");
    const std::string outside = "eins dort\r\nzwei\r\n";
    put("Notizen/Plan.md", outside);
    const SaveReport report = saved(n);
    EXPECT_FALSE(report.merged);
    ASSERT_TRUE(report.conflict_copy);
    const std::string name = report.conflict_copy->filename().native();
    EXPECT_EQ(name.rfind("Plan (Konflikt ", 0), 0u) << name;
    EXPECT_EQ(name.size(), std::string("Plan (Konflikt 2024-05-01 10-30).md").size()) << name;
    EXPECT_EQ(copy_text(report), outside);
    EXPECT_EQ(get("Notizen/Plan.md"), "eins hier\nzwei\n");
    // The next save finds the file as it wrote it: no second copy.
    edit(n, "eins hier\nzwei mehr\n");
    ASSERT_TRUE(n.save());
    EXPECT_EQ(conflict_copies().size(), 1u);
}

TEST_F(OutsideChange, ReplacedFileIsSeenAsChanged) {
    // A new file at the same path (as `git checkout` or an editor writing by
    // rename leaves it), with the same size and time as the old one.
    put("Notizen/a.md", "alt\n");
    Note n = loaded("Notizen/a.md");
    edit(n, "mein\n");
    const fs::path p = root / "Notizen" / "a.md";
    const auto times = file_times(p);
    ASSERT_TRUE(times);
    fs::remove(p);
    put("Notizen/a.md", "neu\n");
    ASSERT_TRUE(set_modified_time(p, times->modified));
    const SaveReport report = saved(n);
    EXPECT_EQ(copy_text(report), "neu\n");
    EXPECT_EQ(get("Notizen/a.md"), "mein\n");
}

TEST_F(OutsideChange, ChangeWithinTheSameClockTickIsFoundByContent) {
    // Written over in place with the same size, and its time put back: only
    // the contents tell, and a stamp of a file changed moments ago keeps them.
    put("Notizen/a.md", "eins\nzwei\n");
    Note n = loaded("Notizen/a.md");
    ASSERT_TRUE(n.stamp.hashed());
    const fs::path p = root / "Notizen" / "a.md";
    const auto times = file_times(p);
    {
        FILE* f = std::fopen(p.c_str(), "r+");
        ASSERT_TRUE(f);
        std::fputs("eins\nzwo!\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(set_modified_time(p, times->modified));
    edit(n, "EINS\nzwei\n");
    const SaveReport report = saved(n);
    EXPECT_TRUE(report.merged);
    EXPECT_EQ(get("Notizen/a.md"), "EINS\nzwo!\n");
}

TEST_F(OutsideChange, UnchangedFilesAreWrittenWithoutACopy) {
    put("Notizen/a.md", "eins\n");
    Note n = loaded("Notizen/a.md");
    for (const char* body : {"zwei\n", "drei\n", "vier\n"}) {
        edit(n, body);
        const SaveReport report = saved(n);
        EXPECT_FALSE(report.merged);
        EXPECT_FALSE(report.conflict_copy);
        EXPECT_EQ(get("Notizen/a.md"), body);
    }
    // A rename by the app keeps the file: still the note's own.
    fs::rename(root / "Notizen" / "a.md", root / "Notizen" / "b.md");
    n.path = root / "Notizen" / "b.md";
    edit(n, "fünf\n");
    const SaveReport report = saved(n);
    EXPECT_FALSE(report.conflict_copy);
    EXPECT_TRUE(conflict_copies().empty());
}

TEST_F(OutsideChange, OnlyTheFormChangedIsNoConflict) {
    put("Notizen/a.md", "eins\nzwei\n");
    Note n = loaded("Notizen/a.md");
    edit(n, "eins\nzwei\ndrei\n");
    put("Notizen/a.md", "\xEF\xBB\xBF" "eins\r\nzwei\r\n");
    const SaveReport report = saved(n);
    EXPECT_FALSE(report.conflict_copy);
    EXPECT_EQ(get("Notizen/a.md"), "eins\nzwei\ndrei\n");
}

TEST_F(OutsideChange, AForeignFileAtANewPathIsKeptAsACopy) {
    // A note moved in memory to a path where a file appeared meanwhile.
    put("Notizen/a.md", "meins\n");
    put("Notizen/b.md", "fremd\n");
    Note n = loaded("Notizen/a.md");
    n.path = root / "Notizen" / "b.md";
    n.dirty = true;
    const SaveReport report = saved(n);
    EXPECT_EQ(copy_text(report), "fremd\n");
    EXPECT_EQ(get("Notizen/b.md"), "meins\n");
}

TEST_F(OutsideChange, AFifoInPlaceOfTheFileFailsWithoutBlocking) {
    put("Notizen/a.md", "eins\n");
    Note n = loaded("Notizen/a.md");
    edit(n, "zwei\n");
    const fs::path p = root / "Notizen" / "a.md";
    fs::remove(p);
    ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0);
    n.pending.reset();
    keep_merge_base(n);  // must not block either
    EXPECT_FALSE(n.save());
    EXPECT_TRUE(n.dirty);
    EXPECT_EQ(fs::symlink_status(p).type(), fs::file_type::fifo);
}

TEST_F(OutsideChange, ALinkInPlaceOfTheFileIsNeitherFollowedNorCopied) {
    // The check looks at what the write would open: a link put where the
    // note's file was is refused before anything is read through it.
    put("Notizen/a.md", "eins\n");
    Note n = loaded("Notizen/a.md");
    edit(n, "zwei\n");
    const fs::path outside = dir.path() / "geheim.txt";
    ASSERT_TRUE(write_file_safe(outside, "nicht für den Vault\n"));
    const fs::path p = root / "Notizen" / "a.md";
    fs::remove(p);
    fs::create_symlink(outside, p);
    SaveReport report;
    EXPECT_FALSE(n.save(root, &report));
    EXPECT_FALSE(report.conflict_copy);
    EXPECT_TRUE(conflict_copies().empty());
    EXPECT_TRUE(n.dirty);
    EXPECT_EQ(*read_file(outside), "nicht für den Vault\n");
}

TEST_F(OutsideChange, GoneFileOrFolderIsNotMadeAgainBySave) {
    put("Alt/a.md", "eins\n");
    Note n = loaded("Alt/a.md");
    edit(n, "zwei\n");
    fs::rename(root / "Alt", root / "Neu");
    SaveReport report;
    EXPECT_FALSE(n.save(root, &report));
    EXPECT_TRUE(report.file_gone);
    EXPECT_FALSE(exists("Alt"));
    EXPECT_TRUE(n.dirty);
    // Not an error to show: the scan that follows decides.
    ASSERT_TRUE(n.pending);
    EXPECT_TRUE(n.pending->save_error.empty());
    EXPECT_EQ(get("Neu/a.md"), "eins\n");
}

TEST_F(OutsideChange, FailedSaveRecordsItsErrorUntilASaveSucceeds) {
    put("Notizen/a.md", "eins\n");
    Note n = loaded("Notizen/a.md");
    edit(n, "zwei\n");
    const fs::path folder = root / "Notizen", file = folder / "a.md";
    if (!set_unwritable(folder, file, true)) {
        set_unwritable(folder, file, false);
        GTEST_SKIP() << "cannot make a file unwritable here";
    }
    EXPECT_FALSE(n.save());
    set_unwritable(folder, file, false);
    ASSERT_TRUE(n.pending);
    EXPECT_FALSE(n.pending->save_error.empty());
    EXPECT_EQ(get("Notizen/a.md"), "eins\n");
    ASSERT_TRUE(n.save());
    EXPECT_FALSE(n.pending);
    EXPECT_EQ(get("Notizen/a.md"), "zwei\n");
}

TEST_F(OutsideChange, RescanFollowsAFolderMovedByAnotherProgram) {
    put("Alt/a.md", "eins\n");
    put("Alt/b.md", "bleibt\n");
    Vault v = open();
    Note& n = v.notes[at(v, "Alt/a.md")];
    edit(n, "zwei\n");
    fs::rename(root / "Alt", root / "Neu");
    v.rescan_full();
    ASSERT_TRUE(has_note(v, root / "Neu" / "a.md"));
    ASSERT_TRUE(has_note(v, root / "Neu" / "b.md"));
    EXPECT_FALSE(has_note(v, root / "Alt" / "a.md"));
    EXPECT_EQ(v.notes.size(), 2u);
    Note& moved = v.notes[at(v, "Neu/a.md")];
    EXPECT_TRUE(moved.dirty);
    EXPECT_EQ(moved.body, "zwei\n");
    ASSERT_EQ(v.moved_by_others.size(), 2u);
    ASSERT_TRUE(moved.save());
    EXPECT_EQ(get("Neu/a.md"), "zwei\n");
    EXPECT_FALSE(exists("Alt"));
}

TEST_F(OutsideChange, RescanLetsANoteWhoseFolderWasDeletedBeWrittenAgain) {
    put("Alt/a.md", "eins\n");
    Vault v = open();
    Note& n = v.notes[at(v, "Alt/a.md")];
    edit(n, "zwei\n");
    fs::remove_all(root / "Alt");
    v.rescan_full();
    ASSERT_EQ(v.notes.size(), 1u);
    EXPECT_TRUE(v.moved_by_others.empty());
    ASSERT_TRUE(v.notes[0].save());
    EXPECT_EQ(get("Alt/a.md"), "zwei\n");
}

}  // namespace
}  // namespace qv
