#pragma once
// The rows of the note list: title, preview, marks and date; selection, click,
// drag and the note context menu. Only the rows in view are laid out.
#include <chrono>
#include <string>
#include <vector>

#include "store/fs.hpp"

namespace qv {

struct App;

// "Gerade eben", "Heute, 14:03", "Gestern", "3. März" or "14. Okt. 2023".
std::string note_date_text(TimePoint t, TimePoint now);

// The content of the note list's scroll area.
void note_list_body(App& app, const std::vector<std::size_t>& visible);

// The entries of the note context menu, in order ("" for the separator).
std::vector<std::string> note_context_entries(bool in_trash, bool pinned);

}  // namespace qv
