#pragma once
// Which notes make up the selected list, searched and in display order.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions.hpp"
#include "store/note.hpp"

namespace qv {

struct App;

// The local calendar date as (year, month, day).
struct LocalDate {
    int year = 0, month = 0, day = 0;
    bool operator==(const LocalDate&) const = default;
};
LocalDate local_date_of(TimePoint t);

// The search text trimmed and lower-cased.
std::string prepare_query(std::string_view search);

bool note_in_list(const ListSelection& selection, const Note& note, const LocalDate& today,
                  const std::filesystem::path& vault_root, const std::string& query);
bool compare_notes(const std::string& sort_by, const std::vector<Note>& notes, std::size_t a, std::size_t b);
std::vector<std::size_t> visible_notes(const App& app);
std::string list_title(const ListSelection& selection);
std::vector<const Note*> active_notes(const std::vector<Note>& notes);

}  // namespace qv
