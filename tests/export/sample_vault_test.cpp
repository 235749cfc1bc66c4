/*
 * Creates the sample vault in temporary folders and reads it back from disk, comparing names,
 * bytes and modification times with the lists the vault is built from. The first tests cover a
 * fresh folder: its layout, the notes, the Mermaid help note and the pictures. The later ones run
 * the creation over existing content, where files already there must survive, and over paths that
 * cannot become folders.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>

#include "export/demo.hpp"
#include "export/sample_pictures.hpp"
#include "store/fs.hpp"
#include "store/image_codec.hpp"
#include "store/settings.hpp"
#include "test_support.hpp"

using namespace qv;

namespace {

// Maps each folder, relative to the root, to the names of the files directly in it. Folders
// without files do not appear, and a file in the root itself would be listed under ".".
std::map<std::string, std::set<std::string>> files_by_folder(const fs::path& root) {
    std::map<std::string, std::set<std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        out[e.path().parent_path().lexically_relative(root).string()].insert(e.path().filename().string());
    }
    return out;
}

// Age of the file in whole seconds, positive for a time in the past. It compares against the
// present moment, so callers must allow for the time the test itself has taken.
long long seconds_before_now(const fs::path& p) {
    auto t = file_times(p);
    EXPECT_TRUE(t.ok()) << p;
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - t->modified).count();
}

}  // namespace

TEST(SampleVault, FreshFolderReceivesEveryFile) {
    TempDir tmp;
    // Two levels that do not exist yet, so the parent folders have to be created as well.
    const fs::path root = tmp.path() / "neu" / "Quorvel Beispiel";
    ASSERT_TRUE(create_sample_vault(root).ok());

    const auto files = files_by_folder(root);
    EXPECT_EQ(files.at("Bilder"), (std::set<std::string>{"drucker.png", "eisberg.png", "pflanzen.png", "pizza.png"}));
    // The four note folders hold 8 + 1 + 2 + 2 = 13 files: the 12 entries of sample_notes() and
    // the Mermaid help note, which is not in that list.
    EXPECT_EQ(files.at("Notizen").size(), 8u);
    EXPECT_EQ(files.at("Notizen").count("Mermaid-Beispiele.md"), 1u);
    EXPECT_EQ(files.at("Rezepte"), std::set<std::string>{"Pizzateig.md"});
    EXPECT_EQ(files.at("Buch").size(), 2u);
    EXPECT_EQ(files.at("Studium").size(), 2u);
    EXPECT_EQ(files.at(".quorvel"), std::set<std::string>{"settings.json"});
    // Six folders also means no "." entry, so nothing was left lying in the root. Strays in the
    // folders would upset the names and counts above.
    EXPECT_EQ(files.size(), 6u);  // no temporary file left behind

    auto settings_text = read_file(root / ".quorvel" / "settings.json");
    ASSERT_TRUE(settings_text.ok());
    // The file must equal the defaults with nothing but the name changed, as the exact text the
    // serializer gives.
    VaultSettings want = VaultSettings::defaults();
    want.name = "Beispiel-Vault";
    EXPECT_EQ(*settings_text, vault_settings_json(want));
}

TEST(SampleVault, NotesAreWrittenByteForByteWithTheirTimes) {
    TempDir tmp;
    ASSERT_TRUE(create_sample_vault(tmp.path()).ok());
    ASSERT_EQ(sample_notes().size(), 12u);
    for (const auto& n : sample_notes()) {
        const fs::path file = tmp.path() / n.folder / (std::string(n.name) + ".md");
        auto text = read_file(file);
        ASSERT_TRUE(text.ok()) << file;
        EXPECT_EQ(*text, n.content);
        EXPECT_TRUE(text->ends_with("\n") && !text->ends_with("\n\n")) << n.name;
        // The heading is the first body line.
        std::string_view body = *text;
        // Skips the front matter, if there is one. The search starts at 3, the line break ending
        // the opening "---", so even an empty block is found; the 5 is the length of the closing
        // marker with both its line breaks.
        if (body.starts_with("---\n")) body = body.substr(body.find("\n---\n", 3) + 5);
        EXPECT_TRUE(body.starts_with("# " + std::string(n.name) + "\n")) << n.name;
        // Image lines point at the pictures, relative to the note's folder.
        for (std::size_t at = text->find("](../Bilder/"); at != std::string::npos; at = text->find("](../Bilder/", at + 1)) {
            const std::size_t end = text->find(')', at);
            // at + 2 steps over "](", leaving the path up to the closing bracket, for example
            // "../Bilder/pizza.png". It is resolved from the note's own folder, as a relative link
            // is.
            const fs::path target = file.parent_path() / text->substr(at + 2, end - at - 2);
            EXPECT_TRUE(fs::exists(target)) << target;
        }
        // The files are dated back by hours_ago. The 5 seconds of tolerance cover the time between
        // writing the note and looking at it.
        const long long age = seconds_before_now(file);
        EXPECT_NEAR(static_cast<double>(age), static_cast<double>(n.hours_ago * 3600), 5.0) << n.name;
    }
    auto eis = read_file(tmp.path() / "Notizen" / "Eisbären.md");
    EXPECT_TRUE(eis->starts_with("---\ntags:\n  - tiere\n  - blog\npinned: true\ncreated: 2026-11-10 09:12\n"));
    auto einkauf = read_file(tmp.path() / "Notizen" / "Einkaufsliste.md");
    // Compared as a whole, since this note has no front matter; together with the note above, both
    // paths of the skipping in the loop are used.
    EXPECT_EQ(*einkauf, "# Einkaufsliste\n- [ ] Hafermilch\n- [ ] Äpfel\n- [ ] Kaffee\n");
}

TEST(SampleVault, MermaidHelpNote) {
    TempDir tmp;
    ASSERT_TRUE(create_sample_vault(tmp.path()).ok());
    const fs::path file = tmp.path() / "Notizen" / "Mermaid-Beispiele.md";
    auto text = read_file(file);
    ASSERT_TRUE(text.ok());
    // Counts bytes and not characters: in UTF-8 an umlaut takes two and an arrow three.
    EXPECT_EQ(text->size(), 1074u);
    EXPECT_EQ(*text, mermaid_help_note());
    EXPECT_TRUE(text->starts_with("---\ntags:\n  - hilfe/mermaid\ncreated: 2026-11-12 09:00\n---\n# Mermaid-Beispiele\n"));
    // This and the next two checks span the joints between sections, so they pin the order and the
    // blank lines as well as the wording.
    EXPECT_NE(text->find("nach unten)\n```mermaid\nflowchart TD\n    A[Start] --> B{Entscheidung?}\n"), std::string::npos);
    EXPECT_NE(text->find("    D --> B\n```\n\n## Ablaufdiagramm (flowchart)\n```mermaid\nflowchart LR\n"), std::string::npos);
    EXPECT_NE(text->find("\n```\n\n## Tortendiagramm\n```mermaid\npie title Schreibzeit pro Woche\n    \"Recherche\" : 30\n"),
              std::string::npos);
    EXPECT_TRUE(text->ends_with("\"Überarbeiten\" : 20\n```\n\nFormen: `[Rechteck]`, `(abgerundet)`, `{Raute}`, "
                                "`((Kreis))`. Pfeile: `-->`, mit Beschriftung `-->|Text|`. Richtung: TD (oben→unten), "
                                "LR (links→rechts).\n"));
    // 30 hours × 3600 = 108000 seconds.
    EXPECT_NEAR(static_cast<double>(seconds_before_now(file)), 108000.0, 5.0);
}

TEST(SampleVault, PicturesAreRgbPngsOfTheDrawings) {
    TempDir tmp;
    ASSERT_TRUE(create_sample_vault(tmp.path()).ok());
    for (const auto& img : sample_images()) {
        auto bytes = read_file(tmp.path() / "Bilder" / img.file_name);
        ASSERT_TRUE(bytes.ok()) << img.file_name;
        // Byte 25 of a PNG is the colour type: 8 bytes of signature, 8 of chunk length and name, 8
        // of width and height, then the bit depth at 24. The value 2 means RGB without alpha,
        // which the decoded RGBA pixels could no longer show.
        EXPECT_EQ(static_cast<unsigned char>((*bytes)[25]), 2u) << "8-bit RGB expected";
        auto decoded = decode_image_rgba(*bytes);
        ASSERT_TRUE(decoded.ok());
        ASSERT_EQ(decoded->width, img.width);
        ASSERT_EQ(decoded->height, img.height);
        // Draws the picture again and compares colours, not file bytes, so the test does not
        // depend on how the PNG was compressed. The decoded side has four bytes a pixel and the
        // drawing three, hence the two strides.
        const auto rgb = img.draw(img.width, img.height);
        bool same = true;
        for (std::size_t p = 0; p < rgb.size() / 3 && same; ++p)
            same = decoded->pixels[p * 4] == rgb[p * 3] && decoded->pixels[p * 4 + 1] == rgb[p * 3 + 1] &&
                   decoded->pixels[p * 4 + 2] == rgb[p * 3 + 2];
        EXPECT_TRUE(same) << img.file_name;
    }
}

TEST(SampleVault, SecondRunFillsInOnlyWhatIsMissing) {
    TempDir tmp;
    const fs::path root = tmp.path();
    ASSERT_TRUE(create_sample_vault(root).ok());

    const fs::path lauf = root / "Notizen" / "Laufplan.md";
    // A year back is far from any time the creation would set, so a rewritten note would give
    // itself away by its date as well as its text.
    const auto old_time = Clock::now() - std::chrono::hours(24 * 365);
    ASSERT_TRUE(write_file_safe(lauf, "# Laufplan\nmein eigener Plan\n").ok());
    ASSERT_TRUE(set_modified_time(lauf, old_time).ok());
    // Read back from disk instead of reusing old_time, because a file system may store times more
    // coarsely than the clock.
    const auto lauf_times = *file_times(lauf);

    const fs::path settings = root / ".quorvel" / "settings.json";
    ASSERT_TRUE(write_file_safe(settings, "{\"theme\": \"dark\"}").ok());

    fs::remove(root / "Bilder" / "pizza.png");
    fs::remove(root / "Buch" / "Kapitel 2 - Die Reise.md");
    const auto eis_time = file_times(root / "Bilder" / "eisberg.png")->modified;
    // The picture's content stays as it was, so the shifted time is what reveals whether the
    // second run wrote it again.
    ASSERT_TRUE(set_modified_time(root / "Bilder" / "eisberg.png", eis_time - std::chrono::hours(5)).ok());

    ASSERT_TRUE(create_sample_vault(root).ok());
    EXPECT_EQ(*read_file(lauf), "# Laufplan\nmein eigener Plan\n");
    EXPECT_EQ(file_times(lauf)->modified, lauf_times.modified);
    // An incomplete settings file counts as present too: it is neither replaced nor filled up with
    // defaults.
    EXPECT_EQ(*read_file(settings), "{\"theme\": \"dark\"}");
    EXPECT_TRUE(fs::exists(root / "Bilder" / "pizza.png"));
    EXPECT_EQ(file_times(root / "Bilder" / "eisberg.png")->modified, eis_time - std::chrono::hours(5));
    // Index 7 is this chapter's place in sample_notes(); reordering that list breaks the check.
    EXPECT_EQ(*read_file(root / "Buch" / "Kapitel 2 - Die Reise.md"), sample_notes()[7].content);
}

TEST(SampleVault, FolderThatCannotBeCreatedIsReportedBeforeWriting) {
    TempDir tmp;
    ASSERT_TRUE(write_file_safe(tmp.path() / "datei", "x").ok());
    // "datei" is a regular file, so no folder can be created beneath it.
    auto st = create_sample_vault(tmp.path() / "datei" / "vault");
    EXPECT_FALSE(st.ok());
    EXPECT_FALSE(st.error().empty());
    EXPECT_EQ(*read_file(tmp.path() / "datei"), "x");

    // A note folder that is taken by a file ends the run with that error; what was written stays.
    TempDir tmp2;
    ASSERT_TRUE(write_file_safe(tmp2.path() / "Rezepte", "kein Ordner").ok());
    EXPECT_FALSE(create_sample_vault(tmp2.path()).ok());
    // The three checks pin the order of writing: this note comes before the recipe that fails, the
    // 3D printing diary after it, and the settings folder after the notes.
    EXPECT_TRUE(fs::exists(tmp2.path() / "Notizen" / "Meine grünen Freunde.md"));
    EXPECT_FALSE(fs::exists(tmp2.path() / "Notizen" / "Mein 3D-Druck-Tagebuch.md"));
    EXPECT_FALSE(fs::exists(tmp2.path() / ".quorvel"));
    EXPECT_EQ(*read_file(tmp2.path() / "Rezepte"), "kein Ordner");
}
