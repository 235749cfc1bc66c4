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

std::optional<RescanChange> Vault::settle_changed_files(const std::vector<fs::path>& files) {
    struct Changed {
        const fs::path* path;
        std::string_view name;
        std::optional<TimePoint> modified;  // none: no file that a walk lists is there
        bool in_trash = false;
        std::size_t notes_there = 0;
        std::size_t note = 0;
    };
    std::vector<Changed> changed;
    for (const fs::path& f : files) {
        if (std::any_of(changed.begin(), changed.end(), [&](const Changed& c) { return same_path(*c.path, f); }))
            continue;
        Changed c{&f, last_name(f.native()), std::nullopt};
        if (c.name.empty()) return std::nullopt;
        struct stat st;
        if (::lstat(f.c_str(), &st) == 0) {
            if (S_ISDIR(st.st_mode)) return std::nullopt;  // a walk would enter it
            // Links and other special files are skipped by the walk.
            if (S_ISREG(st.st_mode)) c.modified = time_of(st.st_mtim);
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return std::nullopt;  // a walk would list it without its time
        }
        changed.push_back(c);
    }
    if (changed.empty()) return RescanChange{};

    // Which notes lie at those files: by the lookup; where it finds none,
    // a look at every note makes sure (a file new or gone, seldom).
    for (Changed& c : changed) {
        std::vector<std::size_t> there = notes_at(*c.path);
        if (there.empty())
            for (std::size_t i = 0; i < notes.size(); ++i)
                if (last_name(notes[i].path.native()) == c.name && same_path(notes[i].path, *c.path)) there.push_back(i);
        c.notes_there = there.size();
        if (!there.empty()) c.note = there.front();
    }

    // The common case, the app's own saves and other programs' edits of
    // notes where they stand: each changed file has its one note, which
    // stands between its neighbours in walk order. A list whose adjacent
    // notes are all in order is in walk order, so nothing moves: the notes
    // kept stay, the others are read again in place.
    {
        bool in_place = true;
        for (const Changed& c : changed) {
            if (!c.modified || c.notes_there != 1) {
                in_place = false;
                break;
            }
            const std::size_t i = c.note;
            const auto key = walk_key(*this, notes[i].path);
            // An unsaved neighbour may be one whose file has gone, which
            // stands at the end in an order of its own: the general case.
            const auto listed = [&](std::size_t k) { return !notes[k].dirty; };
            const auto before = i > 0 && listed(i - 1) ? walk_key(*this, notes[i - 1].path) : std::optional<WalkKey>();
            const auto after =
                i + 1 < notes.size() && listed(i + 1) ? walk_key(*this, notes[i + 1].path) : std::optional<WalkKey>();
            in_place = key && (i == 0 || (before && *before < *key)) && (i + 1 == notes.size() || (after && *key < *after));
            if (!in_place) break;
        }
        std::vector<std::pair<std::size_t, Note>> read;
        for (std::size_t k = 0; in_place && k < changed.size(); ++k) {
            const Changed& c = changed[k];
            if (scan_keeps_note(notes[c.note], c.modified)) continue;
            const auto key = walk_key(*this, notes[c.note].path);
            auto loaded = Note::load(*c.path, key && key->walk == 1);
            if (!loaded) in_place = false;  // it leaves the list: the general case below
            else read.emplace_back(c.note, std::move(*loaded));
        }
        if (in_place) {
            RescanChange change;
            for (auto& [i, note] : read) {
                notes[i] = std::move(note);
                change.reloaded.push_back(i);
            }
            std::sort(change.reloaded.begin(), change.reloaded.end());
            return change;
        }
    }

    // What each file does to the list. A second note at one file would
    // leave it; an unsaved note whose file went moves to the end, where the
    // walk puts such notes in an order of its own: only a walk settles those.
    // Everything is decided (and read) before the list changes.
    struct Placed {
        WalkKey key;
        std::size_t note;            // the note that stays, or the one replaced by `loaded`
        std::optional<Note> loaded;  // read from the file
    };
    std::vector<bool> leaving(notes.size(), false);
    std::vector<Placed> placed;
    bool removed = false, gone = false, came = false;
    for (const Changed& c : changed) {
        if (c.notes_there > 1) return std::nullopt;
        if (!c.modified) {
            if (c.notes_there == 0) continue;
            if (notes[c.note].dirty) return std::nullopt;
            leaving[c.note] = true;
            removed = gone = true;
            continue;
        }
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        if (c.notes_there == 1 && scan_keeps_note(notes[c.note], c.modified)) {
            auto key = walk_key(*this, notes[c.note].path);
            if (!key) return std::nullopt;
            leaving[c.note] = true;
            placed.push_back({std::move(*key), c.note, std::nullopt});
            continue;
        }
        auto key = walk_key(*this, *c.path);
        if (!key) return std::nullopt;
        const bool in_trash = key->walk == 1;
        const std::size_t replaced = c.notes_there == 1 ? c.note : kNone;
        if (replaced != kNone) leaving[replaced] = true;
        if (auto loaded = Note::load(*c.path, in_trash)) {
            came = came || replaced == kNone;
            placed.push_back({std::move(*key), replaced, std::move(*loaded)});
        } else if (replaced != kNone) {
            removed = true;  // a file that cannot be read leaves the list, as at a walk
        }
    }
    // A file gone while another came may be a move by another program,
    // which the walk follows (follow_moved_files).
    if (gone && came) return std::nullopt;
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.key < b.key; });
    for (std::size_t j = 1; j < placed.size(); ++j)
        if (placed[j - 1].key == placed[j].key) return std::nullopt;

    // Every other note stands where the last walk put it or where the list
    // closed up after a removal: first the walk's files in walk order, then
    // the unsaved notes without a file.
    std::vector<std::size_t> rest;
    rest.reserve(notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (!leaving[i]) rest.push_back(i);
    std::size_t listed = rest.size();
    while (listed > 0) {
        const Note& n = notes[rest[listed - 1]];
        if (!n.dirty) break;
        struct stat st;
        if (::lstat(n.path.c_str(), &st) == 0) {
            if (S_ISREG(st.st_mode)) break;
        } else if (errno != ENOENT && errno != ENOTDIR) {
            return std::nullopt;
        }
        --listed;
    }

    std::vector<std::size_t> at(placed.size());
    for (std::size_t j = 0; j < placed.size(); ++j) {
        std::size_t lo = 0, hi = listed;
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            auto key = walk_key(*this, notes[rest[mid]].path);
            if (!key) return std::nullopt;
            if (*key < placed[j].key)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < listed) {
            auto key = walk_key(*this, notes[rest[lo]].path);
            if (!key || *key == placed[j].key) return std::nullopt;
        }
        at[j] = lo;
    }

    // The new order: the notes that stay, by index into `notes`, and the
    // placed ones, by index into `placed` (a note read from its file stands
    // in for the record it replaces, or comes new).
    struct Slot {
        bool is_placed;
        std::size_t index;
    };
    std::vector<Slot> order;
    order.reserve(notes.size() + placed.size());
    std::size_t j = 0;
    for (std::size_t p = 0; p < rest.size(); ++p) {
        while (j < placed.size() && at[j] == p) order.push_back({true, j++});
        order.push_back({false, rest[p]});
    }
    while (j < placed.size()) order.push_back({true, j++});
    const auto note_of = [&](const Slot& s) { return s.is_placed ? placed[s.index].note : s.index; };

    RescanChange change;
    bool in_place = !removed && order.size() == notes.size();
    for (std::size_t i = 0; i < order.size() && in_place; ++i) in_place = note_of(order[i]) == i;
    if (in_place) {
        for (Placed& p : placed)
            if (p.loaded) {
                notes[p.note] = std::move(*p.loaded);
                change.reloaded.push_back(p.note);
            }
        std::sort(change.reloaded.begin(), change.reloaded.end());
        return change;
    }
    std::vector<Note> reordered;
    reordered.reserve(order.size());
    for (const Slot& s : order) {
        if (s.is_placed && placed[s.index].loaded)
            reordered.push_back(std::move(*placed[s.index].loaded));
        else
            reordered.push_back(std::move(notes[note_of(s)]));
    }
    notes = std::move(reordered);
    ++paths_changed;
    change.relisted = true;
    return change;
}

}  // namespace qv
