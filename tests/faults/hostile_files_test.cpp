// Hostile files and names in a vault: settings files that are FIFOs, links to
// /dev/zero or huge; folder texts with NUL or line feeds; the vault's own
// folders as symbolic links to a folder outside it; values that the
// frontmatter or the settings writer could corrupt. Each runs the real
// operation (in a child with a time limit where it used to hang) and checks
// that nothing is lost and nothing outside the vault changes.
#include <sys/stat.h>

#include "fault_support.hpp"
#include "store/settings.hpp"
#include "store/vault.hpp"

namespace qv::faults {
namespace {

// Members are initialised in the order they are declared, so dir has to stay above root and
// outside, which are both built from it.
class Hostile : public ::testing::Test {
protected:
    TempDir dir;
    fs::path root = dir.path() / "Tresor";
    fs::path outside = dir.path() / "Aussen";

    void SetUp() override {
        ASSERT_TRUE(qv::create_directories(root / "Notizen"));
        ASSERT_TRUE(qv::create_directories(outside));
        ASSERT_TRUE(write_file_safe(outside / "fremd.txt", "gehört nicht zum Vault"));
    }
    void put(const std::string& rel, std::string_view text) {
        ASSERT_TRUE(qv::create_directories((root / rel).parent_path()));
        ASSERT_TRUE(write_file_safe(root / rel, text));
    }
    // Every entry outside the vault with its content.
    std::string outside_snapshot() const {
        // A new or removed entry shows by its path, even an empty folder, and a changed file by
        // its content. Changed times or permissions don't show.
        std::string out;
        for (const auto& e : fs::recursive_directory_iterator(outside)) {
            out += e.path().string() + "\n";
            if (e.is_regular_file()) out += read_file(e.path()).value() + "\n";
        }
        return out;
    }
};

TEST_F(Hostile, SettingsFilesThatAreNotSmallRegularFiles) {
    struct Case {
        const char* name;
        // Puts the hostile file at the given path. The 2 MiB case is valid JSON with a name of 2
        // << 20 = 2097152 characters and the theme dark, so a reader that accepted it would miss
        // the light theme expected below.
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }},
        {"link to /dev/zero", [](const fs::path& p) { ::symlink("/dev/zero", p.c_str()); }},
        {"2 MiB file", [](const fs::path& p) {
             (void)write_file_safe(p, "{\"theme\": \"dark\", \"name\": \"" + std::string(2 << 20, 'x') + "\"}");
         }},
    };
    int hung = 0, not_defaults = 0, touched = 0;
    for (const Case& c : cases) {
        // The vault's settings.
        fs::remove_all(root / ".quorvel");
        ASSERT_TRUE(qv::create_directories(root / ".quorvel"));
        const fs::path settings = root / ".quorvel" / "settings.json";
        c.make(settings);
        // lstat looks at the entry itself, so for the link it records the link's own inode and
        // size, not those of /dev/zero.
        struct stat before {};
        ::lstat(settings.c_str(), &before);
        const int code = run_in_child(
            [&] {
                // The exit code carries the result out of the child: 0 for the default theme, 1
                // for another one, 2 when the vault did not open. Unusable settings must not keep
                // a vault from opening, so 2 counts as a failure too.
                auto v = Vault::open(root);
                if (!v) return 2;
                return v->settings.theme == "light" ? 0 : 1;
            },
            5);
        if (code >= 128) ++hung;
        if (code == 1 || code == 2) ++not_defaults;
        struct stat after {};
        ::lstat(settings.c_str(), &after);
        // A new inode means the file was replaced, a new mode that its type or permissions
        // changed, a new size that it was cut or rewritten. Opening the vault must do none of
        // these.
        if (after.st_mode != before.st_mode || after.st_size != before.st_size || after.st_ino != before.st_ino)
            ++touched;

        // The per-user configuration.
        const fs::path config_dir = dir.path() / "cfg" / "QuorvelWriter";
        fs::remove_all(config_dir);
        ASSERT_TRUE(qv::create_directories(config_dir));
        c.make(config_dir / "config.json");
        // The environment is changed inside the child, so XDG_CONFIG_HOME in the test process
        // stays as it was for the other tests.
        const int config_code = run_in_child(
            [&] {
                ::setenv("XDG_CONFIG_HOME", (dir.path() / "cfg").c_str(), 1);
                return AppConfig::load() == AppConfig{} ? 0 : 1;
            },
            5);
        if (config_code >= 128) ++hung;
        if (config_code == 1) ++not_defaults;
    }
    report("settings.json and config.json as FIFO, link to /dev/zero, 2 MiB file",
           "6 opens, " + std::to_string(hung) + " hung or crashed, " + std::to_string(not_defaults) +
               " not read as defaults, " + std::to_string(touched) + " files changed",
           0);
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(not_defaults, 0);
    EXPECT_EQ(touched, 0);
}

TEST_F(Hostile, FolderTextsWithNulOrLineFeedsEndAndAreRefused) {
    put(".quorvel/settings.json", R"({"default_folder": "Notizen\u0000x", "image_folder": "Bil\u0000der"})");
    put(".trash/Alt.md", "---\ntrashed_from: \"Projekte\u0000x\"\n---\nalter Text\n");
    int hung = 0, wrong = 0;
    // The child stops at the first step that goes wrong and returns its own code for it: 3 for the
    // new note, 4 for the image, 5 for the restore, 6 for the move, 7 for the typed folder names.
    const int code = run_in_child(
        [&] {
            auto opened = Vault::open(root);
            if (!opened) return 2;
            Vault& v = *opened;
            auto created = v.create_note(std::nullopt, {}, "# Neu\n");
            if (!created || !path_within(*created, root / "Notizen")) return 3;
            auto image = v.save_clipboard_image(1, 1, {255, 0, 0, 255});
            if (!image || !path_within(*image, root / "Bilder")) return 4;
            std::size_t trashed = 0;
            for (std::size_t i = 0; i < v.notes.size(); ++i)
                if (v.notes[i].in_trash) trashed = i;
            auto restored = v.restore_from_trash(trashed);
            if (!restored || !path_within(*restored, root / "Notizen")) return 5;
            const std::size_t i = v.notes.size() - 1;
            // The explicit length 3 keeps the NUL in the string. Without it the constructor would
            // stop there and pass the ordinary folder name a.
            auto moved = v.move_note_to_folder(i, std::string("a\0b", 3));
            if (moved || moved.error() != kInvalidFolderTarget) return 6;
            if (v.create_folder("x\ny").ok() || v.move_folder("Notizen", std::string("N\0", 2)).ok()) return 7;
            return 0;
        },
        10);
    if (code >= 128) ++hung;
    if (code != 0 && code < 128) ++wrong;
    report("NUL and line feeds in default_folder, image_folder, trashed_from and typed folders",
           "new note, image paste, restore, move, new folder, folder move: " + std::to_string(hung) + " hung, " +
               std::to_string(wrong) + " wrong results (code " + std::to_string(code) + ")",
           0);
    EXPECT_EQ(code, 0);
    // The name search gives up instead of running on.
    EXPECT_FALSE(unique_note_path(root / std::string("a\0b", 3), "x", "md").ok());
}

TEST_F(Hostile, VaultFoldersThatAreLinksToOutside) {
    put("Notizen/Idee.md", "# Idee\nText\n");
    put(".quorvel/settings.json", R"({"name": "T"})");
    // The vault is opened while its folders are still real, so each operation below meets a link
    // that was not there at the open and has to look at the disk again.
    auto opened = Vault::open(root);
    ASSERT_TRUE(opened.ok());
    Vault v = std::move(*opened);
    const std::string before = outside_snapshot();
    const std::size_t idea = 0;
    int refused = 0, attempts = 0;
    std::vector<std::string> messages;
    // Uses EXPECT rather than ASSERT, so one write that gets through doesn't hide the results of
    // the later ones.
    auto expect_refused = [&](const std::string& what, bool failed, const std::string& message) {
        ++attempts;
        if (failed) ++refused;
        messages.push_back(what + ": " + message);
        EXPECT_TRUE(failed) << what;
    };

    ASSERT_EQ(::symlink(outside.c_str(), (root / ".trash").c_str()), 0);
    const Status trashed = v.move_to_trash(idea);
    expect_refused(".trash", !trashed, trashed ? "" : trashed.error());
    // Deletes the link itself and leaves the folder it points to alone.
    fs::remove(root / ".trash");

    // symlink fails when the name is already taken, so the real folder has to move out of the
    // vault first. It isn't put back, and the later steps run without it.
    fs::rename(root / ".quorvel", dir.path() / "q");
    ASSERT_EQ(::symlink(outside.c_str(), (root / ".quorvel").c_str()), 0);
    const Status settings = v.save_settings();
    expect_refused(".quorvel", !settings, settings ? "" : settings.error());
    fs::remove(root / ".quorvel");

    ASSERT_EQ(::symlink(outside.c_str(), (root / "Bilder").c_str()), 0);
    const auto image = v.save_clipboard_image(1, 1, {0, 0, 0, 255});
    expect_refused("image folder", !image, image ? "" : image.error());

    ASSERT_EQ(::symlink(outside.c_str(), (root / "Projekte").c_str()), 0);
    // The link sits in the middle of the target path, and Unter does not exist behind it. Looking
    // only at the last part of the path would miss the link and create the folder outside.
    const auto moved = v.move_note_to_folder(idea, "Projekte/Unter");
    expect_refused("note folder", !moved, moved ? "" : moved.error());
    const auto folder_moved = v.move_folder("Notizen", "Projekte/Notizen");
    expect_refused("folder move into a link", !folder_moved, folder_moved ? "" : folder_moved.error());
    // A note whose path leads through a link is not written by vault operations.
    Note through = v.notes[idea];
    // Only this copy of the note is redirected; the entry in v.notes keeps its path, which the
    // last check relies on. As plain text the new path still lies inside the vault.
    through.path = root / "Projekte" / "Idee.md";
    const Status through_saved = through.save(root);
    expect_refused("note saved through a link", !through_saved, through_saved ? "" : through_saved.error());

    const std::string after = outside_snapshot();
    std::string list;
    for (const auto& m : messages) list += "\n  " + m;
    report("vault folders as links to a folder outside",
           std::to_string(attempts) + " writes, " + std::to_string(refused) + " refused, outside folder " +
               (after == before ? "unchanged" : "CHANGED") + list,
           after == before ? 0 : after.size());
    EXPECT_EQ(after, before);
    EXPECT_TRUE(path_taken(root / "Notizen" / "Idee.md"));
    EXPECT_EQ(v.notes[idea].path, root / "Notizen" / "Idee.md");
}

TEST_F(Hostile, ValuesThatCouldCorruptTheirFiles) {
    std::size_t lost = 0;
    int checks = 0, failed = 0;
    // Adds the given bytes to lost only when a check fails. With 0 bytes, as for font_size, a
    // failure shows in the count and the EXPECT but not in lost.
    auto check = [&](const std::string& what, bool ok, std::size_t bytes) {
        ++checks;
        if (!ok) {
            ++failed;
            lost += bytes;
        }
        EXPECT_TRUE(ok) << what;
    };

    // A tag and a trashed_from text holding a line feed and other control characters.
    put("x\ny/Notiz.md", "# Notiz\nText\n");
    {
        auto opened = Vault::open(root);
        ASSERT_TRUE(opened.ok());
        Vault& v = *opened;
        const std::size_t i = [&] {
            for (std::size_t k = 0; k < v.notes.size(); ++k)
                if (v.notes[k].path.filename() == "Notiz.md") return k;
            return std::size_t{0};
        }();
        v.set_note_tags(i, {"a\nb", "c\td\x01"});
        ASSERT_TRUE(v.move_to_trash(i).ok());
        const std::string file_text = read_file(v.notes[i].path).value();
        // The first "\n---\n" is the closing line, since the opening one stands at the start of
        // the file with no line feed before it. The split tag is searched for in the whole file.
        check("no raw control character in the frontmatter",
              file_text.substr(0, file_text.find("\n---\n")).find_first_of("\t\x01") == std::string::npos &&
                  file_text.find("a\nb") == std::string::npos,
              file_text.size());
        auto again = Note::load(v.notes[i].path, true);
        ASSERT_TRUE(again.ok());
        check("tags read back", again->tags() == std::vector<std::string>{"a\nb", "c\td\x01"}, file_text.size());
        check("trashed_from reads back", frontmatter_get(again->frontmatter, "trashed_from") == "x\ny",
              file_text.size());
        // The two are tags and trashed_from. A line feed written raw would start a new line in the
        // frontmatter, which could be read as a third property.
        check("no stray property", again->frontmatter.size() == 2, file_text.size());
    }

    // "\r\r\n" survives loads and saves.
    put("Notizen/Zeilen.md", "a\r\r\nb\r\nc\rd\r\r\r\ne");
    {
        auto first = Note::load(root / "Notizen/Zeilen.md", false);
        ASSERT_TRUE(first.ok());
        const std::string body = first->body;
        bool same = true;
        // Each round loads what the round before saved, so a carriage return lost per save would
        // add up. Round 0 sees the file as put, rounds 1 and 2 the first two saves, and the load
        // after the loop the third.
        for (int round = 0; round < 3; ++round) {
            Note n = Note::load(root / "Notizen/Zeilen.md", false).value();
            same = same && n.body == body;
            n.dirty = true;
            ASSERT_TRUE(n.save());
        }
        check("\\r\\r\\n round-trips", same && Note::load(root / "Notizen/Zeilen.md", false)->body == body, body.size());
    }

    // A size out of the float range is not written as null, so the other settings stay.
    put(".quorvel/settings.json", R"({"theme": "dark", "font_size": 1e39, "sort_by": "title"})");
    {
        auto opened = Vault::open(root);
        ASSERT_TRUE(opened.ok());
        // 1e39 is above the largest float, about 3.4e38, so it has no finite value as a float, and
        // JSON has no way to write infinity.
        check("font_size reads as its default", opened->settings.font_size == VaultSettings{}.font_size, 0);
        opened->settings.hide_markdown = true;
        ASSERT_TRUE(opened->save_settings());
        const std::string text = read_file(root / ".quorvel/settings.json").value();
        auto again = Vault::open(root);
        ASSERT_TRUE(again.ok());
        check("settings kept after a save",
              text.find("null") == std::string::npos && again->settings.theme == "dark" &&
                  again->settings.sort_by == "title" && again->settings.hide_markdown,
              text.size());
    }
    report("control characters in tags and trashed_from, \\r\\r\\n, font_size 1e39",
           std::to_string(checks) + " checks, " + std::to_string(failed) + " failed", lost);
    EXPECT_EQ(lost, 0u);
}

}  // namespace
}  // namespace qv::faults
