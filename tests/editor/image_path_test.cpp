// Where an image block's picture is looked up, and which targets are refused.
#include <gtest/gtest.h>

#include "editor/model/image_path.hpp"

using namespace qv;

namespace {
// Builds image blocks from bare targets and checks which file each one leads to, with and without
// the limit to the vault.
EditorBlock image(const std::string& target) { return EditorBlock{EditorBlock::Image{"![](" + target + ")", "", target}}; }
}  // namespace

TEST(ImagePath, TargetsResolveAgainstTheNoteFolderInsideTheVault) {
    const std::filesystem::path root = "/v/Tresor";
    const std::filesystem::path folder = root / "Notizen";
    struct Case {
        std::string target;
        std::optional<std::filesystem::path> expected;
    };
    // Paths are judged after "%20" is decoded and ".." is resolved. "../../Tresor2/c.png" becomes
    // /v/Tresor2/c.png, which begins with the same letters as the root but is another folder.
    const Case cases[] = {
        {"Bild.png", folder / "Bild.png"},
        {"Bilder/Bild%201.png", folder / "Bilder" / "Bild 1.png"},
        {"../Anhang/a.png", root / "Anhang" / "a.png"},
        {"./x/../b.png", folder / "b.png"},
        {"../../c.png", std::nullopt},
        {"../../Tresor2/c.png", std::nullopt},
        {"/etc/passwd", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(vault_image_path(folder, image(c.target), root), c.expected) << c.target;
    // Without a root the same target resolves freely, even above the vault.
    EXPECT_EQ(image_block_path(folder, image("../../c.png")), std::filesystem::path("/v/c.png"));
    EXPECT_FALSE(image_block_path(folder, EditorBlock{EditorBlock::Text{"x"}}));
    // An empty root admits nothing.
    EXPECT_FALSE(vault_image_path(folder, image("Bild.png"), {}));
}
