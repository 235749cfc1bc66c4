// Saves that cannot be done: a full disk, a read-only note with the app as
// an unprivileged user, an immutable note, a read-only file system. The save
// fails with the system's error text, the file keeps its content, mode and
// identity, the text stays in memory unsaved, and nothing is left behind.
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include "fault_support.hpp"
#include "store/vault.hpp"

namespace qv::faults {
namespace {

// This number serves as both user id and group id. chown and setuid take it as it is, so no
// account with it has to exist.
constexpr uid_t kNobody = 65534;

// What a failed save must leave alone. The inode number is part of it because a file replaced by a
// rename can have the same content and mode and still be another file; hard links to the old one
// would then no longer follow it.
struct FileState {
    std::string content;
    mode_t mode = 0;
    ino_t ino = 0;
    bool operator==(const FileState&) const = default;
};
// Taken before and after a save and compared. A file that cannot be read gives the marker text
// instead of ending the test, so a note that vanished or lost its readability compares unequal to
// its earlier state and is counted as damage.
FileState state_of(const fs::path& p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    auto text = read_file(p);
    return {text ? *text : "<unreadable>", st.st_mode, st.st_ino};
}

// Fills the disk and then frees `free_bytes` again.
void fill_leaving(const fs::path& filler, std::size_t free_bytes) {
    {
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string chunk(4096, 'f');
        // A short write still counts as progress and the loop goes on; it ends at the first call
        // that writes nothing, when not one more byte fits.
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        ::close(fd);
    }
    // The bytes written were not counted, so the size is read back from the file. A filler of 200
    // KiB with 8192 bytes to free is cut to 192 KiB; one that is no larger than the amount to free
    // is cut to nothing, which keeps the new length from going negative.
    struct stat st {};
    ::stat(filler.c_str(), &st);
    ::truncate(filler.c_str(), st.st_size > static_cast<off_t>(free_bytes) ? st.st_size - static_cast<off_t>(free_bytes) : 0);
}

// Walks the free space from 0 to 96 KiB in steps of 4, which makes 25 saves of a 30 KiB text over
// a 20 KiB one. The range is meant to start where the save must fail and to end where it can
// succeed. Results are summed over the rounds and judged at the end.
TEST(DiskFull, FailedSavesKeepTheOldFileAndTheText) {
    SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path root = disk.path() / "Tresor", filler = disk.path() / "Füllung";
    const std::size_t old_size = 20 * 1024, new_size = 30 * 1024;
    int attempts = 0, failed = 0, succeeded = 0, wrong_error = 0, left = 0;
    std::size_t lost = 0;
    for (std::size_t free_kib = 0; free_kib <= 96; free_kib += 4) {
        // Each round begins without the old filler, because the vault and its first note need room
        // of their own before the shortage starts.
        fs::remove_all(root);
        fs::remove(filler);
        auto opened = Vault::open(root);
        ASSERT_TRUE(opened.ok()) << opened.error();
        Vault v = std::move(*opened);
        auto made = v.create_note(std::nullopt, {}, version_text(0, old_size));
        ASSERT_TRUE(made.ok());
        Note& note = v.notes.back();
        ASSERT_FALSE(note.dirty);
        const FileState before = state_of(note.path);

        // The disk is filled only now, after the note is on it and its state is recorded, so the
        // shortage meets the save alone. Body and dirty flag are then set by hand, since no editor
        // is involved.
        fill_leaving(filler, free_kib * 1024);
        note.body = version_text(1, new_size);
        note.dirty = true;
        ++attempts;
        const Status saved = note.save();
        const FileState after = state_of(note.path);
        if (saved) {
            ++succeeded;
            if (after.content != note.to_text()) lost += new_size;
        } else {
            ++failed;
            if (saved.error().find("No space left on device") == std::string::npos) ++wrong_error;
            if (!(after == before)) lost += old_size;                              // the old file was damaged
            if (!note.dirty || note.body != version_text(1, new_size)) lost += new_size;  // the text was dropped
            // Once there is room again, the same note saves.
            fs::remove(filler);
            // The retry uses the same Note object without reloading it, so it can succeed only if
            // the failed save left the object fit to be saved again.
            if (!note.save() || state_of(note.path).content != note.to_text()) lost += new_size;
        }
        left += leftovers(note.path.parent_path());
        // What the next start finds is one of the two complete texts.
        auto again = Vault::open(root);
        // A second Vault on the same folder gets the body from the disk and not from the memory of
        // the first one.
        ASSERT_TRUE(again.ok());
        const std::string& body = again->notes.back().body;
        if (!version_of(body, new_size) && !version_of(body, old_size)) lost += new_size;
    }
    // The settings file under a full disk.
    fs::remove_all(root);
    auto opened = Vault::open(root);
    ASSERT_TRUE(opened.ok());
    const std::string settings_before = read_file(root / ".quorvel" / "settings.json").value();
    // A filler remaining from the last round is truncated and grown again, so its earlier size
    // does not matter here.
    fill_leaving(filler, 0);
    // The name alone is 64 KiB, so with no room left the new settings cannot fit, not even into
    // the space of a small existing file.
    opened->settings.name = std::string(64 * 1024, 'n');
    const Status settings_saved = opened->save_settings();
    if (read_file(root / ".quorvel" / "settings.json").value() != settings_before) lost += settings_before.size();
    left += leftovers(root / ".quorvel");
    fs::remove(filler);

    report("disk full (256 KB tmpfs, 0-96 KB free)",
           std::to_string(attempts) + " saves, " + std::to_string(failed) + " failed with the system's error, " +
               std::to_string(succeeded) + " succeeded, " + std::to_string(wrong_error) + " other errors, " +
               std::to_string(left) + " leftover files, settings save " + (settings_saved ? "succeeded" : "failed"),
           lost);
    // Both outcomes must have occurred. If all rounds had gone the same way, the range of free
    // space would have missed the limit and half of the checks above would not have run.
    EXPECT_GT(failed, 0);
    EXPECT_GT(succeeded, 0);
    EXPECT_EQ(wrong_error, 0);
    EXPECT_FALSE(settings_saved.ok());
    EXPECT_EQ(left, 0);
    EXPECT_EQ(lost, 0u);
}

// The app as a normal user: a note with mode 0444 is not replaced.
TEST(ReadOnlyNote, UnprivilegedSaveFailsAndTheFileStaysAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    const fs::path root = dir.path() / "Tresor", file = root / "Notizen" / "Fest.md", link = root / "Verweis.md";
    ASSERT_TRUE(qv::create_directories(root / "Notizen"));
    ASSERT_TRUE(write_file_safe(file, "# Fest\nalter Text\n"));
    // A second name for the same inode. Writing into the file would change what both names show,
    // while replacing it would part them.
    ASSERT_EQ(::link(file.c_str(), link.c_str()), 0);
    // Opened once while still root, so that the files a vault creates for itself exist before the
    // ownership of the whole tree is handed over.
    ASSERT_TRUE(Vault::open(root).ok());
    for (const auto& e : fs::recursive_directory_iterator(root)) (void)::lchown(e.path().c_str(), kNobody, kNobody);
    (void)::chown(root.c_str(), kNobody, kNobody);
    ::chmod(file.c_str(), 0444);
    // Recorded after the link, the change of owner and the chmod, because the mode is compared
    // too. The child owns the folder and could replace the file by a rename, so mode 0444 is the
    // only thing meant to stop the save.
    const FileState before = state_of(file);

    std::string error_text = "<none>";
    // The child has its own memory, so the error text comes back through this pipe; its exit code
    // says only how far it got.
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    // Exit codes: 3 the user could not be changed, 4 the vault did not open, 5 the save succeeded,
    // 6 it failed but the note counts as saved, 7 the note was not found, 0 the expected failure.
    const int code = run_in_child([&] {
        ::close(pipefd[0]);
        // Groups go first and the user id last, because after setuid the process may no longer
        // change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 3;
        auto v = Vault::open(root);
        if (!v) return 4;
        for (Note& n : v->notes) {
            if (n.path.filename() != "Fest.md") continue;
            n.body = "neuer Text, der nicht gespeichert werden kann\n";
            n.dirty = true;
            const Status saved = n.save();
            if (saved) return 5;
            (void)!::write(pipefd[1], saved.error().data(), saved.error().size());
            return n.dirty ? 0 : 6;
        }
        return 7;
    });
    ::close(pipefd[1]);
    char buf[512];
    const ssize_t got = ::read(pipefd[0], buf, sizeof buf);
    ::close(pipefd[0]);
    if (got > 0) error_text.assign(buf, static_cast<std::size_t>(got));
    if (code == 4) GTEST_SKIP() << "the temporary folder is not reachable by an unprivileged user";
    const FileState after = state_of(file);
    const std::size_t lost = after == before && read_file(link).value() == before.content ? 0 : before.content.size();
    report("read-only note (0444, unprivileged user)",
           std::string("save ") + (code == 0 ? "failed" : "did not fail") + " with \"" + error_text + "\", mode " +
               (after.mode == before.mode ? "kept" : "changed") + ", " + std::to_string(leftovers(file.parent_path())) +
               " leftover files",
           lost);
    EXPECT_EQ(code, 0);
    EXPECT_NE(error_text.find("Permission denied"), std::string::npos) << error_text;
    EXPECT_EQ(after, before);
    EXPECT_EQ(leftovers(file.parent_path()), 0);
    EXPECT_EQ(lost, 0u);
}

// Returns false where the file system has no such flags or the process may not change them. The
// flags are read first so that the others on the file survive. Opening for reading is enough, and
// is also the way in once the flag is set, as an immutable file cannot be opened for writing.
bool set_immutable(const fs::path& p, bool on) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return ok;
}

TEST(ImmutableNote, SaveFailsAndTheFileStaysAsItWas) {
    TempDir dir;
    const fs::path root = dir.path() / "Tresor", file = root / "Notizen" / "Fest.md";
    ASSERT_TRUE(qv::create_directories(root / "Notizen"));
    ASSERT_TRUE(write_file_safe(file, "# Fest\nalter Text\n"));
    if (!set_immutable(file, true)) GTEST_SKIP() << "the immutable flag cannot be set here";
    auto v = Vault::open(root);
    ASSERT_TRUE(v.ok());
    const FileState before = state_of(file);
    Note& n = v->notes[0];
    n.body = "neu\n";
    n.dirty = true;
    const Status saved = n.save();
    const FileState after = state_of(file);
    // Cleared before the results are judged: even root cannot delete an immutable file, so the
    // temporary folder could not be removed with the flag still set.
    set_immutable(file, false);
    report("immutable note", std::string("save ") + (saved ? "succeeded" : "failed with \"" + saved.error() + "\""),
           after == before ? 0 : before.content.size());
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("Operation not permitted"), std::string::npos) << saved.error();
    EXPECT_EQ(after, before);
    EXPECT_TRUE(n.dirty);
    EXPECT_EQ(leftovers(file.parent_path()), 0);
}

TEST(ReadOnlyFileSystem, SaveFailsAndTheFileStaysAsItWas) {
    SmallDisk disk(256 * 1024);
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path root = disk.path() / "Tresor";
    Vault v;
    {
        auto opened = Vault::open(root);
        ASSERT_TRUE(opened.ok());
        v = std::move(*opened);
    }
    ASSERT_TRUE(v.create_note(std::nullopt, {}, "# Fest\nalter Text\n").ok());
    const fs::path file = v.notes[0].path;
    const FileState before = state_of(file);
    // The note had to be created before this, as nothing can be afterwards. Linux also refuses
    // such a remount while a file on the disk is open for writing.
    ASSERT_TRUE(disk.remount_read_only());
    Note& n = v.notes[0];
    n.body = "neu\n";
    n.dirty = true;
    const Status saved = n.save();
    // No setting was changed, yet the call must still report that it could not write.
    const Status settings = v.save_settings();
    report("read-only file system",
           std::string("note save ") + (saved ? "succeeded" : "failed with \"" + saved.error() + "\"") +
               ", settings save " + (settings ? "succeeded" : "failed"),
           state_of(file) == before ? 0 : before.content.size());
    EXPECT_FALSE(saved.ok());
    EXPECT_NE(saved.error().find("Read-only file system"), std::string::npos) << saved.error();
    EXPECT_FALSE(settings.ok());
    EXPECT_EQ(state_of(file), before);
    EXPECT_TRUE(n.dirty);
}

}  // namespace
}  // namespace qv::faults
