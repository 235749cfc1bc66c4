// The platform layer's pure rules: dialog patterns, the extension of a saved
// file, the clipboard type choice and what the file manager is asked.
#include <gtest/gtest.h>

#include <fstream>

#include "app/platform/file_dialog_rules.hpp"
#include "app/platform/file_manager.hpp"
#include "app/platform/x11_clipboard.hpp"
#include "test_support.hpp"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Each letter becomes a class of its two cases, while digits and dots stay as they are: "mp4"
// gives "[mM][pP]4" after the "*.". An empty extension leaves just "*.".
TEST(FileDialogRules, ExtensionPatternsMatchAnyLetterCase) {
    const struct {
        const char* ext;
        const char* pattern;
    } cases[] = {
        {"png", "*.[pP][nN][gG]"},
        {"JPEG", "*.[jJ][pP][eE][gG]"},
        {"mp4", "*.[mM][pP]4"},
        {"tar.gz", "*.[tT][aA][rR].[gG][zZ]"},
        {"a*b", "*.[aA][*][bB]"},  // glob characters match only themselves
        {"", "*."},
    };
    for (const auto& c : cases) EXPECT_EQ(extension_pattern(c.ext), c.pattern) << c.ext;
}

// An extension from the list is accepted in any letter case; otherwise the first of the list is
// appended, so "Seite" becomes "Seite.html". What follows the last dot need not be a real
// extension: "1.0" is kept whole. A trailing dot is not doubled, and an empty list changes
// nothing.
TEST(FileDialogRules, SavedFileGetsTheRequiredExtension) {
    const std::vector<std::string> epub{"epub"};
    const struct {
        const char* chosen;
        std::vector<std::string> exts;
        const char* result;
    } cases[] = {
        {"/d/Buch.epub", epub, "/d/Buch.epub"},
        {"/d/Buch.EPUB", epub, "/d/Buch.EPUB"},  // kept as the user wrote it
        {"/d/Buch", epub, "/d/Buch.epub"},
        {"/d/Buch.", epub, "/d/Buch.epub"},
        {"/d/Buch.txt", epub, "/d/Buch.txt.epub"},
        {"/d/Mein Buch 1.0", epub, "/d/Mein Buch 1.0.epub"},
        {"/d/.epub", epub, "/d/.epub.epub"},  // a hidden file, not an extension
        {"/d/Seite.htm", {"html", "htm"}, "/d/Seite.htm"},
        {"/d/Seite", {"html", "htm"}, "/d/Seite.html"},
        {"/d/Buch", {}, "/d/Buch"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(with_required_extension(c.chosen, c.exts), fs::path(c.result)) << c.chosen;
}

TEST(ClipboardRules, PngIsPreferredThenBmpThenJpeg) {
    EXPECT_EQ(clipboard_image_types(), (std::vector<std::string>{"image/png", "image/bmp", "image/jpeg"}));
    const std::vector<unsigned long> preferred{10, 20, 30};  // png, bmp, jpeg
    // The result is an index into the preferred list, not into the offer: 30 is offered first, but
    // 10 is offered too and stands at index 0.
    EXPECT_EQ(pick_offered({30, 5, 10, 20}, preferred), std::optional<std::size_t>(0));
    EXPECT_EQ(pick_offered({30, 20}, preferred), std::optional<std::size_t>(1));
    EXPECT_EQ(pick_offered({1, 30}, preferred), std::optional<std::size_t>(2));
    EXPECT_EQ(pick_offered({1, 2, 3}, preferred), std::nullopt);
    EXPECT_EQ(pick_offered({}, preferred), std::nullopt);
}

TEST(FileManagerRules, FileIsShownInItsFolderAndFolderOpensItself) {
    TempDir tmp;
    const fs::path folder = tmp.path() / "Mein Ordner (alt) ä#%";
    fs::create_directories(folder);
    const fs::path note = folder / "Notiz 1.md";
    std::ofstream(note) << "x";

    const auto file = file_manager_request(note);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->method, "ShowItems");
    EXPECT_EQ(file->open_folder, folder);
    // Never the file itself: the fallback opens the folder, as one argument.
    EXPECT_EQ(fallback_command(*file), (std::vector<std::string>{"xdg-open", folder.string()}));
    const std::string prefix = "file://" + tmp.path().string() + "/";
    // The space becomes %20 and "ä" its two UTF-8 bytes. "#" and "%" must be escaped, or they
    // would be read as the start of a fragment and of an escape.
    EXPECT_EQ(file->uri, prefix + "Mein%20Ordner%20(alt)%20%C3%A4%23%25/Notiz%201.md");

    const auto dir = file_manager_request(folder);
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->method, "ShowFolders");
    EXPECT_EQ(dir->open_folder, folder);
    EXPECT_EQ(fallback_command(*dir), (std::vector<std::string>{"xdg-open", folder.string()}));

    // A trailing separator and dot steps name the same folder.
    const auto again = file_manager_request(folder.string() + "/./");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->open_folder, folder);
    EXPECT_EQ(again->uri, dir->uri);

    // A path that does not exist and an empty one give no request at all, so there is nothing to
    // hand to D-Bus or to the fallback.
    EXPECT_FALSE(file_manager_request(folder / "fehlt.md"));
    EXPECT_FALSE(file_manager_request(""));
}

TEST(FileManagerRules, RelativePathIsMadeAbsolute) {
    TempDir tmp;
    fs::create_directories(tmp.path() / "sub");
    std::ofstream(tmp.path() / "sub" / "-n.md") << "x";  // looks like an option
    const fs::path old = fs::current_path();
    fs::current_path(tmp.path());
    const auto r = file_manager_request("sub/-n.md");
    // The working directory belongs to the whole process. It is put back before the first
    // assertion, since a fatal failure returns at once and would leave later tests in the
    // temporary folder.
    fs::current_path(old);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->open_folder, tmp.path() / "sub");
    const auto argv = fallback_command(*r);
    ASSERT_EQ(argv.size(), 2u);
    // An argument that begins with a slash cannot be mistaken for an option, whatever the relative
    // path looked like.
    EXPECT_EQ(argv[1].front(), '/');
}

}  // namespace
}  // namespace qv
