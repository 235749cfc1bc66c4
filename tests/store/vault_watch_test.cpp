// The folder watcher behind the periodic rescan: an idle rescan does no walk,
// and whatever changes behind the app's back is found by the next rescan
// exactly as a fresh scan finds it.
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <random>

#include "watch_fixture.hpp"

namespace qv {
namespace {

TEST_F(Watch, IdleRescanDoesNoWalk) {
    put("Notizen/a.md", "a");
    put("A/b/c.md", "c");
    put(".trash/alt.md", "alt");
    Vault v = open();
    ASSERT_TRUE(v.watch.active());
    EXPECT_EQ(v.full_scans, 1u);  // the open's own walk
    const auto before = summary(v);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(rescan_walks(v));
    EXPECT_EQ(summary(v), before);
    // Root, Notizen, A, A/b, the trash.
    EXPECT_EQ(v.watch.watched_folders(), 5u);
}

TEST_F(Watch, ChangesBehindTheAppsBackAreFoundByTheNextRescan) {
    struct Case {
        const char* name;
        std::function<void()> setup;   // before the vault is opened
        std::function<void()> change;  // behind its back afterwards
        bool found;                    // false: nothing a walk would find changed
    };
    const std::vector<Case> cases = {
        {"new file", [] {}, [&] { put("Notizen/neu.md", "neu"); }, true},
        {"edited in place", [&] { put("Notizen/a.md", "alt"); }, [&] { edit_in_place("Notizen/a.md", "neu"); }, true},
        {"only a new time", [&] { put("Notizen/a.md", "alt"); },
         [&] { (void)set_modified_time(root / "Notizen/a.md", Clock::now() + std::chrono::hours(2)); }, true},
        {"deleted", [&] { put("Notizen/a.md", "a"); }, [&] { fs::remove(root / "Notizen/a.md"); }, true},
        {"new folder with a note", [] {}, [&] { put("Neu/n.md", "n"); }, true},
        {"new folder tree at once", [] {}, [&] { put("Neu/Unter/Tief/n.md", "n"); }, true},
        {"into the existing trash", [&] { put("Notizen/a.md", "a"); put(".trash/alt.md", "alt"); },
         [&] { move("Notizen/a.md", ".trash/a.md"); }, true},
        {"into a new trash", [&] { put("Notizen/a.md", "a"); }, [&] { move("Notizen/a.md", ".trash/a.md"); }, true},
        {"into a trash subfolder", [&] { put(".trash/Unter/alt.md", "alt"); },
         [&] { put(".trash/Unter/neu.md", "neu"); }, true},
        {"trash moved in from outside",
         [&] {
             fs::create_directories(dir.path() / "aussen");
             (void)write_file_safe(dir.path() / "aussen" / "alt.md", "alt");
         },
         [&] { fs::rename(dir.path() / "aussen", root / ".trash"); }, true},
        {"trash emptied", [&] { put(".trash/alt.md", "alt"); }, [&] { fs::remove_all(root / ".trash"); }, true},
        {"folder renamed", [&] { put("A/a.md", "a"); }, [&] { move("A", "B"); }, true},
        {"folder hidden", [&] { put("A/a.md", "a"); }, [&] { move("A", ".A"); }, true},
        {"folder out of the image folder", [&] { put("Bilder/Sub/x.md", "x"); }, [&] { move("Bilder/Sub", "Sub"); },
         true},
        {"note renamed to text", [&] { put("Notizen/a.md", "a"); }, [&] { move("Notizen/a.md", "Notizen/a.txt"); },
         true},
        {"text renamed to note", [&] { put("Notizen/a.txt", "a"); }, [&] { move("Notizen/a.txt", "Notizen/a.md"); },
         true},
        {"folder moved in from outside",
         [&] {
             fs::create_directories(dir.path() / "aussen" / "Tief");
             (void)write_file_safe(dir.path() / "aussen" / "Tief" / "x.md", "x");
         },
         [&] { fs::rename(dir.path() / "aussen", root / "Aussen"); }, true},
        {"image folder's name deeper down", [&] { put("X/a.md", "a"); }, [&] { put("X/Bilder/b.md", "b"); }, true},
        {"settings file", [] {}, [&] { put(".quorvel/settings.json", "{}"); }, false},
        {"text file", [] {}, [&] { put("Notizen/liste.txt", "x"); }, false},
        {"in the image folder", [&] { put("Bilder/alt.png", "x"); }, [&] { put("Bilder/x.md", "x"); }, false},
        {"new image folder", [] {}, [&] { put("Bilder/x.md", "x"); }, false},
        {"node_modules", [] {}, [&] { put("node_modules/a.md", "a"); }, false},
        {"hidden file", [] {}, [&] { put("Notizen/.entwurf.md", "x"); }, false},
        {"hidden folder", [] {}, [&] { put(".git/x.md", "x"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(dir.path(), ec);
        fs::create_directories(dir.path());
        c.setup();
        Vault v = open();
        EXPECT_FALSE(rescan_finds(v));
        c.change();
        EXPECT_EQ(rescan_finds(v), c.found);
        EXPECT_EQ(summary(v), fresh());
        EXPECT_FALSE(rescan_finds(v));  // and quiet again
    }
}

// A note file changed, made, removed or renamed by another program is
// settled from the watcher's report, without a walk: what changed is read,
// and the rescan tells whether notes only were read again in place or the
// list itself changed.
TEST_F(Watch, ChangedNoteFilesAreSettledWithoutAWalk) {
    struct Case {
        const char* name;
        std::function<void()> change;
        bool relisted;                    // false: read again in place
        std::vector<std::string> reloaded;  // in place: these notes
    };
    const std::vector<Case> cases = {
        {"edited in place", [&] { edit_in_place("Notizen/m.md", "fremd"); }, false, {"Notizen/m.md"}},
        {"two edited", [&] { edit_in_place("Notizen/z.md", "z2"); edit_in_place("A/a.md", "a2"); }, false,
         {"A/a.md", "Notizen/z.md"}},
        {"only a new time",
         [&] { (void)set_modified_time(root / "Notizen/m.md", Clock::now() + std::chrono::hours(2)); }, false,
         {"Notizen/m.md"}},
        {"new file in the middle", [&] { put("Notizen/n.md", "neu"); }, true, {}},
        {"new file in the trash", [&] { put(".trash/u.md", "neu"); }, true, {}},
        {"deleted", [&] { fs::remove(root / "Notizen/m.md"); }, true, {}},
        {"renamed (a walk follows the move)", [&] { move("Notizen/m.md", "A/0.md"); }, true, {}},
        {"no longer UTF-8", [&] { edit_in_place("Notizen/m.md", "\xff\xfe"); }, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove_all(dir.path(), ec);
        fs::create_directories(dir.path());
        put("A/a.md", "a");
        put("Notizen/a.md", "a");
        put("Notizen/m.md", "m");
        put("Notizen/z.md", "z");
        put(".trash/t.md", "t");
        Vault v = open();
        c.change();
        const std::size_t walks = v.full_scans;
        const RescanChange change = v.rescan();
        EXPECT_EQ(v.full_scans, walks + (std::string(c.name).find("walk") != std::string::npos ? 1 : 0));
        EXPECT_EQ(change.relisted, c.relisted);
        std::vector<std::string> reloaded;
        for (std::size_t i : change.reloaded) reloaded.push_back(v.display_path(v.notes[i].path));
        EXPECT_EQ(reloaded, c.reloaded);
        EXPECT_EQ(summary(v), fresh());
        EXPECT_FALSE(rescan_finds(v));
    }
}

// Random changes behind the app's back and of its own, a rescan after each
// few: the settled list is always what a walk finds.
TEST_F(Watch, RandomChangesSettleAsAWalkFinds) {
    std::mt19937 rng(16);
    const std::vector<std::string> places = {"Notizen/a.md", "Notizen/b.md", "Notizen/c d.md", "A/x.md",
                                             "A/B/y.md",     "z.md",         ".trash/t.md",    "A/B/a.md"};
    // Each write by the other program gets a time of its own: two writes
    // within one tick of the file system's clock are told apart by no scan.
    int tick = 0;
    const auto written = [&](const std::string& p) {
        (void)set_modified_time(root / p, Clock::now() + std::chrono::hours(1) + std::chrono::seconds(++tick));
    };
    for (const std::string& p : places) {
        put(p, p);
        written(p);
    }
    Vault v = open();
    const auto pick = [&] { return places[rng() % places.size()]; };
    for (int round = 0; round < 160; ++round) {
        SCOPED_TRACE(round);
        for (int k = static_cast<int>(rng() % 3); k >= 0; --k) {
            const std::string p = pick();
            switch (rng() % 8) {
                case 0:
                    edit_in_place(p, "edit " + std::to_string(round));
                    written(p);
                    break;
                case 1: fs::remove(root / p); break;
                case 2:
                    put(p, "neu " + std::to_string(round));
                    written(p);
                    break;
                case 3:
                    if (fs::exists(root / p)) move(p, pick());
                    break;
                case 4:
                    if (has_note(v, root / p)) {
                        Note& n = v.notes[at(v, p)];
                        n.body = "eigen " + std::to_string(round);
                        n.dirty = true;
                        (void)n.save();
                    }
                    break;
                case 5:  // the app renames a note after its new title
                    if (has_note(v, root / p)) {
                        const std::size_t i = at(v, p);
                        v.notes[i].body = "# T" + std::to_string(round % 4) + "\n";
                        v.notes[i].dirty = true;
                        (void)v.notes[i].save();
                        (void)v.rename_note_to_title(i);
                    }
                    break;
                case 6:  // the app moves a note to the trash, or back, or elsewhere
                    if (has_note(v, root / p)) {
                        const std::size_t i = at(v, p);
                        if (v.notes[i].in_trash)
                            (void)v.restore_from_trash(i);
                        else if (rng() % 2)
                            (void)v.move_to_trash(i);
                        else
                            (void)v.move_note_to_folder(i, "A");
                    }
                    break;
                case 7:  // the app makes a note
                    (void)v.create_note(std::string("Notizen"), {}, "# Neu " + std::to_string(round) + "\n");
                    break;
            }
        }
        // The vault's lookup by path is every note's plain answer.
        for (std::size_t i = 0; i < v.notes.size(); ++i) {
            std::vector<std::size_t> plain;
            for (std::size_t k = 0; k < v.notes.size(); ++k)
                if (same_path(v.notes[k].path, v.notes[i].path)) plain.push_back(k);
            ASSERT_EQ(v.notes_at(v.notes[i].path), plain) << v.notes[i].path;
        }
        v.rescan();
        // What a walk gives from the same state (unsaved notes kept as they
        // are), and with nothing unsaved what a fresh open gives.
        const auto settled = summary(v);
        v.rescan_full();
        ASSERT_EQ(settled, summary(v));
        if (std::none_of(v.notes.begin(), v.notes.end(), [](const Note& n) { return n.dirty; }))
            ASSERT_EQ(settled, fresh());
    }
}

TEST_F(Watch, NewFoldersAreWatchedAtEveryDepth) {
    Vault v = open();
    fs::create_directories(root / "Neu");
    EXPECT_TRUE(rescan_finds(v));
    fs::create_directories(root / "Neu" / "Unter");
    EXPECT_TRUE(rescan_finds(v));
    put("Neu/Unter/n.md", "erst");
    EXPECT_TRUE(rescan_finds(v));
    ASSERT_TRUE(has_note(v, root / "Neu/Unter/n.md"));
    edit_in_place("Neu/Unter/n.md", "dann");
    EXPECT_TRUE(rescan_finds(v));
    EXPECT_EQ(v.notes[at(v, "Neu/Unter/n.md")].body, "dann");
    EXPECT_FALSE(rescan_finds(v));
    EXPECT_EQ(summary(v), fresh());
}

TEST_F(Watch, WatchesOfFoldersLeftByTheWalkAreDropped) {
    put("A/a.md", "a");
    put("B/b.md", "b");
    Vault v = open();
    const std::size_t watched = v.watch.watched_folders();
    move("A", ".A");
    fs::remove_all(root / "B");
    EXPECT_TRUE(rescan_finds(v));
    EXPECT_EQ(v.watch.watched_folders(), watched - 2);
    // What happens in the hidden folder is no business of the scan any more.
    put(".A/neu.md", "neu");
    edit_in_place(".A/a.md", "anders");
    EXPECT_FALSE(rescan_finds(v));
    // Back in sight, it is watched again.
    move(".A", "A");
    EXPECT_TRUE(rescan_finds(v));
    edit_in_place("A/a.md", "wieder");
    EXPECT_TRUE(rescan_finds(v));
    EXPECT_EQ(summary(v), fresh());
}

TEST_F(Watch, ChangedImageFolderSettingWalksAgain) {
    put("Fotos/x.md", "x");
    put("Bilder/y.md", "y");
    Vault v = open();
    v.settings.image_folder = "Fotos";
    EXPECT_TRUE(rescan_finds(v));
    EXPECT_TRUE(has_note(v, root / "Bilder/y.md"));
    EXPECT_FALSE(has_note(v, root / "Fotos/x.md"));
    EXPECT_FALSE(rescan_finds(v));
    // Now "Bilder" is an ordinary folder and watched as one.
    put("Bilder/z.md", "z");
    EXPECT_TRUE(rescan_finds(v));
    EXPECT_TRUE(has_note(v, root / "Bilder/z.md"));
}

TEST_F(Watch, OverflowedEventQueueWalks) {
    long limit = 0;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    if (limit <= 0 || limit > 200000) GTEST_SKIP() << "queue limit " << limit;
    put("Notizen/a.txt", "a");
    put("Notizen/b.txt", "b");
    Vault v = open();
    // Attribute changes of files the scan ignores, alternating so that the
    // kernel cannot fold them into one: only the lost queue makes a walk.
    for (long i = 0; i <= limit; ++i)
        (void)set_modified_time(root / (i % 2 ? "Notizen/a.txt" : "Notizen/b.txt"),
                                Clock::now() + std::chrono::seconds(i));
    EXPECT_TRUE(rescan_walks(v));
    EXPECT_FALSE(rescan_walks(v));
}

TEST_F(Watch, WithoutInotifyEveryRescanWalks) {
    put("Notizen/a.md", "a");
    Vault v = open();
    v.watch = VaultWatch::start(WatchOptions{.use_inotify = false});
    EXPECT_FALSE(v.watch.active());
    EXPECT_TRUE(rescan_walks(v));
    EXPECT_TRUE(rescan_walks(v));
    put("Notizen/b.md", "b");
    EXPECT_TRUE(rescan_walks(v));
    EXPECT_EQ(summary(v), fresh());

    Vault plain;  // never opened: no watcher either
    plain.root = root;
    EXPECT_TRUE(rescan_walks(plain));
    EXPECT_TRUE(rescan_walks(plain));
    EXPECT_EQ(summary(plain), summary(v));
}

TEST_F(Watch, WatchLimitReachedFallsBackToWalkingEveryTime) {
    put("A/B/a.md", "a");
    Vault v = open();
    v.watch = VaultWatch::start(WatchOptions{.max_watches = 2});  // the root and A, not B
    ASSERT_TRUE(v.watch.active());
    EXPECT_TRUE(rescan_walks(v));
    EXPECT_TRUE(rescan_walks(v));
    edit_in_place("A/B/a.md", "unbewacht");
    EXPECT_TRUE(rescan_walks(v));
    EXPECT_EQ(v.notes[at(v, "A/B/a.md")].body, "unbewacht");

    // Room for all: quiet after one walk.
    v.watch = VaultWatch::start(WatchOptions{.max_watches = 16});
    EXPECT_TRUE(rescan_walks(v));
    EXPECT_FALSE(rescan_walks(v));
}

TEST_F(Watch, MovedVaultKeepsWatching) {
    Vault v = open();
    Vault moved = std::move(v);
    EXPECT_TRUE(moved.watch.active());
    EXPECT_FALSE(rescan_finds(moved));
    put("Notizen/neu.md", "neu");
    EXPECT_TRUE(rescan_finds(moved));
    EXPECT_TRUE(has_note(moved, root / "Notizen/neu.md"));

    Vault assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(rescan_finds(assigned));
    fs::remove(root / "Notizen/neu.md");
    EXPECT_TRUE(rescan_finds(assigned));
    EXPECT_TRUE(assigned.notes.empty());
}

TEST_F(Watch, RescanRightAfterTheAppsOwnOperationsSeesThem) {
    put("Notizen/a.md", "a");
    Vault v = open();
    const fs::path created = *v.create_note(std::nullopt, {}, "# Neu\n");
    v.rescan();
    EXPECT_EQ(summary(v), fresh());
    EXPECT_TRUE(has_note(v, created));

    ASSERT_TRUE(v.move_to_trash(at(v, "Notizen/a.md")).ok());
    v.rescan();
    EXPECT_EQ(summary(v), fresh());

    const std::size_t before = v.full_scans;
    ASSERT_TRUE(v.create_folder("Projekte/2024").ok());  // walks in any case
    EXPECT_EQ(v.full_scans, before + 1);
    EXPECT_EQ(summary(v), fresh());
    ASSERT_TRUE(v.move_folder("Projekte", "Archiv").ok());
    v.rescan();
    EXPECT_EQ(summary(v), fresh());
    EXPECT_FALSE(rescan_finds(v));
}

}  // namespace
}  // namespace qv
