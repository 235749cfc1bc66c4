#pragma once
// The two settings files: per vault `.quorvel/settings.json` (VaultSettings) and
// per user `config.json` (AppConfig). Both are read strictly: a duplicate key, a
// value of the wrong type, a byte-order mark or text after the object make the
// whole file invalid. Both are written by the same pretty writer in a fixed key order.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/result.hpp"

namespace qv {

struct VaultSettings {
    std::string name;
    std::string default_folder = "Notizen";
    std::string image_folder = "Bilder";
    std::string theme = "light";
    std::string view_mode = "tags";
    float font_size = 16.0f;
    float editor_width = 760.0f;
    float line_spacing = 1.45f;
    std::string frontmatter_mode = "table";
    bool frontmatter_collapsed = true;
    bool auto_rename_files = true;
    bool add_created_date = true;
    std::string sort_by = "modified";
    bool show_previews = true;
    bool show_thumbnails = true;
    std::string epub_author;
    std::string epub_language = "de";
    bool sidebar_visible = true;
    bool hide_markdown = false;
    std::vector<std::string> expanded_tags;
    std::vector<std::string> collapsed_tags;
    std::vector<std::string> expanded_folders;

    static VaultSettings defaults() { return VaultSettings{}; }
    bool operator==(const VaultSettings&) const = default;
};

// Settings files larger than this are not read (the defaults apply).
inline constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

// The JSON text of the settings file (no final line break). A size that is
// not a finite number is written as the key's default.
std::string vault_settings_json(const VaultSettings& s);
// Reads the settings file's text; an invalid file fails as a whole. A single
// value that cannot be used reads as the key's default: a size that is not a
// finite number within its range, a folder text with a control character.
Result<VaultSettings> parse_vault_settings(std::string_view text);

// Settings changed for this run only (the environment overrides at start-up).
// The open vault keeps them beside its settings. While an overridden setting still
// holds the value the override gave it, writing the settings writes the value the
// file had instead; once the user changes that setting, the override is dropped and
// the user's value is written like any other. Every setting change is saved at
// once, so the first save after the user's change is where the override ends.
struct SessionOverride {
    bool VaultSettings::*key;
    bool session_value;
    bool stored_value;
};
using SessionOverrides = std::vector<SessionOverride>;

// Sets `key` to `value` in memory and remembers the value to keep in the file.
void override_for_session(VaultSettings& s, SessionOverrides& overrides, bool VaultSettings::*key, bool value);
// The settings as they are to be written; drops the overrides the user has changed since.
VaultSettings settings_to_store(const VaultSettings& s, SessionOverrides& overrides);

struct AppConfig {
    std::vector<std::filesystem::path> recent_vaults;  // most recent first
    std::optional<std::filesystem::path> last_vault;

    // config.json in the configuration folder, after finishing an interrupted
    // write of it; any failure gives the default record, and only a regular
    // file of at most kMaxSettingsBytes is read.
    static AppConfig load();
    // Creates the configuration folder and replaces config.json; failures are ignored.
    void save() const;
    // Moves or inserts `path` at the front (at most 10 entries) and makes it
    // the last vault; false when it already was both (nothing to save).
    bool add_recent_vault(const std::filesystem::path& path);

    bool operator==(const AppConfig&) const = default;
};

// Removes every entry equal to `path` (component by component).
void remove_recent_vault(AppConfig& config, const std::filesystem::path& path);

// The path of config.json, none when there is no configuration folder.
std::optional<std::filesystem::path> config_file_path();
// Paths that are not valid UTF-8 cannot be stored in JSON text: such recent
// entries are left out and such a last vault is written as null. Read back,
// paths with a control character are left out the same way.
std::string app_config_json(const AppConfig& c);
Result<AppConfig> parse_app_config(std::string_view text);

}  // namespace qv
