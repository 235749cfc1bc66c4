#include "store/note.hpp"

namespace qv {

std::vector<FrontmatterEntry> parse_frontmatter(std::string_view) { return {}; }
std::string write_frontmatter(const std::vector<FrontmatterEntry>&) { return {}; }
std::string yaml_quote(std::string_view t) { return std::string(t); }
std::string yaml_unquote(std::string_view t) { return std::string(t); }

}  // namespace qv
