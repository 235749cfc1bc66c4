// Which notes lie at a path: a lookup by the hash of the path's
// same_path_key, so that a rescan settling a few changed files finds their
// notes without looking at every note.
#include <algorithm>

#include "store/vault.hpp"

namespace qv {

namespace {

std::uint64_t key_hash(const fs::path& p) { return std::hash<std::string>{}(same_path_key(p)); }

}  // namespace

std::vector<std::size_t> Vault::notes_at(const fs::path& path) {
    PathIndex& ix = path_index;
    if (ix.data != notes.data() || ix.size != notes.size() || ix.generation != paths_changed) {
        ix.data = notes.data();
        ix.size = notes.size();
        ix.generation = paths_changed;
        ix.by_hash.clear();
        ix.by_hash.reserve(notes.size());
        for (std::size_t i = 0; i < notes.size(); ++i) ix.by_hash.emplace(key_hash(notes[i].path), i);
    }
    std::vector<std::size_t> out;
    const auto [from, to] = ix.by_hash.equal_range(key_hash(path));
    for (auto it = from; it != to; ++it)
        if (it->second < notes.size() && same_path(notes[it->second].path, path)) out.push_back(it->second);
    std::sort(out.begin(), out.end());
    return out;
}

void Vault::note_path_moved(std::size_t index, const fs::path& old_path) {
    PathIndex& ix = path_index;
    if (ix.data != notes.data() || ix.size != notes.size() || ix.generation != paths_changed) {
        ix.generation = ~0ull;  // built anew when next asked
        return;
    }
    const auto [from, to] = ix.by_hash.equal_range(key_hash(old_path));
    for (auto it = from; it != to; ++it)
        if (it->second == index) {
            ix.by_hash.erase(it);
            break;
        }
    ix.by_hash.emplace(key_hash(notes[index].path), index);
}

}  // namespace qv
