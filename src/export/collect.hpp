#pragma once
// The notes of an export, taken out of the open vault.
#include <cstddef>
#include <vector>

#include "export/export_note.hpp"

namespace qv {

struct Vault;

// One record per index, in order: display title, body, folder and vault root.
std::vector<ExportNote> collect_export_notes(const Vault& vault, const std::vector<std::size_t>& indices);

// Sorts note indices by their lower-cased display titles, keeping the list's
// order among equal titles.
void sort_by_export_title(const Vault& vault, std::vector<std::size_t>& indices);

}  // namespace qv
