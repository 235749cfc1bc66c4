/*
 * Turns the vault settings and the per-user configuration into JSON text and back, and loads and
 * saves the latter. Writing goes through a small pretty printer that emits keys in a fixed order.
 * Reading runs a SAX parser over a table that ties each known key to a variable of matching type:
 * unknown keys are skipped, while a known key given twice or with the wrong type rejects the whole
 * text. Values that parse but cannot be used are replaced or dropped afterwards, so one bad size
 * does not cost the other settings. Session overrides are kept apart, so that a temporary switch
 * does not reach the stored settings.
 */
#include "store/settings.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <variant>

#include "store/fs.hpp"
#include "store/text.hpp"

namespace qv {

namespace {

// ---------------------------------------------------------------------------
// Writer: one object, two spaces per level, keys in the order given.

void append_json_string(std::string& out, std::string_view raw) {
    static const char hex[] = "0123456789abcdef";
    // Bytes that are not UTF-8 are repaired before writing, because read_strict refuses a text
    // containing even one of them.
    const std::string s = is_valid_utf8(raw) ? std::string(raw) : to_valid_utf8(raw);
    out += '"';
    for (const char ch : s) {
        // Without the cast, a platform with signed char would see the bytes of a multi-byte
        // character as negative, below 0x20, and escape them; as unsigned they are 0x80 or more
        // and pass through unchanged.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

// Shortest text that reads back as the same 32-bit value; whole numbers get ".0".
void append_json_float(std::string& out, float v) {
    if (!std::isfinite(v)) {
        // null would make the whole file unreadable; 0 reads as out of range.
        out += "0.0";
        return;
    }
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
    out += text;
    // 16 is printed as "16" and becomes "16.0"; "1.5" and "1e+20" already read as floating-point
    // numbers and stay as they are.
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

// Builds the text of one flat object in a single buffer. Every member function goes through
// begin() for its key, which keeps commas and indentation right; finish() moves the buffer out, so
// an instance serves for one object.
class PrettyObject {
public:
    void text(std::string_view key, std::string_view v) {
        begin(key);
        append_json_string(out_, v);
    }
    void number(std::string_view key, float v) {
        begin(key);
        append_json_float(out_, v);
    }
    void boolean(std::string_view key, bool v) {
        begin(key);
        out_ += v ? "true" : "false";
    }
    void null(std::string_view key) {
        begin(key);
        out_ += "null";
    }
    void list(std::string_view key, const std::vector<std::string>& items) {
        begin(key);
        if (items.empty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        for (std::size_t i = 0; i < items.size(); ++i) {
            // The comma goes before an item, not after it, so none is left behind the last one;
            // items stand one level deeper than the keys, at four spaces.
            out_ += i ? ",\n    " : "\n    ";
            append_json_string(out_, items[i]);
        }
        out_ += "\n  ]";
    }
    std::string finish() {
        // With no key written the result is "{}" on one line.
        out_ += first_ ? "}" : "\n}";
        return std::move(out_);
    }

private:
    void begin(std::string_view key) {
        // The separator belongs to the key that follows, so a value never needs to know whether it
        // is the last.
        out_ += first_ ? "\n  " : ",\n  ";
        first_ = false;
        append_json_string(out_, key);
        out_ += ": ";
    }
    std::string out_ = "{";
    bool first_ = true;
};

// ---------------------------------------------------------------------------
// Reader: nlohmann's SAX parser for the syntax, our own checks for the rest.

using FieldTarget = std::variant<std::string*, float*, bool*, std::vector<std::string>*, std::optional<std::string>*>;
// Ties a key to the variable that receives its value. The pointer type held in the target also
// decides which JSON type is accepted. The variable must outlive the parse, since values are
// written straight through the pointer.
struct Field {
    std::string_view key;
    FieldTarget target;
};

// A state machine driven by the parser's callbacks: Root, then Key and Value in turn, then Done at
// the closing brace, with InList and Skipping as detours that lead back to Key. Returning false
// from a callback stops the parse. Targets are filled as values arrive, so after a failure some
// may already be changed, and their contents must be discarded.
class StrictReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    // seen_ is sized from the member fields_, not from the moved-from parameter, which works
    // because fields_ is declared first.
    explicit StrictReader(std::vector<Field> fields) : fields_(std::move(fields)), seen_(fields_.size(), false) {}

    bool complete() const { return state_ == State::Done; }

    // Only an optional target takes null, which clears it; null for any other recognised key fails
    // the read.
    bool null() override {
        return scalar([](FieldTarget& t) {
            if (auto* opt = std::get_if<std::optional<std::string>*>(&t)) {
                (*opt)->reset();
                return true;
            }
            return false;
        });
    }
    bool boolean(bool v) override {
        return scalar([v](FieldTarget& t) {
            if (auto* b = std::get_if<bool*>(&t)) {
                **b = v;
                return true;
            }
            return false;
        });
    }
    // A number written without a fraction, such as 16, is accepted for a float field too.
    bool number_integer(number_integer_t v) override { return number(static_cast<float>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(static_cast<float>(v)); }
    // The digits are parsed directly as a 32-bit value, since going through the double could round
    // twice and miss the value append_json_float wrote. The double is used only when that direct
    // parse fails.
    bool number_float(number_float_t v, const string_t& text) override {
        float f = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), f);
        if (res.ec != std::errc() || res.ptr != text.data() + text.size()) f = static_cast<float>(v);
        return number(f);
    }
    // List items are handled before scalar(), which accepts a value only in state Value. For the
    // same reason a number, boolean or null inside a list is refused.
    bool string(string_t& v) override {
        if (state_ == State::InList) {
            list_->push_back(v);
            return true;
        }
        return scalar([&v](FieldTarget& t) {
            if (auto* s = std::get_if<std::string*>(&t)) {
                **s = v;
                return true;
            }
            if (auto* opt = std::get_if<std::optional<std::string>*>(&t)) {
                **opt = v;
                return true;
            }
            return false;
        });
    }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        switch (state_) {
        case State::Root: state_ = State::Key; return true;
        case State::Skipping: ++skip_depth_; return true;
        case State::Value:
            // No recognised key takes an object, so only an unrecognised one may have it skipped.
            if (field_ >= 0) return false;
            state_ = State::Skipping;
            skip_depth_ = 1;
            return true;
        default: return false;
        }
    }
    // In state Key this brace closes the outermost object, because nested ones are met only while
    // Skipping.
    bool end_object() override {
        if (state_ == State::Skipping) return leave_skipped();
        if (state_ == State::Key) {
            state_ = State::Done;
            return true;
        }
        return false;
    }
    bool start_array(std::size_t) override {
        switch (state_) {
        case State::Skipping: ++skip_depth_; return true;
        case State::Value:
            if (field_ < 0) {
                state_ = State::Skipping;
                skip_depth_ = 1;
                return true;
            }
            if (auto* l = std::get_if<std::vector<std::string>*>(&fields_[static_cast<std::size_t>(field_)].target)) {
                list_ = *l;
                // The list in the file replaces what the target held, rather than adding to it.
                list_->clear();
                state_ = State::InList;
                return true;
            }
            return false;
        default: return false;
        }
    }
    bool end_array() override {
        if (state_ == State::Skipping) return leave_skipped();
        if (state_ == State::InList) {
            state_ = State::Key;
            return true;
        }
        return false;
    }
    // Keys inside a skipped value are ignored, so a "name" nested in an unknown object cannot set
    // the real one. Outside, the key is looked up and field_ remembers the match for the value
    // that follows.
    bool key(string_t& k) override {
        if (state_ == State::Skipping) return true;
        if (state_ != State::Key) return false;
        // Stays -1 when no field matches; unrecognised keys are not tracked in seen_, so repeating
        // one is no error.
        field_ = -1;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].key == k) {
                // A recognised key given twice: the file is ambiguous.
                if (seen_[i]) return false;
                seen_[i] = true;
                field_ = static_cast<int>(i);
                break;
            }
        }
        state_ = State::Value;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    enum class State { Root, Key, Value, InList, Skipping, Done };

    // Common path for null, booleans, numbers and strings outside lists. The state returns to Key
    // before the assignment, as a scalar is complete in one call; a false from `assign`, meaning
    // the wrong type, ends the parse anyway.
    template <class Assign>
    bool scalar(Assign assign) {
        if (state_ == State::Skipping) return true;
        if (state_ != State::Value) return false;
        state_ = State::Key;
        if (field_ < 0) return true;  // an unrecognised key's value
        return assign(fields_[static_cast<std::size_t>(field_)].target);
    }
    bool number(float f) {
        return scalar([f](FieldTarget& t) {
            if (auto* p = std::get_if<float*>(&t)) {
                **p = f;
                return true;
            }
            return false;
        });
    }
    // Counts objects and arrays alike. For an unknown key with {"a": [1]}, the object sets the
    // depth to 1, the array raises it to 2, and the two closings bring it to 0, where the next
    // outer key is expected.
    bool leave_skipped() {
        if (--skip_depth_ == 0) state_ = State::Key;
        return true;
    }

    std::vector<Field> fields_;
    std::vector<bool> seen_;
    State state_ = State::Root;
    int field_ = -1;
    int skip_depth_ = 0;
    std::vector<std::string>* list_ = nullptr;
};

// Reads `text` into the targets of `fields`. On an error the caller must drop those targets, as
// the keys before the faulty place may already have been stored.
Status read_strict(std::string_view text, std::vector<Field> fields) {
    if (!is_valid_utf8(text)) return Error{"not valid UTF-8"};
    // Only JSON white space may stand before the object (no byte-order mark).
    const auto start = text.find_first_not_of(" \t\n\r");
    // The parser itself would skip a byte-order mark, so this test is what refuses one.
    if (start == std::string_view::npos || text[start] != '{') return Error{"not a JSON object"};
    StrictReader reader(std::move(fields));
    const bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &reader, nlohmann::json::input_format_t::json,
                                              /*strict=*/true, /*ignore_comments=*/false);
    if (!ok || !reader.complete()) return Error{"invalid settings text"};
    return ok_status();
}

}  // namespace

// ---------------------------------------------------------------------------
// Vault settings

namespace {

// The limits of one size setting, both ends included.
struct SizeRange {
    float VaultSettings::*key;
    float lo, hi;
};
// Far wider than the settings window offers, so that hand-edited values stay;
// what lies outside cannot be meant.
constexpr SizeRange kSizeRanges[] = {
    {&VaultSettings::font_size, 4.0f, 200.0f},
    {&VaultSettings::editor_width, 100.0f, 20000.0f},
    {&VaultSettings::line_spacing, 0.5f, 10.0f},
};

// The value of a size setting, or its default when it is out of range or not finite: a font_size
// of 4 is kept, one of 3.9 gives the default. A member without a row in kSizeRanges is returned
// unchecked. Used for reading and writing alike, so both agree on what is usable.
float usable_size(const VaultSettings& s, float VaultSettings::*key) {
    static const VaultSettings defaults;
    for (const SizeRange& r : kSizeRanges)
        if (r.key == key) {
            const float v = s.*key;
            return std::isfinite(v) && v >= r.lo && v <= r.hi ? v : defaults.*key;
        }
    return s.*key;
}

// Runs after a successful parse. Only the three sizes and the two folder settings are checked;
// other texts are taken as they came.
void use_defaults_for_unusable_values(VaultSettings& s) {
    static const VaultSettings defaults;
    for (const SizeRange& r : kSizeRanges) s.*(r.key) = usable_size(s, r.key);
    if (has_control_char(s.default_folder)) s.default_folder = defaults.default_folder;
    if (has_control_char(s.image_folder)) s.image_folder = defaults.image_folder;
}

}  // namespace

// The key names must match those in parse_vault_settings exactly: a key spelled differently there
// would be skipped as unknown, and the setting would fall back to its default on the next read.
std::string vault_settings_json(const VaultSettings& s) {
    PrettyObject o;
    o.text("name", s.name);
    o.text("default_folder", s.default_folder);
    o.text("image_folder", s.image_folder);
    o.text("theme", s.theme);
    o.text("view_mode", s.view_mode);
    o.number("font_size", usable_size(s, &VaultSettings::font_size));
    o.number("editor_width", usable_size(s, &VaultSettings::editor_width));
    o.number("line_spacing", usable_size(s, &VaultSettings::line_spacing));
    o.text("frontmatter_mode", s.frontmatter_mode);
    o.boolean("frontmatter_collapsed", s.frontmatter_collapsed);
    o.boolean("auto_rename_files", s.auto_rename_files);
    o.boolean("add_created_date", s.add_created_date);
    o.text("sort_by", s.sort_by);
    o.boolean("show_previews", s.show_previews);
    o.boolean("show_thumbnails", s.show_thumbnails);
    o.text("epub_author", s.epub_author);
    o.text("epub_language", s.epub_language);
    o.boolean("sidebar_visible", s.sidebar_visible);
    o.boolean("hide_markdown", s.hide_markdown);
    o.list("expanded_tags", s.expanded_tags);
    o.list("collapsed_tags", s.collapsed_tags);
    o.list("expanded_folders", s.expanded_folders);
    return o.finish();
}

// Starts from the defaults, so a key absent from the text keeps its default. A new setting needs a
// row here as well as a line in vault_settings_json.
Result<VaultSettings> parse_vault_settings(std::string_view text) {
    VaultSettings s;
    std::vector<Field> fields = {
        {"name", &s.name},
        {"default_folder", &s.default_folder},
        {"image_folder", &s.image_folder},
        {"theme", &s.theme},
        {"view_mode", &s.view_mode},
        {"font_size", &s.font_size},
        {"editor_width", &s.editor_width},
        {"line_spacing", &s.line_spacing},
        {"frontmatter_mode", &s.frontmatter_mode},
        {"frontmatter_collapsed", &s.frontmatter_collapsed},
        {"auto_rename_files", &s.auto_rename_files},
        {"add_created_date", &s.add_created_date},
        {"sort_by", &s.sort_by},
        {"show_previews", &s.show_previews},
        {"show_thumbnails", &s.show_thumbnails},
        {"epub_author", &s.epub_author},
        {"epub_language", &s.epub_language},
        {"sidebar_visible", &s.sidebar_visible},
        {"hide_markdown", &s.hide_markdown},
        {"expanded_tags", &s.expanded_tags},
        {"collapsed_tags", &s.collapsed_tags},
        {"expanded_folders", &s.expanded_folders},
    };
    auto st = read_strict(text, std::move(fields));
    if (!st) return Error{st.error()};
    use_defaults_for_unusable_values(s);
    return s;
}

// Changes a switch for this session while remembering the value to store. A second override of the
// same key updates only the session value: with true stored, overriding to false and then to true
// again still remembers the first true.
void override_for_session(VaultSettings& s, SessionOverrides& overrides, bool VaultSettings::*key, bool value) {
    for (auto& o : overrides) {
        if (o.key == key) {
            o.session_value = value;
            s.*key = value;
            return;
        }
    }
    // The current value must be recorded before the next statement replaces it.
    overrides.push_back({key, value, s.*key});
    s.*key = value;
}

// Gives the settings with overridden switches put back to their stored values. An override whose
// switch no longer has its session value was changed by other means, so it is removed from the
// list for good. With true stored and false for the session, a switch still at false is written as
// true; once a call has found it at true, a later change to false is written as false.
VaultSettings settings_to_store(const VaultSettings& s, SessionOverrides& overrides) {
    VaultSettings out = s;
    std::erase_if(overrides, [&](const SessionOverride& o) { return s.*(o.key) != o.session_value; });
    for (const auto& o : overrides) out.*(o.key) = o.stored_value;
    return out;
}

// ---------------------------------------------------------------------------
// Per-user configuration

std::optional<fs::path> config_file_path() {
    auto folder = config_folder();
    if (!folder) return std::nullopt;
    return *folder / "config.json";
}

// Paths that are not valid UTF-8 are left out, because append_json_string would repair them into
// the name of a different path.
std::string app_config_json(const AppConfig& c) {
    std::vector<std::string> recent;
    for (const auto& p : c.recent_vaults) {
        std::string s = path_to_utf8(p);
        if (is_valid_utf8(s)) recent.push_back(std::move(s));
    }
    PrettyObject o;
    o.list("recent_vaults", recent);
    if (c.last_vault && is_valid_utf8(path_to_utf8(*c.last_vault)))
        o.text("last_vault", path_to_utf8(*c.last_vault));
    else
        o.null("last_vault");
    return o.finish();
}

// A path holding a control character is dropped on its own, without failing the rest; a last_vault
// that is null, absent or dropped stays unset.
Result<AppConfig> parse_app_config(std::string_view text) {
    std::vector<std::string> recent;
    std::optional<std::string> last;
    auto st = read_strict(text, {{"recent_vaults", &recent}, {"last_vault", &last}});
    if (!st) return Error{st.error()};
    AppConfig c;
    for (const auto& r : recent)
        if (!has_control_char(r)) c.recent_vaults.push_back(path_from_utf8(r));
    if (last && !has_control_char(*last)) c.last_vault = path_from_utf8(*last);
    return c;
}

// Every failure, from a missing folder to invalid text, gives an empty configuration, so callers
// need no error path.
AppConfig AppConfig::load() {
    const auto file = config_file_path();
    if (!file) return {};
    // Must come before the read: a complete journal left by an interrupted save holds newer
    // content than the file.
    finish_interrupted_writes(file->parent_path());
    auto text = read_small_regular_file(*file, kMaxSettingsBytes);
    if (!text) return {};
    auto parsed = parse_app_config(*text);
    if (!parsed) return {};
    return std::move(*parsed);
}

// Best effort: without a configuration path nothing happens, and the results of making the folder
// and of writing are dropped, so the caller does not learn of a failure.
void AppConfig::save() const {
    const auto file = config_file_path();
    if (!file) return;
    (void)qv::create_directories(file->parent_path());
    (void)write_file_safe(*file, app_config_json(*this));
}

void remove_recent_vault(AppConfig& config, const fs::path& path) {
    std::erase_if(config.recent_vaults, [&](const fs::path& p) { return same_path(p, path); });
}

// Puts the vault at the front and makes it the last one used; returns whether anything changed, so
// that opening the vault already in front can be told from a real change. Removing it first moves
// a known vault instead of listing it twice.
bool AppConfig::add_recent_vault(const fs::path& path) {
    const AppConfig before = *this;
    remove_recent_vault(*this, path);
    recent_vaults.insert(recent_vaults.begin(), path);
    // An eleventh entry pushes out the one at the end, which was added or reopened longest ago.
    if (recent_vaults.size() > 10) recent_vaults.resize(10);
    last_vault = path;
    return *this != before;
}

}  // namespace qv
