/*
 * Exercises the storage helpers on fixed inputs and on real files: UTF-8 and Unicode text,
 * whole-file writes, renames, path comparison and month names. Each test that touches files works
 * in its own TempDir, so none depends on what another leaves behind. The write tests go from plain
 * create and replace over refused targets to journal recovery, file identity, links and writes
 * guarded by a callback. Several finish by counting or listing the folder's entries, because a
 * leftover helper file would not show in the written text.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "journal_fixture.hpp"
#include "store/checked_write.hpp"
#include "store/fs.hpp"
#include "store/hash.hpp"
#include "store/text.hpp"
#include "store/timefmt.hpp"
#include "test_support.hpp"

using namespace qv;

// Each bad sample breaks a different rule: C0 AF spells "/" in two bytes, ED A0 80 is U+D800, F4
// 90 80 80 is U+110000 and so one past the last code point, E2 82 lacks its third byte, and FF
// never occurs in UTF-8.
TEST(Utf8, RejectsIllFormedSequences) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"Grüße 🐾", true},      {"\xC0\xAF", false},         {"\xED\xA0\x80", false},  // overlong, surrogate
        {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false},    {"abc\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    // The one bad byte becomes one U+FFFD (EF BF BD). The literal is split because a \x escape
    // takes every hex digit after it and would swallow the "b".
    EXPECT_EQ(to_valid_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

// The sample has 1 + 4 + 2 = 7 bytes but three code points, so counting or cutting by bytes would
// fail here; taking two characters keeps five bytes.
TEST(Utf8, CountsAndCutsByCodePoint) {
    const std::string s = "a🐾ü";
    EXPECT_EQ(char_count(s), 3u);
    EXPECT_EQ(take_chars(s, 2), "a🐾");
    EXPECT_EQ(u32_from_utf8(s), U"a🐾ü");
    EXPECT_EQ(utf8_from_u32(U"a🐾ü"), s);
}

TEST(UnicodeText, ClassesTrimAndLowerCase) {
    EXPECT_TRUE(is_white_space(0x00A0));
    EXPECT_FALSE(is_white_space(0x200B));
    EXPECT_TRUE(is_letter(U'ß'));
    EXPECT_TRUE(is_digit(U'٣'));
    // Trimming goes by Unicode white space, so U+00A0 and U+3000 go at the ends while the blank
    // between x and y stays.
    EXPECT_EQ(trim("\u00A0 x y\u3000\n"), "x y");
    EXPECT_EQ(trim("   "), "");
    // Lowering can change the length and depends on position: "İ" becomes "i" plus a combining
    // dot, and the second sigma takes its word-final form.
    EXPECT_EQ(to_lower("ÄÖÜ İ ΣΣ"), "äöü i̇ σς");
    EXPECT_TRUE(equals_ignore_ascii_case("Tags", "tAGS"));
}

TEST(SafeWrite, CreatesReplacesAndKeepsNoTemporaryFile) {
    TempDir dir;
    const auto p = dir.path() / "a.md";
    ASSERT_TRUE(write_file_safe(p, "eins").ok());
    ASSERT_TRUE(write_file_safe(p, "zwei, länger").ok());
    EXPECT_EQ(*read_file(p), "zwei, länger");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST(SafeWrite, FailureLeavesOldContent) {
    TempDir dir;
    const auto folder = dir.path() / "ro";
    ASSERT_TRUE(qv::create_directories(folder));
    const auto p = folder / "a.md";
    ASSERT_TRUE(write_file_safe(p, "alt").ok());
    // Permission bits do not stop root, for one, so the test is skipped where the folder cannot be
    // locked. The lock is undone first, as a half-locked folder could hinder the cleanup.
    if (!set_unwritable(folder, p, true)) {
        set_unwritable(folder, p, false);
        GTEST_SKIP() << "cannot make a folder unwritable here";
    }
    const Status st = write_file_safe(p, "neu, viel länger als vorher");
    // Unlocked before the expectations, so the folder can be read and removed whatever they
    // report; the result is already held in `st`.
    set_unwritable(folder, p, false);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(*read_file(p), "alt");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

// An existing folder must survive as a folder even though its name looks like a note's, and a
// missing parent makes the write fail.
TEST(SafeWrite, RefusesFoldersAndMissingParents) {
    TempDir dir;
    const auto p = dir.path() / "folder.md";
    fs::create_directory(p);
    EXPECT_FALSE(write_file_safe(p, "x").ok());
    EXPECT_TRUE(fs::is_directory(p));
    EXPECT_FALSE(write_file_safe(dir.path() / "nope" / "a.md", "x").ok());
}

// The name has 253 bytes, two below the usual limit of 255. A helper file named by adding a suffix
// such as ".tmp" to it would be too long, so helper names must not grow from the target's.
TEST(SafeWrite, NamesNearTheLengthLimit) {
    TempDir dir;
    const auto p = dir.path() / (std::string(250, 'x') + ".md");
    ASSERT_TRUE(write_file_safe(p, "eins").ok());
    ASSERT_TRUE(write_file_safe(p, "zwei").ok());
    EXPECT_EQ(*read_file(p), "zwei");
}

TEST(Rename, NeverReplaces) {
    TempDir dir;
    const auto a = dir.path() / "a", b = dir.path() / "b";
    ASSERT_TRUE(write_file_safe(a, "A").ok());
    ASSERT_TRUE(write_file_safe(b, "B").ok());
    EXPECT_FALSE(rename_noreplace(a, b).ok());
    EXPECT_EQ(*read_file(b), "B");
    // This also shows that the refused rename left its source in place, since "a" can still be
    // moved to a free name.
    EXPECT_TRUE(rename_noreplace(a, dir.path() / "c").ok());
}

TEST(Paths, ConfigFolderAndEquality) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/x/cfg");
    EXPECT_EQ(*config_folder(), fs::path("/x/cfg/QuorvelWriter"));
    // A relative XDG_CONFIG_HOME does not count, as the XDG base directory rules demand, so the
    // folder falls back to ".config" below HOME.
    ScopedEnv rel("XDG_CONFIG_HOME", "relative");
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(*config_folder(), fs::path("/home/u/.config/QuorvelWriter"));
    EXPECT_TRUE(same_path("/a/b/", "/a/./b"));
    EXPECT_FALSE(same_path("/a/b", "a/b"));
}

// Path equality is component by component, as the path's own iteration
// yields the components, empty and "." ones left out.
TEST(Paths, EqualityMatchesComponentComparison) {
    // A slow but plain reference for the comparison. A trailing slash yields an empty component
    // and is dropped, while ".." is kept: "/a/../b" and "/b" therefore differ.
    const auto by_components = [](const fs::path& a, const fs::path& b) {
        const auto parts = [](const fs::path& p) {
            std::vector<std::string> out;
            for (const auto& c : p)
                if (!c.empty() && c != ".") out.push_back(c.native());
            return out;
        };
        return parts(a) == parts(b);
    };
    // "" and "." both come down to no components and must be equal, while "/" keeps its root
    // component and so differs from them, just as "/a" differs from "a".
    const char* paths[] = {"",       ".",        "/",         "//",          "///",       "/.",      "/./",
                           "a",      "a/",       "a/.",       "./a",         "a//b",      "a/b",     "a/./b",
                           "/a",     "//a",      "/a/",       "/a/b",        "/a//b/",    "/a/b/.",  "/a/./b",
                           "/a/../b", "/b",      "a/..",      "..",          "/..",       "/a/b/c",  "/a/bc",
                           "/ab/c",  "/v/f1/note.md", "/v/f2/note.md", "/v/f1/other.md", "/v//f1/./note.md"};
    for (const char* a : paths)
        for (const char* b : paths) {
            EXPECT_EQ(same_path(a, b), by_components(a, b)) << '"' << a << "\" vs \"" << b << '"';
            // Keys must match exactly when the paths do, over every ordered pair including a path
            // with itself, so that a key can stand in for its path.
            EXPECT_EQ(same_path_key(a) == same_path_key(b), by_components(a, b)) << '"' << a << "\" vs \"" << b << '"';
        }
}

// Months count from 1. "März" is written out without a dot, while the shortened December carries
// one.
TEST(Time, GermanMonths) {
    EXPECT_EQ(german_month_abbrev(3), "März");
    EXPECT_EQ(german_month_abbrev(12), "Dez.");
}

// A write cut short leaves a journal beside the file; the next start
// finishes it. Forged or damaged journals are removed and never applied, and
// none writes outside its own folder.
TEST(SafeWrite, InterruptedWritesAreFinishedAndForgedJournalsIgnored) {
    TempDir dir;
    const auto p = dir.path() / "a.md";
    ASSERT_TRUE(write_file_safe(p, "alt"));
    const auto journal = [](std::string_view name, std::string_view data, bool intact) {
        return journal_bytes(name, data, intact);
    };
    // Writes with plain stdio, so that staging the leftovers does not run through the write under
    // test.
    auto put = [&](const std::string& file, const std::string& text) {
        std::FILE* f = std::fopen((dir.path() / file).c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    };
    // Four cases follow: an intact journal for an existing file, a damaged one for the same file,
    // an intact one whose name leads out of the folder, and an intact one for a file not there
    // yet.
    put(".quorvel-00000000000000a1.jnl", journal("a.md", "neu und ganz", true));
    put(".quorvel-00000000000000a2.jnl", journal("a.md", "kaputt", false));
    put(".quorvel-00000000000000a3.jnl", journal("../aussen.md", "fremd", true));
    put(".quorvel-00000000000000a4.jnl", journal("neu.md", "angelegt", true));
    put(".quorvel-1234.tmp", "älterer Rest, unbekannt wofür");  // not ours to judge: kept

    struct stat before {};
    ::stat(p.c_str(), &before);
    // Only a1 and a4 count as finished; a2 fails its check and a3 names a path outside.
    EXPECT_EQ(finish_interrupted_writes(dir.path()), 2u);
    EXPECT_EQ(*read_file(p), "neu und ganz");
    EXPECT_EQ(*read_file(dir.path() / "neu.md"), "angelegt");
    EXPECT_FALSE(path_taken(dir.path().parent_path() / "aussen.md"));
    struct stat after {};
    ::stat(p.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);  // finished in place
    std::vector<std::string> names;
    // The names are sorted before comparing because a directory iterator promises no order. All
    // four journals must be gone, applied or not.
    for (auto& e : fs::directory_iterator(dir.path())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".quorvel-1234.tmp", "a.md", "neu.md"}));
}

TEST(SafeWrite, KeepsTheFilesIdentityAndRefusesLinks) {
    TempDir dir;
    const auto p = dir.path() / "a.md", other = dir.path() / "b.md";
    ASSERT_TRUE(write_file_safe(p, "eins"));
    ::chmod(p.c_str(), 0640);
    // The hard link is a second name for the same inode. Replacing the file by renaming a new one
    // over it would leave "eins" under this name, so finding "drei" there at the end proves a
    // write in place.
    ASSERT_EQ(::link(p.c_str(), other.c_str()), 0);
    struct stat before {};
    ::stat(p.c_str(), &before);
    const auto created = file_times(p)->created;
    // First longer, then shorter: after "drei", bytes of the longer text would remain if the file
    // were not cut to its new length.
    ASSERT_TRUE(write_file_safe(p, "zwei, länger als vorher"));
    ASSERT_TRUE(write_file_safe(p, "drei"));
    struct stat after {};
    ::stat(p.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(file_times(p)->created, created);
    EXPECT_EQ(*read_file(other), "drei");

    // A symbolic link as the file, or as a folder below `within`, is not written through.
    const auto outside = dir.path() / "aussen";
    ASSERT_TRUE(qv::create_directories(outside));
    // The link's target does not exist, so a write that followed the link would create z.md in
    // `outside`; the emptiness check at the end would catch it.
    ASSERT_EQ(::symlink((outside / "z.md").c_str(), (dir.path() / "link.md").c_str()), 0);
    EXPECT_FALSE(write_file_safe(dir.path() / "link.md", "x"));
    const auto vault = dir.path() / "v";
    ASSERT_TRUE(qv::create_directories(vault));
    ASSERT_EQ(::symlink(outside.c_str(), (vault / "Bilder").c_str()), 0);
    // The third argument is the folder below which the path's folders are checked for links; the
    // error names the link itself.
    const Status through = write_file_safe(vault / "Bilder" / "x.png", "x", vault);
    EXPECT_FALSE(through);
    EXPECT_NE(through.error().find("„Bilder“ ist ein symbolischer Link"), std::string::npos) << through.error();
    EXPECT_FALSE(qv::create_directories(vault / "Bilder" / "neu", vault));
    EXPECT_FALSE(remove_file(vault / "Bilder" / "z.md", vault));
    EXPECT_TRUE(fs::is_empty(outside));
}

// A checked write shows its check the file it then writes into; the check
// may change what is written or refuse, and only once it agrees is a
// missing file (and its folder) made. The stamp handed back is the written
// file's own.
TEST(SafeWrite, CheckedWriteJudgesTheFileItWritesInto) {
    TempDir dir;
    const auto p = dir.path() / "neu" / "a.md";
    std::vector<std::string> seen;
    bool agree = false;
    // `agree` is captured by reference, so the same check refuses first and consents later. For an
    // existing file it puts the current text before the new data, which turns the write into an
    // append.
    const WriteCheck check = [&](const OpenedFile& file, std::string& data) -> Status {
        if (!file.exists()) {
            seen.push_back("<none>");
            return agree ? ok_status() : Status(Error{"nein"});
        }
        auto text = file.read();
        if (!text) return Error{text.error()};
        seen.push_back(*text);
        data = *text + data;
        return ok_status();
    };
    FileStamp written;
    std::string data = "eins\n";
    // A refusal leaves no trace: the parent folder is not made and the stamp stays unknown.
    EXPECT_FALSE(write_file_checked(p, data, dir.path(), check, written));
    EXPECT_FALSE(path_taken(p.parent_path()));
    EXPECT_FALSE(written.known());
    agree = true;
    ASSERT_TRUE(write_file_checked(p, data, dir.path(), check, written));
    data = "zwei\n";
    // The check reads "eins\n" and changes the caller's string to "eins\nzwei\n", which is then
    // what lands in the file.
    ASSERT_TRUE(write_file_checked(p, data, dir.path(), check, written));
    ASSERT_FALSE(seen.empty());
    // Only the first and last sightings are compared, which leaves open how often one write calls
    // the check.
    EXPECT_EQ(seen.front(), "<none>");
    EXPECT_EQ(seen.back(), "eins\n");
    EXPECT_EQ(data, "eins\nzwei\n");
    EXPECT_EQ(*read_file(p), "eins\nzwei\n");
    FileStamp there;
    ASSERT_TRUE(stamp_at(p, there));
    EXPECT_TRUE(same_metadata(written, there));
    EXPECT_EQ(written.path_hash, path_hash(p));
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(p.parent_path())) ++entries;
    EXPECT_EQ(entries, 1);  // no journal left
}
