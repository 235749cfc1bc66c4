#include "store/note.hpp"

namespace qv {

std::optional<std::string> frontmatter_get(const std::vector<FrontmatterEntry>&, std::string_view) { return {}; }
bool frontmatter_bool(const std::vector<FrontmatterEntry>&, std::string_view) { return false; }
void frontmatter_set(std::vector<FrontmatterEntry>&, std::string_view, FrontmatterValue) {}
void frontmatter_set_bool(std::vector<FrontmatterEntry>&, std::string_view, bool) {}
void frontmatter_remove(std::vector<FrontmatterEntry>&, std::string_view) {}
bool key_differs_ignore_case(std::string_view, std::string_view) { return true; }
void frontmatter_set_tags(std::vector<FrontmatterEntry>&, const std::vector<std::string>&) {}
std::string normalize_tag(std::string_view t) { return std::string(t); }
std::vector<std::string> split_tag_path(std::string_view) { return {}; }
std::vector<std::string> split_list_text(std::string_view) { return {}; }
std::vector<std::string> Note::tags() const { return {}; }
bool Note::has_tag(std::string_view) const { return false; }

}  // namespace qv
