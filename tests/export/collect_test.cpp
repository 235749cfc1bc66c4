/*
 * Writes a small vault to a temporary folder, opens it and checks that sorting and collecting its
 * notes gives the right titles, bodies and folders.
 */
#include <gtest/gtest.h>

#include "export/collect.hpp"
#include "export/epub.hpp"
#include "store/vault.hpp"
#include "test_support.hpp"

using namespace qv;

TEST(CollectExport, RecordsInOrderAndTitleSort) {
    TempDir dir;
    const auto root = dir.path() / "v";
    ASSERT_TRUE(qv::create_directories(root / "Rezepte"));
    // The titles run against the file names: a.md is "Äpfel", b.md "beta" and c.md "Alpha". The
    // expected order is thus c, b, a, which sorting by file name could not give.
    ASSERT_TRUE(write_file_safe(root / "Rezepte" / "b.md", "# beta\nText B\n"));
    ASSERT_TRUE(write_file_safe(root / "Rezepte" / "a.md", "# Äpfel\nText A\n"));
    ASSERT_TRUE(write_file_safe(root / "c.md", "# Alpha\n"));
    auto vault = Vault::open(root);
    ASSERT_TRUE(vault);
    std::vector<std::size_t> all;
    for (std::size_t i = 0; i < vault->notes.size(); ++i) all.push_back(i);
    sort_by_export_title(*vault, all);
    const auto notes = collect_export_notes(*vault, all);
    ASSERT_EQ(notes.size(), 3u);
    // Lower-cased byte order: "alpha" < "beta" < "äpfel".
    EXPECT_EQ(notes[0].title, "Alpha");
    EXPECT_EQ(notes[1].title, "beta");
    EXPECT_EQ(notes[2].title, "Äpfel");
    EXPECT_EQ(notes[2].body, "# Äpfel\nText A\n");
    EXPECT_EQ(notes[2].dir, root / "Rezepte");
    EXPECT_EQ(notes[0].root, root);
}
