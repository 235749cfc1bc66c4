#pragma once
// Small pieces of line reading shared by the journey, mindmap, timeline and
// quadrant chart parsers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/result.hpp"

namespace qv {

struct SourceLine;

// Whether `line` is the keyword alone or the keyword, a blank and more; `rest`
// is then what follows, trimmed.
bool keyword_line(std::string_view line, std::string_view keyword, std::string_view& rest);

// The statements the chart kinds share: "title …" and "section …" (when the
// kind has sections, at most 200).
// Nothing when the line is none of them, else whether it was read well.
std::optional<Status> shared_statement(const SourceLine& line, std::string& title, std::vector<std::string>* sections);

// A label as written: quotes around it are taken off, Mermaid's "#…;"
// entities decoded, and a very long text cut with "…". A Markdown string
// keeps its backticks, so that label_lines styles it.
std::string label_text(std::string_view raw);

// "Zeile N: zu viele WHAT (höchstens LIMIT)"
Error too_many(int line, std::string_view what, std::size_t limit);

}  // namespace qv
