#pragma once
// The body of the export window: format, scope and the book's fields. It only
// collects the choices; the shell runs the export when `export_now` is set.
#include <cstddef>

#include "app/actions.hpp"
#include "panels/dialog_records.hpp"

namespace qv {

void export_dialog(ExportDialog& dialog, bool has_open_note, const ListSelection& selection, std::size_t visible_count,
                   bool& open, bool& export_now);

}  // namespace qv
