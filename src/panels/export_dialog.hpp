#pragma once
// The body of the export window: format, scope and the book's fields. It only
// collects the choices; the shell runs the export when `export_now` is set.
#include <cstddef>
#include <string>

#include "app/actions.hpp"
#include "panels/dialog_records.hpp"

namespace qv {

// With nothing to export (the list scope and an empty list) it says so and
// offers no export button.
void export_dialog(ExportDialog& dialog, bool has_open_note, const ListSelection& selection, std::size_t visible_count,
                   bool& open, bool& export_now);

// The body of the export window while an export runs: the notes done of
// `total` as text and bar, and a cancel button that sets `cancel`.
void export_progress(std::size_t done, std::size_t total, bool cancelling, bool& cancel);

// "Exportiere 3 von 10 Notizen …"
std::string export_progress_text(std::size_t done, std::size_t total);

}  // namespace qv
