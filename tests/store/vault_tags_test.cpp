// The tag tree, the list of all tag paths, and tag changes across the vault.
#include "vault_fixture.hpp"

namespace qv {
namespace {

using VaultTags = VaultTest;

// Builds a note in memory with no file behind it, so it suits tests that save nothing. Trash is a
// flag on the note, while archived is a front matter entry.
Note tagged(const std::string& name, std::vector<std::string> tags, bool trash = false, bool archived = false) {
    Note n;
    n.path = fs::path("/v") / name;
    n.frontmatter.push_back({"tags", FrontmatterValue::list(std::move(tags))});
    if (archived) n.frontmatter.push_back({"archived", FrontmatterValue::text("ja")});
    n.in_trash = trash;
    return n;
}

// "name(count)[children]" for a compact comparison.
std::string show(const std::vector<TagNode>& nodes) {
    std::string out;
    for (const TagNode& n : nodes) {
        // The space goes between siblings; the recursion below puts order, nesting and counts into
        // one string.
        if (!out.empty()) out += ' ';
        out += n.name + "(" + std::to_string(n.count) + ")";
        if (!n.children.empty()) out += "[" + show(n.children) + "]";
    }
    return out;
}

TEST(TagTree, CountsActiveNotesOncePerNode) {
    Vault v;
    // b.md carries buch by itself and as the parent of buch/roman/entwurf, yet adds one to buch:
    // with a.md that makes 2, roman gets 2 and entwurf 1. Archived and trashed notes add nothing.
    v.notes = {tagged("a.md", {"buch/roman"}), tagged("b.md", {"buch/roman/entwurf", "buch"}),
               tagged("c.md", {"buch"}, false, true), tagged("d.md", {"nur-papierkorb"}, true),
               tagged("e.md", {"nur-archiv"}, false, true)};
    EXPECT_EQ(show(v.tag_tree()), "buch(2)[roman(2)[entwurf(1)]]");
    const auto tree = v.tag_tree();
    EXPECT_EQ(tree[0].children[0].children[0].path, "buch/roman/entwurf");

    // Unlike the tree, the flat list takes in archived notes, so nur-archiv appears; the trashed
    // note's tag stays out.
    EXPECT_EQ(v.all_tag_paths(), (std::vector<std::string>{"buch", "buch/roman", "buch/roman/entwurf", "nur-archiv"}));
}

TEST(TagTree, OrderIgnoresCaseAndKeepsByteOrderForTies) {
    Vault v;
    v.notes = {tagged("a.md", {"Zebra", "apfel"}), tagged("b.md", {"Apfel", "a/b/c"})};
    // Apfel and apfel tie when case is ignored, and byte order puts the capital first. The flat
    // list below has the pair the other way round, so the two orders are not interchangeable.
    EXPECT_EQ(show(v.tag_tree()), "a(1)[b(1)[c(1)]] Apfel(1) apfel(1) Zebra(1)");
    EXPECT_EQ(v.all_tag_paths(), (std::vector<std::string>{"a", "a/b", "a/b/c", "apfel", "Apfel", "Zebra"}));
}

TEST(TagLists, RemoveAndRenameRules) {
    // A tag goes together with its sub-tags, matched by whole path parts and exact case:
    // buchhaltung merely starts with the same letters, and Buch differs in its capital.
    EXPECT_EQ(remove_tag_from_list({"buch", "buch/roman", "buchhaltung", "Buch"}, "buch"),
              (std::vector<std::string>{"buchhaltung", "Buch"}));
    struct Case {
        const char* tag;
        const char* to;
        // No value means the tag drops out of the list; affected tells a match from a tag passed
        // through.
        std::optional<std::string> result;
        bool affected;
    } cases[] = {
        {"buch", "Literatur", "Literatur", true},
        {"buch/roman", "Literatur", "Literatur/roman", true},
        {"buchhaltung", "Literatur", "buchhaltung", false},
        {"Buch", "Literatur", "Buch", false},
        {"buch", "", std::nullopt, true},
        {"buch/roman/x", "", "roman/x", true},
    };
    for (const auto& c : cases) {
        bool affected = false;
        EXPECT_EQ(rename_tag_in_list(c.tag, "buch", c.to, affected), c.result) << c.tag;
        EXPECT_EQ(affected, c.affected) << c.tag;
    }
}

TEST_F(VaultTags, RenameTagAcrossTheVault) {
    put("a.md", "---\ntags: [buch, buch/roman, buchhaltung]\n---\nA\n");
    put("b.md", "---\ntags: [buch, projekt]\n---\nB\n");
    put("c.md", "---\ntags: [anderes]\n---\nC\n");
    put(".trash/d.md", "---\ntag: buch\n---\nD\n");
    Vault v = open();
    const std::string c_before = get("c.md");
    // Spaces and # are stripped from the name before matching. a.md, b.md and the trashed d.md
    // make 3.
    EXPECT_EQ(v.rename_tag(" #buch ", "projekt").total, 3u);
    EXPECT_EQ(v.notes[at(v, "a.md")].tags(), (std::vector<std::string>{"projekt", "projekt/roman", "buchhaltung"}));
    // The renamed buch meets the projekt already there, and the two become one entry.
    EXPECT_EQ(v.notes[at(v, "b.md")].tags(), std::vector<std::string>{"projekt"});
    EXPECT_EQ(v.notes[at(v, ".trash/d.md")].tags(), std::vector<std::string>{"projekt"});
    EXPECT_EQ(frontmatter_get(v.notes[at(v, ".trash/d.md")].frontmatter, "tag"), std::nullopt);
    EXPECT_EQ(get("c.md"), c_before);
    for (const Note& n : v.notes) EXPECT_FALSE(n.dirty);
    Vault again = open();
    EXPECT_EQ(again.notes[at(again, "a.md")].tags(),
              (std::vector<std::string>{"projekt", "projekt/roman", "buchhaltung"}));

    EXPECT_EQ(v.rename_tag("projekt", "projekt").total, 3u);  // renaming to itself still rewrites
    EXPECT_EQ(v.rename_tag("  # ", "x").total, 0u);
}

TEST_F(VaultTags, RenameToEmptyRemovesAndLiftsSubTags) {
    put("a.md", "---\ntags: [buch, buch/roman, x]\n---\nA\n");
    Vault v = open();
    EXPECT_EQ(v.rename_tag("buch", "").total, 1u);
    EXPECT_EQ(v.notes[0].tags(), (std::vector<std::string>{"roman", "x"}));
}

// Files another program changed since the vault read them: a change of other
// lines than the tags is merged, one of the tags line kept as a conflict
// copy, which the result names.
TEST_F(VaultTags, RenameMergesOutsideChangesOrNamesTheirConflictCopies) {
    put("a.md", "---\ntags: [buch]\n---\nA\n");
    put("b.md", "---\ntags: [buch]\n---\nB\n");
    Vault v = open();
    put("a.md", "---\ntags: [buch]\n---\nA, von außen\n");
    put("b.md", "---\ntags: [buch, fremd]\n---\nB\n");
    const NoteChanges changes = v.rename_tag("buch", "lit");
    EXPECT_EQ(changes.total, 2u);
    EXPECT_EQ(get("a.md"), "---\ntags:\n  - lit\n---\nA, von außen\n");
    // Both sides changed the tags line here, so the vault's text takes the file and fremd survives
    // in the copy alone.
    EXPECT_EQ(get("b.md"), "---\ntags:\n  - lit\n---\nB\n");
    ASSERT_EQ(changes.conflict_copies.size(), 1u);
    // With start 0, rfind can match at the beginning alone, which makes this a prefix test.
    EXPECT_EQ(changes.conflict_copies[0].filename().native().rfind("b (Konflikt ", 0), 0u);
    EXPECT_EQ(*read_file(changes.conflict_copies[0]), "---\ntags: [buch, fremd]\n---\nB\n");
}

TEST_F(VaultTags, FailedSavesStayUnsavedForTheAutosave) {
    put("a.md", "---\ntags: [buch]\n---\nA\n");
    put("b.md", "B\n");
    Vault v = open();
    {
        // Both new texts are longer than 4 bytes, so the saves in this block fail; the limit ends
        // with the block.
        ScopedFileSizeLimit limit(4);
        EXPECT_EQ(v.rename_tag("buch", "Literatur").total, 1u);
        v.set_note_tags(at(v, "b.md"), {"neu"});
    }
    EXPECT_EQ(get("a.md"), "---\ntags: [buch]\n---\nA\n");
    EXPECT_EQ(get("b.md"), "B\n");
    for (const char* p : {"a.md", "b.md"}) {
        const Note& n = v.notes[at(v, p)];
        EXPECT_TRUE(n.dirty) << p;
    }
    // The rescan keeps unsaved notes from memory, so the new tags survive although the files hold
    // the old text.
    v.rescan();
    EXPECT_EQ(v.notes[at(v, "a.md")].tags(), std::vector<std::string>{"Literatur"});
    EXPECT_EQ(v.notes[at(v, "b.md")].tags(), std::vector<std::string>{"neu"});

    // Without its #, the first tag equals the second, which leaves neu and zwei. This save
    // succeeds and clears dirty.
    v.set_note_tags(at(v, "b.md"), {"#neu", "neu", "zwei"});
    EXPECT_FALSE(v.notes[at(v, "b.md")].dirty);
    Vault w = open();
    EXPECT_EQ(w.notes[at(w, "b.md")].tags(), (std::vector<std::string>{"neu", "zwei"}));
}

}  // namespace
}  // namespace qv
