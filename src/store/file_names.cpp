#include "store/note.hpp"

namespace qv {

std::string replace_forbidden_file_chars(std::string_view t) { return std::string(t); }
std::string file_stem_for_title(std::string_view) { return "Unbenannt"; }
bool less_ignore_case(std::string_view a, std::string_view b) { return a < b; }

}  // namespace qv
