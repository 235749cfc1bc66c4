// Another program writes a note's file at the very moments of a save that
// matter: after the save looked at the file and before it wrote over it
// (while the journal is made durable), and after it wrote the file and
// before it took the file's stamp (right after the file's final sync). The
// other program writes in place, or moves an older file over the note as
// mv, rsync -t or tar do. Neither may be written over unseen nor taken for
// this app's own write: both versions end up on disk, merged into the note
// or kept beside it as a conflict copy.
//
// The moments are met exactly by catching the store's fsync calls in this
// test program and acting when the call is for the note's journal or file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "fault_fixture.hpp"
#include "store/outside_change.hpp"

namespace qv {
namespace {

enum class Moment { BetweenCheckAndWrite, BetweenWriteAndStamp };
enum class Way { InPlace, OlderFileMovedOver };

// What the other program does, armed for one save.
struct Intruder {
    bool armed = false;
    Moment when = Moment::BetweenCheckAndWrite;
    Way how = Way::InPlace;
    fs::path note;
    std::string text;  // its version of the note
    dev_t dev = 0;     // the note's file when armed
    ino_t ino = 0;
    int acted = 0;
};
Intruder intruder;

std::string fd_path(int fd) {
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// Whether `fd` is a journal in the note's folder that holds the note's name.
bool is_note_journal(int fd) {
    const fs::path p = fd_path(fd);
    if (!is_journal_name(p.filename().native()) || !same_path(p.parent_path(), intruder.note.parent_path()))
        return false;
    const std::string name = intruder.note.filename().native();
    const auto text = read_file(p);
    return text && text->size() > 16 + name.size() && text->compare(16, name.size(), name) == 0;
}

bool is_note_file(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == intruder.dev && st.st_ino == intruder.ino;
}

void write_plain(const fs::path& p, const std::string& text, int flags) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC | flags, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
}

void act() {
    intruder.armed = false;
    ++intruder.acted;
    if (intruder.how == Way::InPlace) {
        write_plain(intruder.note, intruder.text, O_TRUNC);
        return;
    }
    const fs::path older = intruder.note.parent_path() / "Plan.md.neu";
    write_plain(older, intruder.text, O_CREAT | O_TRUNC);
    ASSERT_TRUE(set_modified_time(older, Clock::now() - std::chrono::hours(1)));
    ASSERT_EQ(::rename(older.c_str(), intruder.note.c_str()), 0);
}

}  // namespace
}  // namespace qv

// Every fsync of this program passes here first.
extern "C" int fsync(int fd) {
    const int result = static_cast<int>(::syscall(SYS_fsync, fd));
    using qv::intruder;
    if (intruder.armed &&
        (intruder.when == qv::Moment::BetweenCheckAndWrite ? qv::is_note_journal(fd) : qv::is_note_file(fd)))
        qv::act();
    return result;
}

namespace qv {
namespace {

struct RaceCase {
    const char* name;
    Moment when;
    Way how;
    bool same_line;  // the other program changes the line typed into here
};

const RaceCase kRaces[] = {
    {"BetweenCheckAndWriteInPlace", Moment::BetweenCheckAndWrite, Way::InPlace, false},
    {"BetweenCheckAndWriteInPlaceSameLine", Moment::BetweenCheckAndWrite, Way::InPlace, true},
    {"BetweenCheckAndWriteOlderFileMovedOver", Moment::BetweenCheckAndWrite, Way::OlderFileMovedOver, false},
    {"BetweenWriteAndStampInPlace", Moment::BetweenWriteAndStamp, Way::InPlace, false},
    {"BetweenWriteAndStampOlderFileMovedOver", Moment::BetweenWriteAndStamp, Way::OlderFileMovedOver, false},
};

// "Zeile {k}." for k = 1..5, with what was added to some of them.
std::string note_text(const std::string& line1, const std::string& line3, const std::string& line5) {
    return "# Plan\n\nZeile 1." + line1 + "\nZeile 2.\nZeile 3." + line3 + "\nZeile 4.\nZeile 5." + line5 + "\n";
}

void edit(Note& n, std::string body) {
    keep_current_text_as_base(n);
    n.body = std::move(body);
    n.dirty = true;
}

class SaveRace : public ::testing::TestWithParam<RaceCase> {};

TEST_P(SaveRace, AnotherProgramsWriteIsNeverTakenForOursNorWrittenOver) {
    const RaceCase& c = GetParam();
    const int runs = faults::trials(3);
    int seen_at_once = 0, seen_next_save = 0, merged = 0, copies = 0, journals_left = 0;
    std::size_t lost = 0;
    for (int run = 0; run < runs; ++run) {
        TempDir dir;
        const fs::path root = dir.path(), folder = root / "Notizen", path = folder / "Plan.md";
        ASSERT_TRUE(qv::create_directories(folder));
        ASSERT_TRUE(write_file_safe(path, note_text("", "", "")));
        ASSERT_TRUE(set_modified_time(path, Clock::now() - std::chrono::hours(2)));
        auto loaded = Note::load(path, false);
        ASSERT_TRUE(loaded);
        Note n = std::move(*loaded);

        const std::string typed = " hier getippt " + std::to_string(run);
        const std::string theirs = " von außen " + std::to_string(run);
        const std::string more = " weiter getippt " + std::to_string(run);
        edit(n, note_text(typed, "", ""));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Before the write the file holds the text as loaded; after it, ours.
        const bool before_ours = c.when == Moment::BetweenCheckAndWrite;
        intruder = Intruder{true, c.when, c.how, path,
                            c.same_line ? note_text(before_ours ? " anders" : typed + " anders", "", "")
                                        : note_text(before_ours ? "" : typed, "", theirs),
                            st.st_dev, st.st_ino, 0};
        SaveReport first;
        ASSERT_TRUE(n.save(root, &first));
        intruder.armed = false;
        EXPECT_EQ(intruder.acted, 1);
        // The user types on; the next save writes that.
        std::string body = n.body;
        body.insert(body.find("Zeile 3.") + std::strlen("Zeile 3."), more);
        edit(n, std::move(body));
        SaveReport second;
        ASSERT_TRUE(n.save(root, &second));

        seen_at_once += first.merged || first.conflict_copy;
        seen_next_save += second.merged || second.conflict_copy;
        merged += first.merged + second.merged;
        copies += (first.conflict_copy ? 1 : 0) + (second.conflict_copy ? 1 : 0);
        journals_left += faults::leftovers(folder);
        const std::string their_piece = c.same_line ? "Zeile 1. anders" : theirs;
        lost += bytes_missing({typed, more, their_piece}, note_texts(root));
        EXPECT_EQ(*read_file(path), n.to_text());
    }
    EXPECT_EQ(seen_at_once + seen_next_save, runs);
    EXPECT_EQ(journals_left, 0);
    report_lost(std::string("another program writes the note ") +
                    (c.when == Moment::BetweenCheckAndWrite ? "between the check and the write"
                                                            : "between the write and the stamp") +
                    (c.how == Way::InPlace ? ", in place" : ", moving an older file over it") +
                    (c.same_line ? ", on the line typed into" : ""),
                std::to_string(runs) + " saves; its write seen by the same save " + std::to_string(seen_at_once) +
                    ", by the next save " + std::to_string(seen_next_save) + ", taken for ours or written over " +
                    std::to_string(runs - seen_at_once - seen_next_save) + "; " + std::to_string(merged) +
                    " merged, " + std::to_string(copies) + " conflict copies, " + std::to_string(journals_left) +
                    " journals left",
                lost);
}

INSTANTIATE_TEST_SUITE_P(Moments, SaveRace, ::testing::ValuesIn(kRaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qv
