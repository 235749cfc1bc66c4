// Opening a vault, its settings file, the scan of its folders and the rescan
// that merges the disk with the notes in memory; the small path helpers.
#include "store/vault.hpp"

#include <dirent.h>
#include <malloc.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <thread>
#include <unordered_map>

#include "store/text.hpp"

namespace qv {

namespace {

TimePoint time_of(const struct timespec& ts) {
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                std::chrono::nanoseconds(ts.tv_nsec)));
}

// The text that identifies a path for the rescan's lookup: the path with
// repeated separators and "." components taken out, as same_path compares.
std::string path_key(const std::string& p) {
    std::string key;
    key.reserve(p.size());
    std::size_t i = 0;
    while (i < p.size()) {
        std::size_t end = p.find('/', i);
        if (end == std::string::npos) end = p.size();
        const std::string_view part(p.data() + i, end - i);
        if (!part.empty() && part != ".") {
            if (!key.empty() && key.back() != '/') key += '/';
            key.append(part);
        } else if (i == 0 && end < p.size() && part.empty()) {
            key += '/';  // the root
        }
        i = end + 1;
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

bool is_note_file_name(std::string_view name) {
    const std::string lower = ascii_lower(name);
    return ends_with(lower, ".md") || ends_with(lower, ".markdown");
}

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

Result<fs::path> unique_note_path(const fs::path& folder, std::string_view stem, std::string_view extension,
                                  const std::optional<fs::path>& allowed) {
    const std::string s(stem), ext(extension);
    if (folder.native().find('\0') != std::string::npos || s.find('\0') != std::string::npos ||
        ext.find('\0') != std::string::npos)
        return Error{std::string(kInvalidFolderTarget)};
    fs::path candidate = folder / (s + "." + ext);
    for (unsigned counter = 1; counter <= kUniqueNameTries; ++counter) {
        // Free unless its metadata can be read: anything there, a dangling
        // link included, takes the name; any failure (a name too long, a
        // folder that cannot be searched) ends the search instead of running on.
        struct stat st;
        if (::lstat(candidate.c_str(), &st) != 0) return candidate;
        if (allowed && same_path(*allowed, candidate)) return candidate;
        candidate = folder / (s + " " + std::to_string(counter) + "." + ext);
    }
    return Error{"Kein freier Dateiname für „" + to_valid_utf8(s) + "“"};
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
        if (has_control_char(name)) return false;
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
    finish_interrupted_writes(root / ".quorvel");

    VaultSettings settings = VaultSettings::defaults();
    if (auto text = read_small_regular_file(settings_file, kMaxSettingsBytes)) {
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
    // The scan below finishes the writes in every folder it lists before it
    // reads a note; the image folder it does not enter.
    finish_interrupted_writes(vault.image_folder());

    struct stat st;
    if (::lstat(settings_file.c_str(), &st) != 0) {
        if (Status saved = vault.save_settings(); !saved) return Error{saved.error()};
    }
    // A default folder where no note may go (a symbolic link, a hidden name)
    // is not made: new notes then go to the root.
    const fs::path default_folder = sanitize_relative_path(vault.settings.default_folder);
    if (vault.is_listed_folder(default_folder))
        if (Status made = qv::create_directories(root / default_folder, root); !made) return Error{made.error()};
    vault.watch = VaultWatch::start();
    vault.scan(true);
#if defined(__GLIBC__)
    // What the scan needed only while it ran (the walk's lists, the readers'
    // buffers, on several threads) goes back to the system.
    ::malloc_trim(0);
#endif
    return vault;
}

Status Vault::save_settings() {
    const fs::path folder = root / ".quorvel";
    if (Status made = qv::create_directories(folder, root); !made) return made;
    return write_file_safe(folder / "settings.json", vault_settings_json(settings_to_store(settings, session_overrides)),
                           root);
}

// ---------------------------------------------------------------------------
// Scan

void walk_vault_dir(const fs::path& base, const fs::path& folder, std::vector<ScannedFile>& files,
                    std::vector<std::string>& folders, bool in_trash, std::string_view image_folder,
                    VaultWatch* watch, bool finish_writes) {
    if (watch && !watch->active()) watch = nullptr;
    std::string own_relative;
    if (watch)
        if (auto rest = relative_within(folder, base)) own_relative = path_to_slash_string(*rest);
    const bool vault_root = !in_trash && own_relative.empty();
    const int watch_error = watch ? watch->add_folder(folder, own_relative, in_trash) : 0;

    DirCloser dir{::opendir(folder.empty() ? "." : folder.c_str())};
    if (watch) watch->folder_listed(watch_error, dir.d ? 0 : errno, vault_root);
    if (!dir.d) return;
    const int dfd = ::dirfd(dir.d);

    struct Entry {
        std::string name;
        unsigned char type;
    };
    std::vector<Entry> entries;
    bool journal = false;
    const auto list = [&] {
        entries.clear();
        errno = 0;
        while (const dirent* e = ::readdir(dir.d)) {
            const std::string_view name = e->d_name;
            // Hidden entries (".", ".." and dot files, journals included) are never listed.
            if (!name.empty() && name.front() == '.') {
                journal = journal || is_journal_name(name);
                continue;
            }
            entries.push_back({std::string(name), e->d_type});
        }
        if (watch && errno != 0) watch->entry_unreadable(errno);  // the listing broke off
    };
    list();
    // A write cut short here is finished before any note of the folder is
    // read; it may have made a file, so the folder is listed again.
    if (journal && finish_writes && finish_interrupted_writes(folder) > 0) {
        ::rewinddir(dir.d);
        list();
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });

    for (const Entry& e : entries) {
        if (e.type == DT_LNK) continue;
        const bool maybe_dir = e.type == DT_DIR || e.type == DT_UNKNOWN;
        const bool maybe_note = (e.type == DT_REG || e.type == DT_UNKNOWN) && is_note_file_name(e.name);
        if (!maybe_dir && !maybe_note) continue;
        struct stat st;
        if (::fstatat(dfd, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (watch) watch->entry_unreadable(errno);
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
            walk_vault_dir(base, path, files, folders, in_trash, image_folder, watch, finish_writes);
        } else if (S_ISREG(st.st_mode) && is_note_file_name(e.name)) {
            files.push_back({folder / e.name, in_trash, time_of(st.st_mtim)});
        }
    }
}

bool scan_keeps_note(const Note& known, const std::optional<TimePoint>& file_modified) {
    return known.dirty || (file_modified && known.modified == *file_modified);
}

RescanChange Vault::rescan() {
    const std::string image = path_to_slash_string(sanitize_relative_path(settings.image_folder));
    if (auto files = watch.news(root, image)) {
        if (files->empty()) return {};
        if (auto change = settle_changed_files(*files)) {
            watch.settle();
            return std::move(*change);
        }
    }
    return rescan_full();
}

RescanChange Vault::rescan_full() { return scan(false); }

namespace {

// Reads the files, several at once when there are many; the results stand
// in the order of `files`.
std::vector<std::optional<Note>> load_notes(const std::vector<const ScannedFile*>& files) {
    std::vector<std::optional<Note>> out(files.size());
    const auto load = [&](std::size_t i) {
        if (auto loaded = Note::load(files[i]->path, files[i]->in_trash)) out[i] = std::move(*loaded);
    };
    constexpr std::size_t kPerThread = 256;
    const std::size_t threads =
        std::min<std::size_t>({8, std::max(1u, std::thread::hardware_concurrency()), files.size() / kPerThread});
    if (threads < 2) {
        for (std::size_t i = 0; i < files.size(); ++i) load(i);
        return out;
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        constexpr std::size_t kBatch = 32;
        for (std::size_t from; (from = next.fetch_add(kBatch)) < files.size();)
            for (std::size_t i = from; i < std::min(files.size(), from + kBatch); ++i) load(i);
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
    return out;
}

}  // namespace

RescanChange Vault::scan(bool at_open) {
    const std::string image = path_to_slash_string(sanitize_relative_path(settings.image_folder));
    ++full_scans;
    watch.begin_scan(root, image);
    std::vector<ScannedFile> files;
    std::vector<std::string> found_folders;
    walk_vault_dir(root, root, files, found_folders, false, image, &watch, at_open);
    const fs::path trash = trash_folder();
    struct stat st;
    if (::lstat(trash.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::vector<std::string> trash_folders;
        walk_vault_dir(trash, trash, files, trash_folders, true, "", &watch, at_open);
    }
    watch.end_scan();
    std::stable_sort(found_folders.begin(), found_folders.end(),
                     [](const std::string& a, const std::string& b) { return less_ignore_case(a, b); });
    RescanChange change;
    change.relisted = folders != found_folders;
    folders = std::move(found_folders);

    // The old list with a lookup by path. A matched note leaves the list by
    // moving the last note into its place (which sets the order of the unsaved
    // notes left at the end); `slots` holds that order as indices into `old`,
    // so the notes themselves never move until they are taken.
    std::vector<Note> old = std::move(notes);
    notes.clear();
    constexpr std::size_t kGone = static_cast<std::size_t>(-1);
    std::vector<std::string> keys;
    keys.reserve(old.size());
    for (const Note& n : old) keys.push_back(path_key(n.path.native()));
    std::vector<std::size_t> slots(old.size()), slot_of(old.size()), next_same(old.size(), kGone);
    std::unordered_map<std::string_view, std::size_t> first_with_key;
    first_with_key.reserve(old.size() * 2);
    for (std::size_t i = old.size(); i-- > 0;) {
        slots[i] = slot_of[i] = i;
        auto [it, fresh] = first_with_key.try_emplace(keys[i], i);
        if (!fresh) {
            next_same[i] = it->second;  // the same path twice: chained, lowest index first
            it->second = i;
        }
    }
    std::size_t live = old.size();
    auto take = [&](const std::string& key) -> std::size_t {
        auto it = first_with_key.find(key);
        if (it == first_with_key.end()) return kGone;
        std::size_t best = kGone;
        for (std::size_t i = it->second; i != kGone; i = next_same[i])
            if (slot_of[i] != kGone && (best == kGone || slot_of[i] < slot_of[best])) best = i;
        if (best == kGone) return kGone;
        const std::size_t slot = slot_of[best], last = slots[live - 1];
        slots[slot] = last;
        slot_of[last] = slot;
        slot_of[best] = kGone;
        --live;
        return best;
    };

    // Each file keeps its note from memory or is read again; `origin` is the
    // old index of the note each new entry keeps or replaces.
    struct Entry {
        std::size_t kept = kGone;  // index into `old`, or kGone: read from the file
        std::size_t origin = kGone;
    };
    std::vector<Entry> entries(files.size());
    std::vector<const ScannedFile*> to_load;
    std::vector<std::size_t> load_entry;
    for (std::size_t k = 0; k < files.size(); ++k) {
        const ScannedFile& f = files[k];
        const std::size_t known = take(path_key(f.path.native()));
        entries[k].origin = known;
        if (known != kGone && scan_keeps_note(old[known], f.modified)) {
            entries[k].kept = known;
            continue;
        }
        to_load.push_back(&f);
        load_entry.push_back(k);
    }
    std::vector<std::optional<Note>> loaded = load_notes(to_load);
    std::vector<std::optional<Note>*> loaded_for(files.size(), nullptr);
    for (std::size_t j = 0; j < load_entry.size(); ++j) loaded_for[load_entry[j]] = &loaded[j];

    notes.reserve(files.size() + 8);
    std::vector<std::size_t> read_now;  // the notes read from their files by this scan
    for (std::size_t k = 0; k < files.size(); ++k) {
        const std::size_t at = notes.size();
        if (entries[k].kept != kGone) {
            notes.push_back(std::move(old[entries[k].kept]));
        } else if (*loaded_for[k]) {
            read_now.push_back(at);
            notes.push_back(std::move(**loaded_for[k]));
            if (entries[k].origin == at) change.reloaded.push_back(at);
        } else {
            change.relisted = true;  // left out
            continue;
        }
        if (entries[k].origin != at) change.relisted = true;
    }
    std::vector<Note*> left;
    for (std::size_t s = 0; s < live; ++s) left.push_back(&old[slots[s]]);
    follow_moved_files(left, read_now);
    for (std::size_t s = 0; s < live; ++s) {
        Note* n = left[s];
        if (n && n->dirty) {
            if (slots[s] != notes.size()) change.relisted = true;
            notes.push_back(std::move(*n));
        } else {
            change.relisted = true;  // its file has gone, or it followed its file elsewhere
        }
    }
    if (notes.size() != old.size()) change.relisted = true;
    if (change.relisted) change.reloaded.clear();
    ++paths_changed;  // the list stands in new storage
    return change;
}

}  // namespace qv
