// Exports stopped halfway, and exports on their own thread.
#include "export/export_job.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "export/epub.hpp"
#include "export/html_export.hpp"
#include "export_test_util.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

using namespace testing_export;

std::vector<ExportNote> some_notes(const std::filesystem::path& root, int n) {
    std::vector<ExportNote> notes;
    for (int i = 0; i < n; ++i)
        notes.push_back(ExportNote{"Notiz " + std::to_string(i), "Text " + std::to_string(i), root, root});
    return notes;
}

// Counts the direct entries of the folder, including subfolders but not their content; a
// default-made iterator is the end.
std::size_t files_in(const std::filesystem::path& dir) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

TEST(ExportCancel, StopsBetweenNotesAndLeavesTheOldFile) {
    for (bool epub : {true, false}) {
        SCOPED_TRACE(epub ? "epub" : "html");
        TempDir dir;
        const auto target = dir.path() / "ziel";
        spit(target, "alte Datei");
        ExportProgress progress;
        // The callback runs after each note. It asks for the stop once two are done, so the writer
        // must notice it before finishing the third of the five.
        progress.after_note = [&](std::size_t done) {
            if (done == 2) progress.cancel = true;
        };
        const auto notes = some_notes(dir.path(), 5);
        const Status s = epub ? write_epub(target, {"B", "", ""}, notes, &progress)
                              : write_html_export(target, "B", notes, &progress);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), kExportCancelled);
        EXPECT_EQ(progress.notes_done.load(), 2u);
        EXPECT_EQ(slurp(target), "alte Datei");
        EXPECT_EQ(files_in(dir.path()), 1u);  // no temporary file either
    }
}

TEST(ExportJob, WritesOnItsThreadAndCountsTheNotes) {
    TempDir dir;
    ExportTask task;
    task.target = dir.path() / "buch.epub";
    task.meta = {"Buch", "", "de"};
    task.notes = some_notes(dir.path(), 3);
    // The task is moved into the job, so from here on the count comes from the job and the path is
    // built anew.
    ExportJob job(std::move(task));
    EXPECT_EQ(job.notes_total(), 3u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // result() stays empty while the export runs. The loop asks about every millisecond and gives
    // up after 20 seconds, so a missing result fails the test below.
    while (!job.result() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(job.result());
    EXPECT_TRUE(job.result()->ok());
    EXPECT_EQ(job.notes_done(), 3u);
    EXPECT_EQ(slurp(dir.path() / "buch.epub").substr(30, 8), "mimetype");
}

// Closing the window while an export runs: the job stops, and no file appears.
TEST(ExportJob, DroppingARunningJobStopsIt) {
    TempDir dir;
    ExportTask task;
    task.epub = false;
    task.target = dir.path() / "seite.html";
    task.meta.title = "Seite";
    task.notes = some_notes(dir.path(), 50);
    {
        // The block ends at once, so the destructor meets a running job: 50 notes at 20 ms each
        // would take at least a second. The checks follow without waiting, so the destructor may
        // only return when the thread has stopped and its temporary file is gone.
        ExportJob job(std::move(task), [](std::size_t) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "seite.html"));
    EXPECT_EQ(files_in(dir.path()), 0u);
}

}  // namespace
}  // namespace qv
