#pragma once
// Reading the pieces of a diagram line: quoted or bare texts, comma lists,
// and numbers as Mermaid writes them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/mermaid/diagram.hpp"

namespace qv {

// The text without one pair of surrounding double quotes, trimmed.
std::string unquote(std::string_view s);

// Splits at `sep` outside double quotes and brackets; each piece trimmed.
std::vector<std::string_view> split_outside_quotes(std::string_view s, char sep);

// A number such as "12", "-3.4", "+1.3" or ".98"; none for anything else
// (including infinities and NaN).
std::optional<double> read_number(std::string_view s);

// A number as style and configuration values give it, a "px" after it
// allowed: what std::from_chars reads of the whole trimmed text, finite.
std::optional<double> read_px_number(std::string_view s);

// The first word of `s` (up to a blank) and the rest, trimmed.
std::pair<std::string_view, std::string_view> first_word(std::string_view s);

// Hands each line after the header to `statement`, in order; the first
// error stops and is given back.
Status each_statement(const std::vector<SourceLine>& lines, const std::function<Status(const SourceLine&)>& statement);

}  // namespace qv
