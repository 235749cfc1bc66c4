// Following note files that other programs moved or renamed (a folder
// renamed in the file manager, `git mv`, another instance renaming a note
// after its title), so that unsaved edits are written where the file is now
// and never into a folder made again at the old place.
#include <sys/stat.h>

#include <cerrno>
#include <unordered_map>

#include "store/vault.hpp"

namespace qv {

void Vault::follow_moved_files(std::vector<Note*>& left, const std::vector<std::size_t>& read_now) {
    bool any_stamped = false;
    for (const Note* n : left) any_stamped = any_stamped || n->stamp.known();
    if (any_stamped && !read_now.empty()) {
        constexpr std::size_t kShared = static_cast<std::size_t>(-1);  // two files with one inode: no telling
        std::unordered_map<std::uint64_t, std::size_t> by_file;
        for (std::size_t i : read_now) {
            auto [it, fresh] = by_file.try_emplace(notes[i].stamp.identity, i);
            if (!fresh) it->second = kShared;
        }
        for (Note*& n : left) {
            if (!n->stamp.known()) continue;
            auto it = by_file.find(n->stamp.identity);
            if (it == by_file.end() || it->second == kShared) continue;
            Note& found = notes[it->second];
            it->second = kShared;  // taken
            moved_by_others.emplace_back(n->path, found.path);
            if (!n->dirty) continue;
            n->path = found.path;
            ++paths_changed;
            n->in_trash = found.in_trash;
            found = std::move(*n);
            n = nullptr;
        }
    }
    for (Note* n : left) {
        if (!n || !n->dirty || !n->stamp.known()) continue;
        struct ::stat st;
        if (::stat(n->path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) n->stamp = FileStamp{};
    }
}

}  // namespace qv
