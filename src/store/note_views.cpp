#include "store/note.hpp"

namespace qv {

std::string Note::title() const { return "Unbenannt"; }
std::optional<std::string> Note::first_heading() const { return {}; }
std::string Note::file_stem() const { return {}; }
bool Note::has_open_task() const { return false; }
std::size_t Note::word_count() const { return 0; }
std::optional<std::string> Note::first_image() const { return {}; }
std::string Note::preview(std::size_t) const { return {}; }

}  // namespace qv
