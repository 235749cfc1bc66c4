/*
 * Turns positions in the vault's note list into export records and can order such positions by
 * title. The records follow the index list, so sorting has to come before collecting.
 */
#include "export/collect.hpp"

#include <algorithm>

#include "export/epub.hpp"
#include "store/vault.hpp"

namespace qv {

std::vector<ExportNote> collect_export_notes(const Vault& vault, const std::vector<std::size_t>& indices) {
    std::vector<ExportNote> out;
    out.reserve(indices.size());
    for (std::size_t i : indices) {
        // An index past the last note is skipped, so the result can be shorter than the list.
        if (i >= vault.notes.size()) continue;
        const Note& n = vault.notes[i];
        ExportNote e;
        e.title = n.title();
        e.body = n.body;
        e.dir = n.path.has_parent_path() ? n.path.parent_path() : vault.root;
        e.root = vault.root;
        e.path = n.path;
        out.push_back(std::move(e));
    }
    return out;
}

void sort_by_export_title(const Vault& vault, std::vector<std::size_t>& indices) {
    std::vector<std::pair<std::size_t, std::string>> keyed;
    keyed.reserve(indices.size());
    // Titles are fetched once per note, not once per comparison. Each index must be below
    // notes.size().
    for (std::size_t i : indices) keyed.emplace_back(i, vault.notes[i].title());
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return compare_export_titles(a.second, b.second); });
    for (std::size_t k = 0; k < keyed.size(); ++k) indices[k] = keyed[k].first;
}

}  // namespace qv
