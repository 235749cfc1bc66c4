// Opening a vault, its settings file, the scan of its folders and the rescan
// that merges the disk with the notes in memory; the small path helpers.
#include "store/vault.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_map>

#include "store/text.hpp"

namespace qv {

namespace {

TimePoint time_of(const struct timespec& ts) {
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                std::chrono::nanoseconds(ts.tv_nsec)));
}

bool is_note_file_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    return ends_with(lower, ".md") || ends_with(lower, ".markdown");
}

// The text that identifies a path for the rescan's lookup: its components
// joined with "/", empty and "." components left out, as same_path compares.
std::string path_key(const fs::path& p) {
    std::string key;
    key.reserve(p.native().size());
    for (const auto& c : p) {
        const std::string& s = c.native();
        if (s.empty() || s == ".") continue;
        if (!key.empty() && key.back() != '/') key += '/';
        key += s;
    }
    return key;
}

struct DirCloser {
    DIR* d;
    ~DirCloser() {
        if (d) ::closedir(d);
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Path helpers

std::optional<std::string> normal_component_text(const fs::path& component) {
    const std::string& s = component.native();
    if (s.empty() || s == "." || s == ".." || s.find('/') != std::string::npos) return std::nullopt;
    return to_valid_utf8(s);
}

std::string path_to_slash_string(const fs::path& path) {
    std::string out;
    for (const auto& c : path) {
        auto text = normal_component_text(c);
        if (!text) continue;
        if (!out.empty()) out += '/';
        out += *text;
    }
    return out;
}

fs::path sanitize_relative_path(std::string_view text) {
    // ":" is an ordinary name character here, so such pieces are kept.
    fs::path out;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t next = text.find_first_of("/\\", pos);
        if (next == std::string_view::npos) next = text.size();
        const std::string_view piece = trim(text.substr(pos, next - pos));
        if (!piece.empty() && piece != "." && piece != "..") out /= std::string(piece);
        pos = next + 1;
    }
    return out;
}

bool path_within(const fs::path& path, const fs::path& folder) { return relative_within(path, folder).has_value(); }

std::optional<fs::path> relative_within(const fs::path& path, const fs::path& folder) {
    auto p = path.begin();
    auto skip = [&] {
        while (p != path.end() && (p->empty() || p->native() == ".")) ++p;
    };
    for (auto f = folder.begin(); f != folder.end(); ++f) {
        if (f->empty() || f->native() == ".") continue;
        skip();
        if (p == path.end() || *p != *f) return std::nullopt;
        ++p;
    }
    fs::path rest;
    for (; p != path.end(); ++p)
        if (!p->empty() && p->native() != ".") rest /= *p;
    return rest;
}

fs::path unique_note_path(const fs::path& folder, std::string_view stem, std::string_view extension,
                          const std::optional<fs::path>& allowed) {
    const std::string s(stem), ext(extension);
    fs::path candidate = folder / (s + "." + ext);
    for (unsigned long long counter = 1;; ++counter) {
        if (!path_taken(candidate)) return candidate;
        if (allowed && same_path(*allowed, candidate)) return candidate;
        candidate = folder / (s + " " + std::to_string(counter) + "." + ext);
    }
}

std::string Vault::display_path(const fs::path& path) const {
    if (auto rest = relative_within(path, root)) return path_to_slash_string(*rest);
    return to_valid_utf8(path.native());
}

fs::path Vault::image_folder() const { return root / sanitize_relative_path(settings.image_folder); }

bool Vault::is_listed_folder(const fs::path& relative) const {
    const std::string image = ascii_lower(path_to_slash_string(sanitize_relative_path(settings.image_folder)));
    fs::path walked = root;
    std::string text;
    for (const auto& c : relative) {
        const std::string& name = c.native();
        if (name.empty() || name == ".") continue;
        if (name == ".." || name.front() == '.' || name == "target" || name == "node_modules") return false;
        if (!text.empty()) text += '/';
        text += to_valid_utf8(name);
        if (!image.empty() && ascii_lower(text) == image) return false;
        walked /= c;
        std::error_code ec;
        if (fs::symlink_status(walked, ec).type() == fs::file_type::symlink) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Open and settings

Result<Vault> Vault::open(const fs::path& root) {
    if (Status made = qv::create_directories(root); !made) return Error{made.error()};
    const fs::path settings_file = root / ".quorvel" / "settings.json";

    VaultSettings settings = VaultSettings::defaults();
    if (auto text = read_file(settings_file)) {
        if (auto parsed = parse_vault_settings(*text)) settings = std::move(*parsed);
    }
    if (is_blank(settings.name)) {
        fs::path last;
        for (const auto& c : root)
            if (normal_component_text(c)) last = c;
        settings.name = last.empty() ? std::string("Vault") : to_valid_utf8(last.native());
    }

    Vault vault;
    vault.root = root;
    vault.settings = std::move(settings);

    struct stat st;
    if (::lstat(settings_file.c_str(), &st) != 0) {
        if (Status saved = vault.save_settings(); !saved) return Error{saved.error()};
    }
    if (Status made = qv::create_directories(root / sanitize_relative_path(vault.settings.default_folder)); !made)
        return Error{made.error()};
    vault.rescan();
    return vault;
}

Status Vault::save_settings() {
    const fs::path folder = root / ".quorvel";
    if (Status made = qv::create_directories(folder); !made) return made;
    return write_file_safe(folder / "settings.json", vault_settings_json(settings_to_store(settings, session_overrides)));
}

// ---------------------------------------------------------------------------
// Scan

void walk_vault_dir(const fs::path& base, const fs::path& folder, std::vector<ScannedFile>& files,
                    std::vector<std::string>& folders, bool in_trash, std::string_view image_folder) {
    DirCloser dir{::opendir(folder.empty() ? "." : folder.c_str())};
    if (!dir.d) return;
    const int dfd = ::dirfd(dir.d);

    struct Entry {
        std::string name;
        unsigned char type;
    };
    std::vector<Entry> entries;
    errno = 0;
    while (const dirent* e = ::readdir(dir.d)) {
        const std::string_view name = e->d_name;
        // Hidden entries (".", ".." and dot files included) are never listed.
        if (!name.empty() && name.front() == '.') continue;
        entries.push_back({std::string(name), e->d_type});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    for (const Entry& e : entries) {
        if (e.type == DT_LNK) continue;
        const bool maybe_dir = e.type == DT_DIR || e.type == DT_UNKNOWN;
        const bool maybe_note = (e.type == DT_REG || e.type == DT_UNKNOWN) && is_note_file_name(e.name);
        if (!maybe_dir && !maybe_note) continue;
        struct stat st;
        if (::fstatat(dfd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // The entry went away (or cannot be read): a file still counts as
            // found, without its time, as the scan reads metadata separately.
            if (e.type == DT_REG) files.push_back({folder / e.name, in_trash, std::nullopt});
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const fs::path path = folder / e.name;
            std::string relative;
            if (auto rest = relative_within(path, base)) relative = path_to_slash_string(*rest);
            if (!in_trash && !image_folder.empty() && equals_ignore_ascii_case(relative, image_folder)) continue;
            if (e.name == "target" || e.name == "node_modules") continue;
            folders.push_back(relative);
            walk_vault_dir(base, path, files, folders, in_trash, image_folder);
        } else if (S_ISREG(st.st_mode) && is_note_file_name(e.name)) {
            files.push_back({folder / e.name, in_trash, time_of(st.st_mtim)});
        }
    }
}

void Vault::rescan() {
    const std::string image = path_to_slash_string(sanitize_relative_path(settings.image_folder));
    std::vector<ScannedFile> files;
    std::vector<std::string> found_folders;
    walk_vault_dir(root, root, files, found_folders, false, image);
    const fs::path trash = trash_folder();
    struct stat st;
    if (::lstat(trash.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::vector<std::string> trash_folders;
        walk_vault_dir(trash, trash, files, trash_folders, true, "");
    }
    std::stable_sort(found_folders.begin(), found_folders.end(),
                     [](const std::string& a, const std::string& b) { return less_ignore_case(a, b); });
    folders = std::move(found_folders);

    // The old list with a lookup by path. A matched note leaves the list by
    // moving the last note into its place; the lookup follows that move.
    std::vector<Note> old = std::move(notes);
    notes.clear();
    std::unordered_map<std::string, std::vector<std::size_t>> by_path;
    by_path.reserve(old.size() * 2);
    std::vector<std::string> keys;
    keys.reserve(old.size());
    for (std::size_t i = 0; i < old.size(); ++i) {
        keys.push_back(path_key(old[i].path));
        by_path[keys.back()].push_back(i);
    }
    auto take = [&](const std::string& key) -> std::optional<Note> {
        auto it = by_path.find(key);
        if (it == by_path.end() || it->second.empty()) return std::nullopt;
        auto& slots = it->second;
        auto first = std::min_element(slots.begin(), slots.end());
        const std::size_t i = *first;
        slots.erase(first);
        Note found = std::move(old[i]);
        const std::size_t last = old.size() - 1;
        if (i != last) {
            auto& moved_slots = by_path[keys[last]];
            std::replace(moved_slots.begin(), moved_slots.end(), last, i);
            old[i] = std::move(old[last]);
            keys[i] = std::move(keys[last]);
        }
        old.pop_back();
        keys.pop_back();
        return found;
    };

    notes.reserve(files.size() + 8);
    for (const ScannedFile& f : files) {
        if (auto known = take(path_key(f.path))) {
            if (known->dirty || (f.modified && known->modified == *f.modified)) {
                notes.push_back(std::move(*known));
                continue;
            }
        }
        if (auto loaded = Note::load(f.path, f.in_trash)) notes.push_back(std::move(*loaded));
    }
    for (Note& n : old)
        if (n.dirty) notes.push_back(std::move(n));
}

}  // namespace qv
