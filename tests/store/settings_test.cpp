/*
 * These tests check how vault settings, session overrides and the app configuration are turned
 * into JSON text and read back. The settings and configuration tests compare exact text or round
 * trips, because the writer must produce what the strict parser accepts. The parsers distinguish
 * two kinds of bad input: a value of the right type that cannot be used falls back alone, while a
 * wrong type or broken syntax rejects the whole text. The file tests point XDG_CONFIG_HOME at a
 * temporary folder before they load or save, so the path is looked up through the environment.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "store/fs.hpp"
#include "store/settings.hpp"
#include "test_support.hpp"

using namespace qv;

namespace {

// The comparison is byte for byte, so key order, two-space indentation, the fraction in 16.0 and
// the missing final line end all count. A changed default or a new key has to be entered here too.
const char* const kDefaultSettingsJson =
    "{\n"
    "  \"name\": \"\",\n"
    "  \"default_folder\": \"Notizen\",\n"
    "  \"image_folder\": \"Bilder\",\n"
    "  \"theme\": \"light\",\n"
    "  \"view_mode\": \"tags\",\n"
    "  \"font_size\": 16.0,\n"
    "  \"editor_width\": 760.0,\n"
    "  \"line_spacing\": 1.45,\n"
    "  \"frontmatter_mode\": \"table\",\n"
    "  \"frontmatter_collapsed\": true,\n"
    "  \"auto_rename_files\": true,\n"
    "  \"add_created_date\": true,\n"
    "  \"sort_by\": \"modified\",\n"
    "  \"show_previews\": true,\n"
    "  \"show_thumbnails\": true,\n"
    "  \"epub_author\": \"\",\n"
    "  \"epub_language\": \"de\",\n"
    "  \"sidebar_visible\": true,\n"
    "  \"hide_markdown\": false,\n"
    "  \"expanded_tags\": [],\n"
    "  \"collapsed_tags\": [],\n"
    "  \"expanded_folders\": []\n"
    "}";

}  // namespace

// Both directions are checked: the defaults give this text, and this text gives the defaults.
TEST(VaultSettingsJson, DefaultsAreWrittenExactly) {
    EXPECT_EQ(vault_settings_json(VaultSettings::defaults()), kDefaultSettingsJson);
    auto back = parse_vault_settings(kDefaultSettingsJson);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, VaultSettings::defaults());
}

TEST(VaultSettingsJson, RoundTripsEveryFieldWithEscapes) {
    VaultSettings s;
    s.name = "Mein \"Vault\"\\ C:\\Notes\n\t\x01 Grüße 🐾";
    s.theme = "dark";
    s.font_size = 18.5f;
    s.editor_width = 900.5f;
    // 1.3 has no exact binary form, so the final equality holds only if the written digits lead
    // back to the very same float.
    s.line_spacing = 1.3f;
    s.frontmatter_collapsed = false;
    s.hide_markdown = true;
    s.collapsed_tags = {"projekt/a", "b"};
    s.expanded_folders = {"Notizen/Unter"};
    const std::string text = vault_settings_json(s);
    EXPECT_NE(text.find("\"name\": \"Mein \\\"Vault\\\"\\\\ C:\\\\Notes\\n\\t\\u0001 Grüße 🐾\""), std::string::npos);
    EXPECT_NE(text.find("\"editor_width\": 900.5,\n"), std::string::npos);
    // A list with entries puts each on its own line, unlike the empty list, which is written as []
    // on one line.
    EXPECT_NE(text.find("  \"collapsed_tags\": [\n    \"projekt/a\",\n    \"b\"\n  ],\n"), std::string::npos);
    auto back = parse_vault_settings(text);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, s);
}

// Shortest form means the fewest digits that identify the float: 199.9f is really about
// 199.899994, yet 199.9 has to be written.
TEST(VaultSettingsJson, FloatsInShortestFormAndUnusableOnesAsTheDefault) {
    // A size that is not finite or far out of range is written as the key's
    // default: null would make the next open reject the whole file.
    struct Case {
        float v;
        const char* text;
    } cases[] = {{16.0f, "16.0"}, {14.5f, "14.5"}, {4.25f, "4.25"}, {199.9f, "199.9"}, {0.3f, "16.0"},
                 {-0.0f, "16.0"}, {1e20f, "16.0"}, {std::numeric_limits<float>::infinity(), "16.0"},
                 {std::numeric_limits<float>::quiet_NaN(), "16.0"}};
    // 4.25 is written as it is but 0.3 becomes 16.0, so the lowest accepted font size lies between
    // the two. Negative zero must not slip through as a size either.
    for (const auto& c : cases) {
        VaultSettings s;
        s.font_size = c.v;
        const std::string text = vault_settings_json(s);
        EXPECT_NE(text.find(std::string("\"font_size\": ") + c.text + ",\n"), std::string::npos) << c.text;
        // The whole text is searched, not just the font size.
        EXPECT_EQ(text.find("null"), std::string::npos);
    }
}

TEST(VaultSettingsJson, UnusableValuesReadAsTheKeysDefault) {
    // Only the one value falls back; the rest of the file is kept.
    struct Case {
        const char* json;
        // A pointer to member lets one loop check different float settings, each against its own
        // default.
        float VaultSettings::*key;
    } sizes[] = {{R"({"theme": "dark", "font_size": 1e39})", &VaultSettings::font_size},
                 {R"({"theme": "dark", "font_size": -3})", &VaultSettings::font_size},
                 {R"({"theme": "dark", "editor_width": 1e30})", &VaultSettings::editor_width},
                 {R"({"theme": "dark", "line_spacing": 0})", &VaultSettings::line_spacing}};
    const VaultSettings defaults;
    // 1e39 is too large for a float at all, while 1e30 fits into one and is refused only for its
    // size.
    for (const auto& c : sizes) {
        auto s = parse_vault_settings(c.json);
        ASSERT_TRUE(s.ok()) << c.json;
        EXPECT_EQ(s->theme, "dark") << c.json;
        EXPECT_EQ((*s).*(c.key), defaults.*(c.key)) << c.json;
        // Writing and reading once more must change nothing, so a value that fell back is stored
        // as an ordinary one.
        auto again = parse_vault_settings(vault_settings_json(*s));
        ASSERT_TRUE(again.ok()) << c.json;
        EXPECT_EQ(*again, *s);
    }
    auto folders = parse_vault_settings(
        R"({"theme": "dark", "default_folder": "Notizen\u0000x", "image_folder": "Bil\nder", "name": "a\u0000b"})");
    ASSERT_TRUE(folders.ok());
    EXPECT_EQ(folders->default_folder, "Notizen");
    EXPECT_EQ(folders->image_folder, "Bilder");
    // The explicit length 3 is needed because a string built from the bare literal would end at
    // the zero byte.
    EXPECT_EQ(folders->name, std::string("a\0b", 3));  // not a path: kept as it is
    EXPECT_EQ(folders->theme, "dark");

    // In the list only the unusable paths are dropped and /gut stays; a single unusable last_vault
    // reads as not set.
    auto config = parse_app_config(R"({"recent_vaults": ["/a\u0000b", "/gut", "/c\nd"], "last_vault": "/x\u0001"})");
    ASSERT_TRUE(config.ok());
    EXPECT_EQ(config->recent_vaults, std::vector<fs::path>{"/gut"});
    EXPECT_FALSE(config->last_vault.has_value());
}

TEST(VaultSettingsJson, MissingKeysTakeTheirDefaults) {
    auto s = parse_vault_settings("{\"theme\": \"dark\"}");
    ASSERT_TRUE(s.ok());
    VaultSettings want;
    want.theme = "dark";
    EXPECT_EQ(*s, want);
    // This setting defaults to true, so a missing boolean key must not simply read as false.
    EXPECT_TRUE(s->auto_rename_files);

    // White space around and inside the object is accepted, and an empty object is a valid file,
    // unlike empty text.
    auto empty = parse_vault_settings("  \n{ }\r\n\t");
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(*empty, VaultSettings::defaults());
}

TEST(VaultSettingsJson, IntegerForFloatKeyAndUnknownKeysSkipped) {
    // The theme inside the nested object is a number. It would make the file fail if the parser
    // took it for the setting, so skipping has to pass over nested values completely.
    auto s = parse_vault_settings(
        "{\"font_size\": 18, \"extra\": [1, 2, {\"theme\": 5, \"x\": [[]]}], \"Theme\": \"dark\", "
        "\"more\": null, \"line_spacing\": 1.45e0, \"sort_by\": \"title\"}");
    ASSERT_TRUE(s.ok());
    EXPECT_EQ(s->font_size, 18.0f);
    EXPECT_EQ(s->line_spacing, 1.45f);
    EXPECT_EQ(s->theme, "light");  // "Theme" is not "theme"
    EXPECT_EQ(s->sort_by, "title");
    const std::string again = vault_settings_json(*s);
    // Unknown keys are not carried along: reading and saving a file removes them.
    EXPECT_EQ(again.find("extra"), std::string::npos);
    EXPECT_EQ(again.find("Theme"), std::string::npos);
}

// None of these may yield partly read settings. The list covers wrong types, a repeated key, a
// byte order mark, text after the object, a cut-off object, other top-level values, empty input, a
// comment, invalid UTF-8 and a trailing comma.
TEST(VaultSettingsJson, InvalidFilesFailAsAWhole) {
    const char* cases[] = {
        "{\"font_size\": \"18\"}",
        "{\"font_size\": null}",
        "{\"theme\": \"dark\", \"theme\": \"sepia\"}",
        "\xEF\xBB\xBF{\"theme\": \"dark\"}",
        "{\"theme\": \"dark\"} x",
        "{\"theme\": \"dark\"}{}",
        "{\"theme\": \"dark\"",
        "[]",
        "\"x\"",
        "",
        "   ",
        "{\"hide_markdown\": 1}",
        "{\"hide_markdown\": \"true\"}",
        "{\"name\": 3}",
        "{\"name\": null}",
        "{\"collapsed_tags\": [\"a\", 1]}",
        "{\"collapsed_tags\": [[\"a\"]]}",
        "{\"collapsed_tags\": \"a\"}",
        "{\"collapsed_tags\": null}",
        "{\"theme\": {\"a\": 1}}",
        "{\"theme\": \"dark\", // note\n}",
        "{\"theme\": \"d\xFF\"}",
        "{\"theme\": \"dark\",}",
    };
    for (const char* text : cases) EXPECT_FALSE(parse_vault_settings(text).ok()) << text;
}

TEST(SessionOverrides, StayInMemoryUntilTheUserChangesTheSetting) {
    VaultSettings s;  // the file says: collapsed, clean view off
    SessionOverrides o;
    // The override changes the value in memory at once, while the value from the file is
    // remembered in o for later saves.
    override_for_session(s, o, &VaultSettings::frontmatter_collapsed, false);
    override_for_session(s, o, &VaultSettings::hide_markdown, true);
    EXPECT_FALSE(s.frontmatter_collapsed);
    EXPECT_TRUE(s.hide_markdown);

    // Another setting changes and is saved: the overridden keys keep the file's values.
    s.theme = "dark";
    VaultSettings stored = settings_to_store(s, o);
    EXPECT_EQ(stored.theme, "dark");
    EXPECT_TRUE(stored.frontmatter_collapsed);
    EXPECT_FALSE(stored.hide_markdown);
    EXPECT_FALSE(s.hide_markdown == stored.hide_markdown);  // memory keeps the session value

    // The user turns the clean view off and on again: from then on the user's value counts.
    s.hide_markdown = false;
    // This call also makes o forget the override, as the value no longer matches the session's.
    // Without it the next step would restore the state from before, where true still counted as
    // the session value and false was stored.
    EXPECT_FALSE(settings_to_store(s, o).hide_markdown);
    s.hide_markdown = true;
    stored = settings_to_store(s, o);
    EXPECT_TRUE(stored.hide_markdown);
    EXPECT_TRUE(stored.frontmatter_collapsed);  // still overridden
    // The entry left is the one for frontmatter_collapsed.
    ASSERT_EQ(o.size(), 1u);
}

TEST(SessionOverrides, RepeatedOverrideKeepsTheFilesValue) {
    VaultSettings s;
    SessionOverrides o;
    override_for_session(s, o, &VaultSettings::hide_markdown, true);
    // By now memory already holds true. If the second call recorded that as the file's value, the
    // session setting would end up in the file.
    override_for_session(s, o, &VaultSettings::hide_markdown, true);
    EXPECT_FALSE(settings_to_store(s, o).hide_markdown);
}

TEST(AppConfigJson, WrittenExactlyAndReadBack) {
    AppConfig c;
    // A missing last vault is written as null, which the reader accepts for this key.
    EXPECT_EQ(app_config_json(c), "{\n  \"recent_vaults\": [],\n  \"last_vault\": null\n}");
    // Paths are kept as plain text: the backslashes of the second one are only doubled for JSON
    // and come back single.
    c.recent_vaults = {"/home/a/Notizen", "C:\\Users\\x"};
    c.last_vault = "/home/a/Notizen";
    EXPECT_EQ(app_config_json(c),
              "{\n  \"recent_vaults\": [\n    \"/home/a/Notizen\",\n    \"C:\\\\Users\\\\x\"\n  ],\n"
              "  \"last_vault\": \"/home/a/Notizen\"\n}");
    auto back = parse_app_config(app_config_json(c));
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(*back, c);
}

TEST(AppConfigJson, ReadingRules) {
    auto empty = parse_app_config("{}");
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->recent_vaults.empty());
    EXPECT_FALSE(empty->last_vault);

    // null means no last vault, whereas null for the list or for one of its entries is an error,
    // as the cases below show.
    auto null_last = parse_app_config("{\"recent_vaults\": [\"/a\"], \"last_vault\": null}");
    ASSERT_TRUE(null_last.ok());
    EXPECT_FALSE(null_last->last_vault);
    EXPECT_EQ(null_last->recent_vaults.size(), 1u);

    // The reader takes a long list unchanged.
    std::string many = "{\"recent_vaults\": [";
    // From the second entry on a comma goes in front, giving "/v0","/v1" up to "/v11".
    for (int i = 0; i < 12; ++i) many += (i ? ",\"/v" : "\"/v") + std::to_string(i) + "\"";
    many += "]}";
    auto long_list = parse_app_config(many);
    ASSERT_TRUE(long_list.ok());
    // The limit of ten belongs to adding a vault, so twelve entries survive reading.
    EXPECT_EQ(long_list->recent_vaults.size(), 12u);

    for (const char* bad : {"{\"last_vault\": 3}", "{\"recent_vaults\": null}", "{\"last_vault\": \"/a\", \"last_vault\": \"/b\"}",
                            "{\"recent_vaults\": [null]}"})
        EXPECT_FALSE(parse_app_config(bad).ok()) << bad;
}

TEST(AppConfigJson, PathsThatAreNotUtf8AreLeftOut) {
    AppConfig c;
    c.recent_vaults = {"/ok", std::string("/bad\xFF")};
    c.last_vault = std::string("/bad\xFF");
    // A raw 0xFF byte would make the parser reject the whole configuration, so leaving out the one
    // path keeps /ok readable.
    const std::string text = app_config_json(c);
    auto back = parse_app_config(text);
    ASSERT_TRUE(back.ok()) << text;
    EXPECT_EQ(back->recent_vaults, std::vector<fs::path>{"/ok"});
    EXPECT_FALSE(back->last_vault);
}

TEST(RecentVaults, AddMovesToFrontWithoutDuplicates) {
    AppConfig c;
    c.recent_vaults = {"/a", "/b/", "/c", "/b"};
    // /b/, /b and /b/./ count as the same folder. Both old entries go, and the new spelling is put
    // in front as it was given.
    EXPECT_TRUE(c.add_recent_vault("/b/./"));
    EXPECT_EQ(c.recent_vaults, (std::vector<fs::path>{"/b/./", "/a", "/c"}));
    EXPECT_EQ(c.last_vault, fs::path("/b/./"));
    // Already first and last: nothing changed, nothing to write.
    EXPECT_FALSE(c.add_recent_vault("/b/./"));
    c.last_vault.reset();
    // The list is already in order, but setting last_vault again is a change that has to be
    // reported.
    EXPECT_TRUE(c.add_recent_vault("/b/./"));

    c.add_recent_vault("/A");  // letter case matters
    // The list is now /A, /b/./, /a, /c.
    EXPECT_EQ(c.recent_vaults.size(), 4u);
    EXPECT_EQ(c.recent_vaults[0], fs::path("/A"));
    EXPECT_EQ(c.recent_vaults[1], fs::path("/b/./"));
}

TEST(RecentVaults, AtMostTenEntries) {
    AppConfig c;
    // Filling the list directly bypasses the limit, so the add below has to cut off several
    // entries at once: /new and /v0 to /v8 remain.
    for (int i = 0; i < 12; ++i) c.recent_vaults.push_back("/v" + std::to_string(i));
    c.add_recent_vault("/new");
    ASSERT_EQ(c.recent_vaults.size(), 10u);
    EXPECT_EQ(c.recent_vaults[0], fs::path("/new"));
    EXPECT_EQ(c.recent_vaults[9], fs::path("/v8"));

    AppConfig d;
    // Here the limit takes effect on the eleventh add, one entry at a time.
    for (int i = 0; i < 11; ++i) d.add_recent_vault("/w" + std::to_string(i));
    ASSERT_EQ(d.recent_vaults.size(), 10u);
    EXPECT_EQ(d.recent_vaults[0], fs::path("/w10"));
    EXPECT_EQ(d.recent_vaults[9], fs::path("/w1"));  // the oldest, /w0, is gone
}

TEST(AppConfigFile, SaveCreatesFolderAndLoadReadsIt) {
    TempDir tmp;
    // Neither cfg nor deep exists yet, so save has to create the whole chain of folders.
    ScopedEnv xdg("XDG_CONFIG_HOME", (tmp.path() / "cfg" / "deep").c_str());
    AppConfig c = AppConfig::load();  // nothing there yet
    EXPECT_EQ(c, AppConfig{});
    c.add_recent_vault("/home/x/Vault");
    c.save();
    const fs::path file = tmp.path() / "cfg" / "deep" / "QuorvelWriter" / "config.json";
    auto text = read_file(file);
    ASSERT_TRUE(text.ok());
    EXPECT_EQ(*text, "{\n  \"recent_vaults\": [\n    \"/home/x/Vault\"\n  ],\n  \"last_vault\": \"/home/x/Vault\"\n}");
    EXPECT_EQ(AppConfig::load(), c);
}

TEST(AppConfigFile, DamagedOrMissingFileGivesDefaults) {
    TempDir tmp;
    ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path().c_str());
    const fs::path folder = tmp.path() / "QuorvelWriter";
    ASSERT_TRUE(qv::create_directories(folder).ok());
    // The object itself is valid and only the text after it is not; /a must not be taken over from
    // it.
    ASSERT_TRUE(write_file_safe(folder / "config.json", "{\"last_vault\": \"/a\"} trailing").ok());
    EXPECT_EQ(AppConfig::load(), AppConfig{});
    // Invalid UTF-8 inside a string counts as damage to the whole file.
    ASSERT_TRUE(write_file_safe(folder / "config.json", "{\"last_vault\": \"/a\xFF\"}").ok());
    EXPECT_EQ(AppConfig::load(), AppConfig{});

    // The damaged file is replaced by the next save.
    AppConfig c;
    c.add_recent_vault("/b");
    c.save();
    EXPECT_EQ(AppConfig::load(), c);
}

TEST(AppConfigFile, NoConfigurationFolderMeansNothingIsWritten) {
    ScopedEnv xdg("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", nullptr);
    // With neither variable there is no path to build, so load gives the defaults and save has no
    // target.
    EXPECT_FALSE(config_file_path());
    AppConfig c;
    c.add_recent_vault("/a");
    c.save();  // must not crash or write anywhere
    EXPECT_EQ(AppConfig::load(), AppConfig{});
}

TEST(AppConfigFile, FailedSaveLeavesTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
    TempDir tmp;
    ScopedEnv xdg("XDG_CONFIG_HOME", tmp.path().c_str());
    AppConfig c;
    c.add_recent_vault("/old");
    c.save();
    const fs::path folder = tmp.path() / "QuorvelWriter";
    // Mode 0500 still lets the folder be read, but no file can be created in it or renamed into
    // place.
    ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
    AppConfig d;
    d.add_recent_vault("/new");
    d.save();
    ::chmod(folder.c_str(), 0700);
    // The failed save must leave /old complete, neither emptied nor partly overwritten.
    EXPECT_EQ(AppConfig::load(), c);
}
