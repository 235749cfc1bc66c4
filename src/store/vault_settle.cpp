// Settling the note files that changed since the last walk without walking:
// the rescan's own rule applied to just those files (a note is kept when it
// is unsaved or its `modified` equals the file's time; a note whose file has
// gone leaves), and the notes found there moved to where a walk lists them.
// Whatever this cannot decide as a walk would is left to a walk.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <compare>

#include "store/vault.hpp"

namespace qv {

namespace {

TimePoint time_of(const struct timespec& ts) {
    return TimePoint(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(ts.tv_sec) +
                                                                std::chrono::nanoseconds(ts.tv_nsec)));
}

// The last name in a path's text, trailing separators and "." left out.
std::string_view last_name(std::string_view p) {
    for (;;) {
        if (!p.empty() && p.back() == '/')
            p.remove_suffix(1);
        else if (p == "." || (p.size() >= 2 && p.substr(p.size() - 2) == "/."))
            p.remove_suffix(1);
        else
            break;
    }
    const std::size_t slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

// Where the walk lists a file: the root's files before the trash's, each by
// its path below the folder that walk starts from, compared name by name in
// byte order (names joined with NUL, which no name holds, compare so).
struct WalkKey {
    int walk = 0;  // 0: the root's walk, 1: the trash's
    std::string names;
    auto operator<=>(const WalkKey&) const = default;
};

std::optional<WalkKey> walk_key(const Vault& vault, const fs::path& file) {
    WalkKey key{1, {}};
    std::optional<fs::path> rest = relative_within(file, vault.trash_folder());
    if (!rest) {
        key.walk = 0;
        rest = relative_within(file, vault.root);
    }
    if (!rest || rest->empty()) return std::nullopt;
    for (const auto& name : *rest) {
        if (!key.names.empty()) key.names += '\0';
        key.names += name.native();
    }
    return key;
}

}  // namespace

bool Vault::settle_changed_files(const std::vector<fs::path>& files) {
    struct Changed {
        const fs::path* path;
        std::string_view name;
        std::optional<TimePoint> modified;  // none: no file that a walk lists is there
        std::size_t notes_there = 0;
        std::size_t note = 0;
    };
    std::vector<Changed> changed;
    for (const fs::path& f : files) {
        if (std::any_of(changed.begin(), changed.end(), [&](const Changed& c) { return same_path(*c.path, f); }))
            continue;
        Changed c{&f, last_name(f.native()), std::nullopt};
        if (c.name.empty()) return false;
        struct stat st;
        if (::lstat(f.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return false;  // a walk would enter it
            // Links and other special files are skipped by the walk.
            if (S_ISREG(st.st_mode)) c.modified = time_of(st.st_mtim);
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return false;  // a walk would list it without its time
        }
        changed.push_back(c);
    }
    if (changed.empty()) return true;

    // Which notes lie at those files: one pass, the cheap name test first.
    // Path texts lie scattered on the heap: fetching them ahead keeps the
    // pass over a large vault from waiting on memory note by note.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (i + kAhead < notes.size()) __builtin_prefetch(notes[i + kAhead].path.native().data());
        const std::string_view name = last_name(notes[i].path.native());
        for (Changed& c : changed) {
            if (name != c.name || !same_path(notes[i].path, *c.path)) continue;
            ++c.notes_there;
            c.note = i;
        }
    }
    for (const Changed& c : changed) {
        // A file without its note is new to the list; a second note at the
        // same file would leave it; an unsaved note whose file went moves to
        // the end, where the walk puts such notes in an order of its own.
        if (!c.modified) {
            if (c.notes_there != 0) return false;
            continue;
        }
        if (c.notes_there != 1) return false;
        const Note& n = notes[c.note];
        if (!n.dirty && n.modified != *c.modified) return false;  // a walk would read the file again
    }

    // The notes at those files may have come new to the list or changed their
    // paths (created, renamed, moved): they move to where the walk lists
    // them. Every other note stands where the last walk put it or where the
    // list closed up after a removal: first the walk's files in walk order,
    // then the unsaved notes without a file.
    std::vector<bool> moving(notes.size(), false);
    std::vector<std::pair<WalkKey, std::size_t>> placed;
    for (const Changed& c : changed) {
        if (!c.modified) continue;
        auto key = walk_key(*this, notes[c.note].path);
        if (!key) return false;
        placed.emplace_back(std::move(*key), c.note);
        moving[c.note] = true;
    }
    if (placed.empty()) return true;
    std::sort(placed.begin(), placed.end());
    for (std::size_t j = 1; j < placed.size(); ++j)
        if (placed[j - 1].first == placed[j].first) return false;

    std::vector<std::size_t> rest;
    rest.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (!moving[i]) rest.push_back(i);
    std::size_t listed = rest.size();
    while (listed > 0) {
        const Note& n = notes[rest[listed - 1]];
        if (!n.dirty) break;
        struct stat st;
        if (::lstat(n.path.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode)) break;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return false;
        }
        --listed;
    }

    std::vector<std::size_t> at(placed.size());
    for (std::size_t j = 0; j < placed.size(); ++j) {
        std::size_t lo = 0, hi = listed;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            auto key = walk_key(*this, notes[rest[mid]].path);
            if (!key) return false;
            if (*key < placed[j].first)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < listed) {
            auto key = walk_key(*this, notes[rest[lo]].path);
            if (!key || *key == placed[j].first) return false;
        }
        at[j] = lo;
    }

    std::vector<std::size_t> order;
    order.reserve(notes.size());
    std::size_t j = 0;
    for (std::size_t p = 0; p < rest.size(); ++p) {
        while (j < placed.size() && at[j] == p) order.push_back(placed[j++].second);
        order.push_back(rest[p]);
    }
    while (j < placed.size()) order.push_back(placed[j++].second);
    bool in_place = true;
    for (std::size_t i = 0; i < order.size() && in_place; ++i) in_place = order[i] == i;
    if (in_place) return true;
    std::vector<Note> reordered;
    reordered.reserve(notes.size());
    for (std::size_t i : order) reordered.push_back(std::move(notes[i]));
    notes = std::move(reordered);
    return true;
}

}  // namespace qv
