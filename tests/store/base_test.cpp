#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "store/fs.hpp"
#include "store/text.hpp"
#include "store/timefmt.hpp"
#include "test_support.hpp"

using namespace qv;

TEST(Utf8, RejectsIllFormedSequences) {
    struct Case {
        const char* bytes;
        bool valid;
    } cases[] = {
        {"Grüße 🐾", true},      {"\xC0\xAF", false},         {"\xED\xA0\x80", false},  // overlong, surrogate
        {"\xF4\x90\x80\x80", false}, {"\xE2\x82", false},    {"abc\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.bytes), c.valid) << c.bytes;
    EXPECT_EQ(to_valid_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
}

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
    EXPECT_EQ(trim("\u00A0 x y\u3000\n"), "x y");
    EXPECT_EQ(trim("   "), "");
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
    if (!set_unwritable(folder, p, true)) {
        set_unwritable(folder, p, false);
        GTEST_SKIP() << "cannot make a folder unwritable here";
    }
    const Status st = write_file_safe(p, "neu, viel länger als vorher");
    set_unwritable(folder, p, false);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(*read_file(p), "alt");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1);  // no temporary file left behind
}

TEST(SafeWrite, RefusesFoldersAndMissingParents) {
    TempDir dir;
    const auto p = dir.path() / "folder.md";
    fs::create_directory(p);
    EXPECT_FALSE(write_file_safe(p, "x").ok());
    EXPECT_TRUE(fs::is_directory(p));
    EXPECT_FALSE(write_file_safe(dir.path() / "nope" / "a.md", "x").ok());
}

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
    EXPECT_TRUE(rename_noreplace(a, dir.path() / "c").ok());
}

TEST(Paths, ConfigFolderAndEquality) {
    ScopedEnv xdg("XDG_CONFIG_HOME", "/x/cfg");
    EXPECT_EQ(*config_folder(), fs::path("/x/cfg/QuorvelWriter"));
    ScopedEnv rel("XDG_CONFIG_HOME", "relative");
    ScopedEnv home("HOME", "/home/u");
    EXPECT_EQ(*config_folder(), fs::path("/home/u/.config/QuorvelWriter"));
    EXPECT_TRUE(same_path("/a/b/", "/a/./b"));
    EXPECT_FALSE(same_path("/a/b", "a/b"));
}

// Path equality is component by component, as the path's own iteration
// yields the components, empty and "." ones left out.
TEST(Paths, EqualityMatchesComponentComparison) {
    const auto by_components = [](const fs::path& a, const fs::path& b) {
        const auto parts = [](const fs::path& p) {
            std::vector<std::string> out;
            for (const auto& c : p)
                if (!c.empty() && c != ".") out.push_back(c.native());
            return out;
        };
        return parts(a) == parts(b);
    };
    const char* paths[] = {"",       ".",        "/",         "//",          "///",       "/.",      "/./",
                           "a",      "a/",       "a/.",       "./a",         "a//b",      "a/b",     "a/./b",
                           "/a",     "//a",      "/a/",       "/a/b",        "/a//b/",    "/a/b/.",  "/a/./b",
                           "/a/../b", "/b",      "a/..",      "..",          "/..",       "/a/b/c",  "/a/bc",
                           "/ab/c",  "/v/f1/note.md", "/v/f2/note.md", "/v/f1/other.md", "/v//f1/./note.md"};
    for (const char* a : paths)
        for (const char* b : paths) {
            EXPECT_EQ(same_path(a, b), by_components(a, b)) << '"' << a << "\" vs \"" << b << '"';
            EXPECT_EQ(same_path_key(a) == same_path_key(b), by_components(a, b)) << '"' << a << "\" vs \"" << b << '"';
        }
}

TEST(Time, GermanMonths) {
    EXPECT_EQ(german_month_abbrev(3), "März");
    EXPECT_EQ(german_month_abbrev(12), "Dez.");
}
