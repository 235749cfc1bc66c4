#pragma once
// The single-file HTML export: all notes on one page, the style sheet inside
// it and readable local images embedded as data: addresses.
#include <string>
#include <string_view>
#include <vector>

#include "export/export_note.hpp"
#include "export/export_progress.hpp"
#include "store/fs.hpp"
#include "store/result.hpp"

namespace qv {

// The complete page for `notes` with `title` (as typed, escaped).
std::string html_export_page(std::string_view title, const std::vector<ExportNote>& notes);

// Writes html_export_page to `target`, replacing an existing file only once the
// page is complete; at least one note is needed. `progress`, when given, counts
// the notes done and is asked for a cancel request before each note and before
// the file is written.
Status write_html_export(const fs::path& target, std::string_view title, const std::vector<ExportNote>& notes,
                         ExportProgress* progress = nullptr);

}  // namespace qv
